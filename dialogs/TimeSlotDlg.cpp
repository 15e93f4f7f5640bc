/*
 * Shows a table of 22 rows, twenty slots plus the main and idle loops, each with a time in
 * microseconds and a load percentage for the current and for the maximum reading. OnInitDialog
 * turns the autopilot's telemetry off and fills both pairs of columns, the two buttons refill one
 * pair each, and OnDestroy turns telemetry back on. A failed read leaves the cells as they were
 * and shows its status below the table.
 */
#include "dialogs/TimeSlotDlg.h"

#include "core/CLocale.h"
#include "dialogs/DialogSupport.h"
#include "link/ModemData.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CTimeSlotDlg::CTimeSlotDlg(ModemData& modem, QWidget* parent)
    : Dialog(parent)
    , modem(modem)
{
    setWindowTitle("Firmware slot time");
    auto* list = SetId(new QTreeWidget(this), List);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({"Slot", "Actual time", "Actual time", "Maximum time", "Maximum time"});
    const int widths[] = {80, 80, 80, 100, 100};
    for (int i = 0; i < 5; ++i)
        list->header()->resizeSection(i, widths[i]);
    list->setMinimumSize(470, 430);
    auto* buttons = new QGridLayout;
    buttons->addWidget(SetId(new QPushButton("Load current time", this), LoadCurrent), 0, 0);
    buttons->addWidget(SetId(new QPushButton("Load max time", this), LoadMax), 0, 1);
    buttons->addWidget(SetId(new QCheckBox("Reset max time on read", this), ResetMax), 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    layout->addWidget(SetId(new QLabel(this), Status));
    layout->addWidget(CloseButtons(this));
    OnClicked(LoadCurrent, [this] { Load(1, 1); });
    OnClicked(LoadMax, [this] { Load(Item<QCheckBox>(ResetMax)->isChecked() ? 3 : 2, 3); });
}

QString CTimeSlotDlg::LoadText(int row, std::uint16_t microseconds)
{
    // Slots count 0.5 % per microsecond and the two loops 1/57 %: 150 us in a slot gives 75.0%,
    // 2850 us in the main loop 50.0%.
    const double load = row < 20 ? microseconds * 0.5 : microseconds / 57.0;
    return QString::fromStdString(clocale::Format("%.1f%%", load));
}

bool CTimeSlotDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    auto* list = Item<QTreeWidget>(List);
    list->clear();
    for (int row = 0; row < Rows; ++row) {
        const QString name = row < 20 ? QStringLiteral("Slot %1").arg(row) : row == 20 ? "Main loop" : "Idle loop";
        new QTreeWidgetItem(list, {name});
    }
    // When switching telemetry off is aborted, the rows stay named but their time and load cells
    // stay empty.
    if (modem.SetTelemetryMode(0) == ModemData::Aborted)
        return true;
    Load(1, 1);
    Load(Item<QCheckBox>(ResetMax)->isChecked() ? 3 : 2, 3);
    return true;
}

void CTimeSlotDlg::OnDestroy()
{
    modem.SetTelemetryMode(1);
}

void CTimeSlotDlg::Load(std::uint8_t selector, int column)
{
    std::array<std::uint16_t, Rows> times{};
    const LinkStatus status = modem.ReadTimeSlots(selector, times);
    if (status != linkstatus::Ok) {
        SetDlgItemText(Status, QStringLiteral("Err = %1").arg(status));
        return;
    }
    SetDlgItemText(Status, QString());
    auto* list = Item<QTreeWidget>(List);
    for (int row = 0; row < Rows; ++row) {
        // Column is the time cell and column + 1 its load, so column 1 fills the two current
        // columns and column 3 the two maximum ones.
        list->topLevelItem(row)->setText(column, QStringLiteral("%1 us").arg(times[row]));
        list->topLevelItem(row)->setText(column + 1, LoadText(row, times[row]));
    }
}
