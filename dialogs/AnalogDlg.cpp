/*
 * Edits the battery low-voltage warning and alarm thresholds, two floats kept in the modem's FRAM
 * at the addresses below. OnInitDialog reads both and shows them with two decimals. Each edit
 * change parses its text back into the member float. OnOK writes back only the thresholds above
 * zero before closing. The sensor group is built but left disabled, so only the battery fields
 * take input.
 */
#include "dialogs/AnalogDlg.h"

#include "dialogs/DialogText.h"
#include "dialogs/DialogWidgets.h"
#include "link/ModemData.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// FRAM byte addresses of the two floats, four bytes apart, one float each.
constexpr std::uint16_t WarningAddress = 656;
constexpr std::uint16_t AlarmAddress = 660;

} // namespace

CAnalogDlg::CAnalogDlg(ModemData& modem, Protocol&, QWidget* parent)
    : platform::Dialog(parent)
    , modem(modem)
{
    using namespace dialogs;
    setWindowTitle("Analog measurements configuration");
    auto* layout = new QVBoxLayout(this);

    auto* sensors = new QGroupBox("Sensors", this);
    auto* sensorLayout = new QGridLayout(sensors);
    auto* tabs = SetId(new QTabBar(sensors), 1224);
    for (const char* title : {"Internal Module 1", "Internal Module 2", "Internal Module 3", "Main board"})
        tabs->addTab(title);
    sensorLayout->addWidget(tabs, 0, 0, 1, 4);
    sensorLayout->addWidget(new QLabel("Sensor type", sensors), 1, 0);
    sensorLayout->addWidget(SetId(new QComboBox(sensors), 1178), 1, 1, 1, 3);
    sensorLayout->addWidget(new QLabel("Gain", sensors), 2, 0);
    sensorLayout->addWidget(Edit(sensors, 1213), 2, 1);
    sensorLayout->addWidget(new QLabel("Offset", sensors), 2, 2);
    sensorLayout->addWidget(Edit(sensors, 1223), 2, 3);
    sensorLayout->addWidget(Button(sensors, 1342, "Read Loger conf"), 3, 0, 1, 2);
    sensorLayout->addWidget(Button(sensors, 1324, "Write Loger conf"), 3, 2, 1, 2);
    sensors->setEnabled(false);
    layout->addWidget(sensors);

    auto* battery = new QGroupBox("Battery Alarms", this);
    auto* grid = new QGridLayout(battery);
    grid->addWidget(new QLabel("Low voltage warning treshold", battery), 0, 0);
    grid->addWidget(Edit(battery, 1335), 0, 1);
    grid->addWidget(new QLabel("Low voltage alarm treshold", battery), 1, 0);
    grid->addWidget(Edit(battery, 1336), 1, 1);
    layout->addWidget(battery);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button(this, IdOk, "OK"));
    buttons->addWidget(Button(this, IdCancel, "Cancel"));
    layout->addLayout(buttons);

    // Each change reparses the whole edit. Text with no leading number gives 0, which OnOK then
    // skips, and a comma counts as the decimal point, so "11,5" stores 11.5.
    OnEditChange(1335, [this] { warning = static_cast<float>(EditNumber(GetDlgItemText(1335))); });
    OnEditChange(1336, [this] { alarm = static_cast<float>(EditNumber(GetDlgItemText(1336))); });
}

bool CAnalogDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    // Only the Aborted result stops here. When the first read aborts, the second is skipped. Both
    // values are zeroed and the edits stay empty, so OnOK writes nothing unless the user types a
    // positive value.
    if (modem.ReadFramFloatUnchecked(warning, WarningAddress) == ModemData::Aborted
        || modem.ReadFramFloatUnchecked(alarm, AlarmAddress) == ModemData::Aborted) {
        warning = 0;
        alarm = 0;
        return true;
    }
    // Shown with two decimals in the C locale, e.g. 11.5 as "11.50", whatever the system's decimal
    // sign.
    SetDlgItemText(1335, dialogs::FormatNumber("%.2f", warning));
    SetDlgItemText(1336, dialogs::FormatNumber("%.2f", alarm));
    return true;
}

void CAnalogDlg::OnOK()
{
    // A threshold of 0 or below (or one never read) leaves the stored one.
    if (warning > 0)
        modem.WriteFramFloat(warning, WarningAddress);
    if (alarm > 0)
        modem.WriteFramFloat(alarm, AlarmAddress);
    Dialog::OnOK();
}
