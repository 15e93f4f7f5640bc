#pragma once

#include "platform/framework/Dialog.h"

#include <array>
#include <cstdint>

class ModemData;
class Protocol;
class QTimer;

// "RC Receiver calibration": records the smallest and largest pulse of each of the eight RC
// channels from the type-30 telemetry while the user moves the sticks, and saves them as the
// channels' limits (FRAM 256..287). While it is open the RC group of the modem link is sent
// at least at 175 / 17 Hz; its period is restored at closing.
class CRC_CalibDlg : public platform::Dialog {
public:
    static constexpr int IDD = 347;
    static constexpr int Channels = 8;
    static constexpr std::uint16_t PeriodAddress = 194;

    CRC_CalibDlg(ModemData& modem, Protocol& protocol, QWidget* parent = nullptr);

    // The timer's work: takes the servo inputs of the last type-30 frame, if one came.
    void OnTimer();
    void SaveLimits();
    void ResetData();
    std::uint16_t Minimum(int channel) const { return minimum[static_cast<std::size_t>(channel)]; }
    std::uint16_t Maximum(int channel) const { return maximum[static_cast<std::size_t>(channel)]; }

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    ModemData& modem;
    std::array<std::uint16_t, Channels> current{};
    std::array<std::uint16_t, Channels> minimum{};
    std::array<std::uint16_t, Channels> maximum{};
    std::uint16_t savedPeriod = 0;
    bool periodRead = false;
    QTimer* timer = nullptr;
};
