#pragma once

#include "dialogs/FramBlock.h"
#include "dialogs/TelemetrySession.h"
#include "platform/framework/Dialog.h"

#include <array>
#include <cstdint>

class ModemData;
class Protocol;
class QTabBar;
class QTreeWidget;

// "Konfiguracja wysyłania danych telemeterycznych": how often each telemetry group is sent on
// the modem and on the USB link (a divisor of the autopilot's 175 Hz cycle, 0 = not sent), the
// turbo frame of each link, and the estimated link load.
class CTelemetryDlg : public platform::Dialog {
public:
    static constexpr int IDD = 323;
    static constexpr int Groups = 32;
    static constexpr int ListedGroups = 30;
    enum Link { ModemLink = 0, UsbLink = 1 };

    struct Load {
        float bitsPerSecond = 0;
        float percent = 0;
    };
    // The load of one link: every group sent adds (size + 4) bytes of 10 bits at 175 / p Hz,
    // the turbo frame 11375 b/s; summed in single precision as the autopilot's tool always did.
    static Load LinkLoad(const std::array<std::uint16_t, Groups>& periods, bool turbo, int rate);
    static int GroupSize(int group);

    CTelemetryDlg(ModemData& modem, Protocol& protocol, QWidget* parent = nullptr);

    void ReadPeriods();
    void ClearPeriods();
    std::uint16_t Period(int link, int group) const;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

private:
    void BuildControls();
    void OnTabChange();
    void OnRowChosen();
    void OnFrequencyChosen();
    void OnTurboChosen();
    void FillRateColumns();
    void ShowLinkLoad();
    std::array<std::uint16_t, Groups> Periods(int link) const;
    void SetPeriod(int link, int group, std::uint16_t value);
    dialogs::FramBlock& BlockOf(int link, int group);
    const dialogs::FramBlock& BlockOf(int link, int group) const;
    // Writes the four period blocks; the number of blocks not stored.
    int WritePeriods();
    void ReportFailures(int failed);
    int Tab() const;

    ModemData& modem;
    dialogs::TelemetrySession telemetry;
    // USB periods 0-15 and 16-31, then modem periods 0-15 and 16-31, in FRAM order.
    std::array<dialogs::FramBlock, 4> blocks{dialogs::FramBlock(104, 32), dialogs::FramBlock(136, 32),
        dialogs::FramBlock(168, 32), dialogs::FramBlock(200, 32)};
    dialogs::FramBlock turbo{232, 2}; // modem link, then USB link
    bool turboChanged = false;
    int rememberedRow = 0;

    QTabBar* tabs = nullptr;
    QTreeWidget* list = nullptr;
};
