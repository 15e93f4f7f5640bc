#pragma once

#include "dialogs/TelemetrySession.h"
#include "platform/framework/Dialog.h"

#include <array>
#include <cstdint>

class ModemData;
class Protocol;
class QProgressBar;
class QTimer;
class QTreeWidget;

// "Kalibracja jednostki inercyjnej": the unit is laid on each of its six faces and 100
// readings of the six sensors are averaged per face; opposite faces give an accelerometer's
// offset and gain (and, turned at a known rate, a gyroscope's gain), "Z+" the gyroscope
// offsets. Results go to FRAM 1280..1327; bit 0 of byte 689 switches the automatic gyroscope
// offset calibration.
class CIMUDlg : public platform::Dialog {
public:
    static constexpr int IDD = 319;
    static constexpr int Samples = 100;
    enum Face { ZPlus, ZMinus, YPlus, YMinus, XPlus, XMinus };

    // Offset and gain of an accelerometer from its means on the + and - face.
    static std::pair<float, float> AccelCalibration(float plus, float minus);
    // Gain of a gyroscope turned at rate (°/s) during the two faces of its axis.
    static float GyroGain(float plus, float minus, float rate);

    CIMUDlg(ModemData& modem, Protocol& protocol, QWidget* parent = nullptr);

    void MeasureFace(int face);
    void ReadConfig();
    void SaveAccelCalibration();
    void SaveGyroOffsets();
    void SaveGyroGains();
    void InitAccelerometers();
    void InitGyroscopes();
    // The timer's check of the rate and gain edits, 2 s after the last change.
    void ValidateInputs();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

private:
    void BuildControls();
    void ComputeAxis(int face);
    void OnAutoOffsetClicked();
    bool ReadFloatChecked(float& target, std::uint16_t address, float low, float high, float defaultValue);
    void WriteFloatOrWarn(float value, std::uint16_t address);
    void InitWrites(std::uint16_t offsets, std::uint16_t gains);
    void StartProgress(int maximum);
    void Step();
    bool Measured(int face) const { return faceMeasured[static_cast<std::size_t>(face)]; }

    ModemData& modem;
    dialogs::TelemetrySession telemetry;
    std::array<std::array<float, 6>, 6> means{}; // [sensor][face]
    std::array<bool, 6> faceMeasured{};
    std::array<float, 3> accelOffsets{}, accelGains{}, gyroOffsets{};
    std::array<float, 3> gyroGainsToSave{};
    std::array<float, 3> currentAccelOffsets{}, currentAccelGains{}, currentGyroOffsets{}, currentGyroGains{};
    float calibrationRate = 0;
    std::uint8_t flagByte = 0;
    bool flagByteKnown = false;
    int progressCounter = 0;

    QTreeWidget* stats = nullptr;
    QTreeWidget* results = nullptr;
    QProgressBar* progress = nullptr;
    QTimer* inputTimer = nullptr;
};
