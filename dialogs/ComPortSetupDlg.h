#pragma once

#include "config/SettingsTree.h"
#include "dialogs/ComPortProbe.h"
#include "platform/framework/Dialog.h"

#include <functional>

// "Com Port Setup": the radio modem's COM port ("ModemComPort") and speed ("ModemBaudRate").
// Each choice is stored and the settings saved to the registry at once, so OK and Cancel
// only close. The caller stops the link before and opens it again after, so the probe sees
// the port free.
class CComPortSetupDlg : public platform::Dialog {
    Q_OBJECT
public:
    static constexpr int DialogId = 316;
    static constexpr int BaudList = 1113;
    static constexpr int PortList = 1114;
    static constexpr int PermissionNote = 1115;

    static constexpr unsigned DefaultPort = 4;
    static constexpr unsigned DefaultBaud = 57600;
    static constexpr unsigned BaudRates[] = {375000, 250000, 115200, 57600, 38400, 28800, 19200, 14400, 9600};

    explicit CComPortSetupDlg(SettingsTree& settings, QWidget* parent = nullptr,
                              std::function<ComPortState(int)> probe = ProbeComPort);

protected:
    bool OnInitDialog() override;

private:
    void OnPortChanged();
    void OnBaudChanged();
    void Save();

    SettingsTree& settings;
    std::function<ComPortState(int)> probe;
};
