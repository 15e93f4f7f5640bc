#pragma once

#include <QWidget>

#include <array>
#include <cstdint>

class QComboBox;
class QToolBar;
class QAction;

namespace platform {
class PropertyGrid;
}

// The "Properties" pane: the latest telemetry values as texts in a property grid of 15
// groups (GPS, IMU, pneumatics, power, temperatures, servo inputs, magnetometer, IMU results,
// PID tuning, six PID loops). It keeps no telemetry: each updater formats the values it is
// given (C locale) into the items of its group and opens that group. Groups start collapsed
// with the initial texts (decimal commas) until their first update.
//
// Above the grid: the object combo box (id 1: "GPS status", "SD Card"; nothing reacts to it)
// and toolbar 183: 154 expand all, 151 alphabetic order (checked while on), 152 "aaa" and 153
// without action. User-interface thread only.
class CPropertiesWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int comboId = 1;
    static constexpr int gridId = 2;
    static constexpr int toolBarId = 183;
    static constexpr int expandAllId = 154;
    static constexpr int sortId = 151;
    static constexpr int properties1Id = 152;
    static constexpr int properties2Id = 153;

    enum GroupIndex {
        GroupGps = 0, GroupImu = 1, GroupPneumatics = 2, GroupPower = 3, GroupTemperatures = 4,
        GroupServoInputs = 5, GroupMagnetometer = 6, GroupImuAngles = 7, GroupPidTune = 8, GroupPidLoop0 = 9
    };
    static constexpr int pidLoops = 6;

    explicit CPropertiesWnd(QWidget* parent = nullptr);
    ~CPropertiesWnd() override;

    void UpdateGps(float latitude, float longitude, float altitude, float speed, float course, std::uint8_t hour,
                   std::uint8_t minute, std::uint8_t second, std::uint8_t satellites, int fix);
    void UpdateImu(float ax, float ay, float az, float p, float q, float r);
    void UpdatePneumatics(float altitude, float speed, float vario, float pressure);
    void UpdatePower(float voltage, float current, float energy, float rcHealth, float inputVoltage, std::uint16_t rpm1,
                     std::uint16_t rpm2);
    void UpdateTemperatures(const std::array<float, 5>& temperatures);
    void UpdateServoInputs(const std::array<std::int16_t, 8>& pulses);
    void UpdateMagnetometer(float x, float y, float z, float course);
    void UpdateImuAngles(float phi, float theta, float psi);
    void UpdatePidTune(float tune1, float tune2);
    // Rate slot then angle slot: set point, P, I, D, output. A loop above 5 changes nothing.
    void UpdatePidLoop(std::uint8_t loop, const std::array<float, 5>& rate, const std::array<float, 5>& angle);

    // The menu font's size, weight and slant on the grid (also on a settings change).
    void UpdateGridFont();

    // As wide as the grid needs to show every name and the widest values the updaters write
    // whole: the pane's first width in its dock.
    QSize sizeHint() const override;

    platform::PropertyGrid& Grid() const { return *grid_; }
    QComboBox& Combo() const { return *combo_; }
    QAction* ToolBarAction(int id) const;

protected:
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void InitGrid();
    void SetTexts(int group, const std::initializer_list<QString>& texts);

    QComboBox* combo_;
    QToolBar* toolBar_;
    platform::PropertyGrid* grid_;
};
