#pragma once

#include "platform/framework/Dialog.h"

class ModemData;
class Protocol;

// "Analog measurements configuration": the battery low-voltage warning and alarm thresholds
// at FRAM 656 and 660. The sensor tabs, combo and logger buttons of the form have no function
// yet and are shown disabled.
class CAnalogDlg : public platform::Dialog {
public:
    static constexpr int IDD = 336;

    CAnalogDlg(ModemData& modem, Protocol& protocol, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    ModemData& modem;
    float warning = 0;
    float alarm = 0;
};
