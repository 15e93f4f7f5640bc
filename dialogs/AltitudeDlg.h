#pragma once

#include "dialogs/TelemetrySession.h"
#include "platform/framework/Dialog.h"

#include <array>
#include <vector>

class ModemData;
class Protocol;
class QProgressBar;
class QTreeWidget;

// "Konfiguracja modułu pneumatycznego": the pressure-to-altitude table (20 linear segments at
// FRAM 0..159) computed for a ground temperature, written and read back; statistics of the
// pneumatic readings; and on OK the three noise parameters of the altitude filter.
class CAltitudeDlg : public platform::Dialog {
public:
    static constexpr int IDD = 313;
    static constexpr int Segments = 20;
    static constexpr int MaxSamples = 100000;

    struct Segment {
        float a = 0; // m per kPa
        float b = 0; // m
        double altitude = 0; // at the segment's start pressure
    };
    // The standard-atmosphere table for a ground temperature in °C.
    static std::array<Segment, Segments> ComputeSegments(double groundCelsius);

    struct Statistics {
        std::array<float, 4> mean{};
        std::array<float, 4> variance{};
        std::array<float, 4> deviation{};
    };
    // Altitude, pressure (Pa), airspeed, vario over the samples (single-precision sums).
    static Statistics ComputeStatistics(const std::vector<std::array<float, 4>>& samples);

    CAltitudeDlg(ModemData& modem, Protocol& protocol, QWidget* parent = nullptr);

    void ComputeTable();
    void WriteTable();
    void ReadTable();
    void MeasureStatistics();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

private:
    void BuildControls();

    ModemData& modem;
    Protocol& protocol;
    dialogs::TelemetrySession telemetry;
    std::array<Segment, Segments> table{};

    QTreeWidget* tableList = nullptr;
    QTreeWidget* statsList = nullptr;
    QProgressBar* progress = nullptr;
};
