/*
 * Shows which module the autopilot detected in each of its seven sockets. OnInitDialog fills the
 * list with one row per socket name in a fixed order. OnRefresh then reads the seven module type
 * codes and writes each code's text into the second column of the row with the same index, so the
 * rows must exist before any refresh.
 */
#include "dialogs/Mod_idDlg.h"

#include "dialogs/DialogSupport.h"
#include "link/ModemData.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace {

// Position i here is the socket of ids[i] from ReadModuleIds; position 3 is the socket whose
// module CMagnCalibDlg reads.
constexpr const char* socketNames[] = {"Internal MOD1", "Internal MOD2", "Internal MOD3", "External GPS",
                                       "External MOD",  "External EX1",  "External EX2"};

} // namespace

QString CMod_idDlg::ModuleName(std::uint8_t code)
{
    // Codes missing from the map, such as 2 or 26, produce an empty text, not the number.
    static const std::map<int, QString> names{
        {0, "No module"},
        {1, "Peumatic Freescale"},
        {4, "IMU Analog Devices 3g 150°/s"},
        {5, "IMU Invensense 11g 500°/s"},
        {6, "IMU Analog Devices 5g 300°/s"},
        {10, "IMU+Baro Kombrel"},
        {11, "ADC+IO"},
        {12, "GPS"},
        {13, "GPS + MMC3120"},
        {14, "GPS + HMC5883"},
        {15, "GPS + MAG3110"},
        {16, "User 1"},
        {17, "User 2"},
        {18, "User 3"},
        {19, "User 4"},
        {20, "Modem AC4868"},
        {21, "Modem AC4424"},
        {22, "Modem 1"},
        {23, "Modem 2"},
        {24, "Bluetooth"},
        {25, "FTDI cable"},
        {28, "OSD Tarvek"},
        {29, "OSD Dorn"},
        {30, "OSD Olvo"},
    };
    const auto found = names.find(code);
    return found == names.end() ? QString() : found->second;
}

CMod_idDlg::CMod_idDlg(ModemData& modem, QWidget* parent)
    : Dialog(parent)
    , modem(modem)
{
    setWindowTitle("Module Identification");
    auto* list = SetId(new QTreeWidget(this), List);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({"Socket name", "Detected module"});
    list->header()->resizeSection(0, 110);
    list->header()->resizeSection(1, 200);
    list->setMinimumSize(330, 190);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addWidget(SetId(new QLabel(this), Status));
    layout->addWidget(SetId(new QPushButton("Refresh", this), Refresh));
    layout->addWidget(CloseButtons(this));
    OnClicked(Refresh, [this] { OnRefresh(); });
}

bool CMod_idDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    auto* list = Item<QTreeWidget>(List);
    list->clear();
    for (const char* name : socketNames)
        new QTreeWidgetItem(list, {name, QString()});
    OnRefresh();
    return true;
}

void CMod_idDlg::OnRefresh()
{
    std::array<std::uint8_t, 7> ids{};
    const LinkStatus status = modem.ReadModuleIds(ids);
    // On failure only the status text changes, and the rows keep the module names they showed
    // before.
    if (status != linkstatus::Ok) {
        SetDlgItemText(Status, QStringLiteral("Err = %1").arg(status));
        return;
    }
    // A successful read clears any earlier error text before the seven rows are rewritten.
    SetDlgItemText(Status, QString());
    auto* list = Item<QTreeWidget>(List);
    for (int i = 0; i < 7; ++i)
        list->topLevelItem(i)->setText(1, ModuleName(ids[i]));
}
