/*
 * Builds the about box. The constructor composes both texts once: the program version, and the
 * firmware version asked of the autopilot through ModemData. DoDataExchange later copies the two
 * strings into the labels tagged with their resource ids. The layout puts the icon across two rows
 * on the left, the two labels stacked beside it and the default OK button at the top right.
 */
#include "app/AboutDlg.h"

#include "app/QBRGSApp.h"
#include "document/Resource.h"
#include "link/ModemData.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent, ModemData& modemData)
    : platform::Dialog(parent)
{
    setWindowTitle("About QBR-GS");
    SetId(this, resource::AboutDialog);

    versionText = QString("QBR-GS, version %1").arg(CQBRGSApp::version);
    std::string firmware;
    int length = 0;
    QString firmwarePart = "ver. inaccessible";
    // Any status other than Ok keeps "ver. inaccessible", and the firmware string and length are
    // ignored.
    if (modemData.ReadFirmwareVersion(firmware, length) == linkstatus::Ok)
        firmwarePart = QString::fromLatin1(firmware.c_str());
    firmwareText = QString("Firmware %1").arg(firmwarePart);

    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(":/icons/qbrgs.png").pixmap(48, 48));
    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(SetId(new QLabel(this), resource::AboutVersionText), 0, 1);
    layout->addWidget(SetId(new QLabel(this), resource::AboutFirmwareText), 1, 1);
    auto* ok = SetId(new QPushButton("OK", this), IdOk);
    ok->setDefault(true);
    layout->addWidget(ok, 0, 2, Qt::AlignTop);
    layout->setHorizontalSpacing(16);
    setLayout(layout);
}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(platform::DataExchange& dx)
{
    // The exchange finds each label by the id given to it with SetId in the constructor.
    platform::DDX_Text(dx, resource::AboutVersionText, versionText);
    platform::DDX_Text(dx, resource::AboutFirmwareText, firmwareText);
}
