#pragma once

#include "dialogs/FramBlock.h"
#include "dialogs/FramFields.h"
#include "dialogs/TelemetrySession.h"
#include "platform/framework/Dialog.h"

#include <array>
#include <string>

class ModemData;
class Protocol;
class QButtonGroup;
class QSlider;
class QTabBar;

// "PID settings": the twelve PID loops, the stabilisation modes, the motor PWM limits, the
// two RC tuning channels and the voltage-drop compensation, read at opening and on
// "Refresh", written on "Save" (changed values only, then command 55), exported as text.
class CPIDDlg : public platform::Dialog {
public:
    static constexpr int IDD = 329;
    static constexpr int Pids = 12;

    CPIDDlg(ModemData& modem, Protocol& protocol, QWidget* parent = nullptr);

    void ReadAll();
    // False, with nothing written, when a PWM edit holds a value no word can carry.
    bool SaveChanged();
    void ExportConfig();
    // The export file's text (8-bit, LF lines, the degree sign as 0xB0).
    std::string ExportText(const std::string& modelName, const std::string& buildDate) const;

    // Field of parameter k (0 Kp, 1 Ti, 2 Td, 3 Il, 4 SP gain, 5 derivative filter) of PID i.
    static int PidField(int pid, int k) { return 6 * pid + k; }
    dialogs::FramFields& Fields() { return fields; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;
    void DoDataExchange(platform::DataExchange& dx) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void OnTabChange();
    void ShowTab();
    void ShowPidGroup(int side);
    void EnableGroup(int side, bool enable);
    void OnPidEdit(int side, int k, int editId);
    void OnSetpointEdit(int side);
    void OnSliderMoved(int side);
    void OnSliderDrawn(int side);
    void OnModeClicked(int mode);
    void OnChannelCombo(int channel);
    int TabPid(int side) const;
    int TabModeIndex() const;
    float Setpoint(int pid) const;

    ModemData& modem;
    Protocol& protocol;
    dialogs::TelemetrySession telemetry;
    dialogs::FramFields fields;
    dialogs::FramBlock modes{972, 4};
    bool modesDirty = false;
    std::array<float, Pids> setpoints{};
    int status = 0;

    QTabBar* tabs = nullptr;
    QButtonGroup* modeButtons = nullptr;
    std::array<QSlider*, 2> sliders{};
    bool showing = false; // values are being put on screen, not edited
};
