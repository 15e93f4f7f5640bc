#pragma once

#include "platform/framework/Dialog.h"

#include <cstdint>
#include <optional>

class ModemData;
class Protocol;
class QTreeWidget;

// "Magnetometer calibration": drives the calibration that runs inside the autopilot (step
// codes of command 53) and shows the gains and offsets it stored for the magnetometer module
// in the "External GPS" socket.
class CMagnCalibDlg : public platform::Dialog {
public:
    static constexpr int IDD = 328;

    // The first FRAM address (three gains, then three offsets) of a module type's results.
    static std::optional<std::uint16_t> ResultBlock(int moduleType);

    CMagnCalibDlg(ModemData& modem, Protocol& protocol, QWidget* parent = nullptr);

    void ReloadConfiguration();

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void SendStep(std::uint8_t step);
    void InitI2C0();

    ModemData& modem;
    QTreeWidget* list = nullptr;
};
