#pragma once

#include "dialogs/FramFields.h"
#include "dialogs/TelemetrySession.h"
#include "platform/framework/Dialog.h"

#include <array>
#include <optional>

class ModemData;
class Protocol;
class QTabBar;

// "Kalibracja temperaturowa": two linear temperature coefficients (below and above room
// temperature) for eleven sensor channels, computed from values at low, room and high
// temperature typed or averaged from live readings, and the offsets of seven thermometers.
class CTempCalDlg : public platform::Dialog {
public:
    static constexpr int IDD = 320;
    static constexpr int Channels = 11;
    static constexpr int Thermometers = 7;
    enum Side { Low = 1, High = 2, Both = 3 };
    enum Point { LowPoint, RoomPoint, HighPoint };

    struct Points {
        float tl = 0, th = 0, tr = 0, vl = 0, vh = 0, vr = 0;
    };
    // CoefL from the low and room points, CoefH from the high and room points; nothing when
    // any of the side's four values is exactly 0.
    static std::optional<float> CoefL(const Points& p);
    static std::optional<float> CoefH(const Points& p);

    CTempCalDlg(ModemData& modem, Protocol& protocol, QWidget* parent = nullptr);

    void SaveChanged();
    void FillFromReadings(bool imu);
    void SetThermometerOffsets();
    void InitCoefficients();
    // Field of CoefL (k 0) or CoefH (k 1) of a channel; of a thermometer offset.
    static int CoefField(int channel, int k) { return 2 * channel + k; }
    static int OffsetField(int offset) { return 2 * Channels + offset; }
    const dialogs::FramFields& Fields() const { return fields; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

private:
    void BuildControls();
    void ShowChannel();
    void Recompute(int channel, int sides, bool enableSave);
    void OnPointEdit(int id);
    void EnableSave();
    int Channel() const;

    ModemData& modem;
    dialogs::TelemetrySession telemetry;
    dialogs::FramFields fields;
    std::array<Points, Channels> points{};

    QTabBar* tabs = nullptr;
};
