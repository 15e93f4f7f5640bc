#pragma once

#include "config/SettingsTree.h"
#include "platform/framework/Dialog.h"

// "Properties panel configuration": how many times a second the properties pane follows
// telemetry ("PropertiesPanelConfig_RefreshPeriod", 0 = never). The main frame reads the
// value for every batch of frames, so OK takes effect at once.
class CPropertiesPanelConfigDlg : public platform::Dialog {
    Q_OBJECT
public:
    static constexpr int DialogId = 334;
    static constexpr int RefreshEdit = 1213;

    explicit CPropertiesPanelConfigDlg(SettingsTree& settings, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(platform::DataExchange& dx) override;

private:
    SettingsTree& settings;
    int refreshRate = 1;
};
