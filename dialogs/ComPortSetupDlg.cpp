/*
 * Lets the user pick the radio modem's serial port and speed. OnInitDialog fills the speed list
 * from BaudRates and the port list from the injected probe. It also shows a note naming the ports
 * the user may not open. Each later selection change writes its setting into the tree and saves it
 * at once. If saving throws, the error is logged and the dialog carries on.
 */
#include "dialogs/ComPortSetupDlg.h"

#include "core/CLocale.h"
#include "dialogs/DialogSupport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

// By default the category passes warnings and above; quieter messages are dropped unless enabled.
Q_LOGGING_CATEGORY(comPortLog, "qbrgs.dialogs.comport", QtWarningMsg)

CComPortSetupDlg::CComPortSetupDlg(SettingsTree& settings, QWidget* parent, std::function<ComPortState(int)> probe)
    : Dialog(parent)
    , settings(settings)
    , probe(std::move(probe))
{
    setWindowTitle("Com Port Setup");
    auto* form = new QFormLayout;
    form->addRow("Port:", SetId(new QComboBox(this), PortList));
    form->addRow("Speed [bps]:", SetId(new QComboBox(this), BaudList));
    auto* note = SetId(new QLabel(this), PermissionNote);
    note->setWordWrap(true);
    note->hide();
    auto* buttons = CloseButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
    setMinimumWidth(300);

    OnSelChange(PortList, [this] { OnPortChanged(); });
    OnSelChange(BaudList, [this] { OnBaudChanged(); });
}

bool CComPortSetupDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    auto* bauds = Item<QComboBox>(BaudList);
    bauds->clear();
    const unsigned baud = GetSettingUInt("ModemBaudRate", settings, DefaultBaud);
    for (unsigned rate : BaudRates)
        bauds->addItem(QString::number(rate), rate);
    // A stored speed not in BaudRates gives index -1, leaving the list without a selection.
    bauds->setCurrentIndex(bauds->findData(baud));

    auto* ports = Item<QComboBox>(PortList);
    ports->clear();
    const ComPortList found = ListComPorts(probe);
    for (int n : found.listed)
        ports->addItem(QStringLiteral("COM%1").arg(n));
    // Likewise, a stored port the probe did not list leaves no port selected; only Free and InUse
    // ports appear.
    ports->setCurrentIndex(ports->findText(QStringLiteral("COM%1").arg(GetSettingUInt("ModemComPort", settings, DefaultPort))));

    auto* note = Item<QLabel>(PermissionNote);
    if (!found.noPermission.empty()) {
        QStringList names;
        for (int n : found.noPermission)
            names << QStringLiteral("COM%1").arg(n);
        note->setText(QStringLiteral("No permission to open %1. Add your user to the group \"dialout\" "
                                     "(sudo usermod -aG dialout $USER) and log in again.")
                          .arg(names.join(", ")));
        note->show();
    } else {
        note->hide();
    }
    // The note's wrapped lines change the height the dialog needs.
    layout()->activate();
    adjustSize();
    return true;
}

void CComPortSetupDlg::OnPortChanged()
{
    const int n = ComNumberFromText(Item<QComboBox>(PortList)->currentText().toStdString());
    // An empty selection yields 0 here, so nothing is stored.
    if (n <= 0)
        return;
    PutSettingUInt("ModemComPort", settings, static_cast<unsigned>(n));
    Save();
}

void CComPortSetupDlg::OnBaudChanged()
{
    const QVariant rate = Item<QComboBox>(BaudList)->currentData();
    // With no selection the QVariant is invalid, and toUInt would give 0 as the speed.
    if (!rate.isValid())
        return;
    PutSettingUInt("ModemBaudRate", settings, rate.toUInt());
    Save();
}

void CComPortSetupDlg::Save()
{
    try {
        // Saving on every change keeps the choice even if the dialog is then cancelled.
        SaveSettingsToRegistry(settings);
    } catch (const std::exception& error) {
        // The tree keeps the choice and is saved again at exit.
        qCWarning(comPortLog) << "settings not saved:" << error.what();
    }
}
