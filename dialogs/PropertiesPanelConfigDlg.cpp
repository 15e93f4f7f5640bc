/*
 * Edits the properties panel refresh setting in the SettingsTree: OnInitDialog loads it into
 * refreshRate, DoDataExchange binds it to the edit and checks 0–100, and OnOK stores it back.
 */
#include "dialogs/PropertiesPanelConfigDlg.h"

#include "dialogs/DialogSupport.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CPropertiesPanelConfigDlg::CPropertiesPanelConfigDlg(SettingsTree& settings, QWidget* parent)
    : Dialog(parent)
    , settings(settings)
{
    setWindowTitle("Properties panel configuration");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Properties panel refresh (periods/second, 0 = disable refresh)", this));
    layout->addWidget(SetId(new QLineEdit(this), RefreshEdit));
    auto* buttons = CloseButtons(this);
    layout->addWidget(buttons);
}

bool CPropertiesPanelConfigDlg::OnInitDialog()
{
    refreshRate = GetPropertiesPanelRefreshPeriod(settings, 1);
    return Dialog::OnInitDialog();
}

void CPropertiesPanelConfigDlg::DoDataExchange(platform::DataExchange& dx)
{
    platform::DDX_Text(dx, RefreshEdit, refreshRate);
    DDV_MinMaxInt(dx, RefreshEdit, refreshRate, 0, 100);
}

void CPropertiesPanelConfigDlg::OnOK()
{
    // An entry outside 0–100 fails here, which keeps the dialog open and leaves the setting
    // unchanged.
    if (!UpdateData(true))
        return;
    SetPropertiesPanelRefreshPeriod(settings, refreshRate);
    EndDialog(IdOk);
}
