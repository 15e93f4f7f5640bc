/*
 * Edits how often each telemetry group is sent on two links and shows the resulting link load. The
 * periods live in four 32-unit FRAM blocks and the turbo frame choice in a two-byte block.
 * ReadPeriods loads every block, and FillRateColumns and ShowLinkLoad render the half for the
 * shown tab. The row, frequency and turbo handlers change only the in-memory blocks. Nothing
 * reaches the autopilot until OK writes the blocks and the turbo pair and applies the
 * configuration, except "Inicjuj dane", which zeroes and writes the periods at once. The telemetry
 * session only switches the stream on at closing.
 */
#include "dialogs/TelemetryDlg.h"

#include "core/CLocale.h"
#include "dialogs/DialogText.h"
#include "dialogs/DialogWidgets.h"
#include "link/ModemData.h"
#include "platform/ui/UiServices.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The autopilot's cycle rate: a period p means one send every p cycles, that is 175 / p Hz.
constexpr double CycleHz = 175.0;
constexpr float TurboBitsPerSecond = 11375;
constexpr int UsbRate = 500000;
// The modem types' rates as the load has always been computed (2880, not 28800).
constexpr int ModemRates[4] = {2880, 1920, 57600, 115200};
// The periods offered in the frequency list. Each entry carries its divisor as data, and a 0 Hz
// entry is appended after them.
constexpr int Divisors[] = {3, 4, 5, 6, 8, 10, 13, 20, 30, 40, 100, 200, 400, 1000, 2000, 4000, 10000, 20000};

struct Group {
    const char* name;
    int size;
};
// Display name and payload size in bytes of the first 30 groups. The list shows size + 4 as the
// sent size, and the two unlisted groups get size 0.
const Group GroupTable[CTelemetryDlg::ListedGroups] = {
    {"Dane z GPS 32-bit", 17},
    {"Współrzędne bazy 32-bit", 8},
    {"Pomiary IMU 16-bit", 18},
    {"Pomiary IMU 32-bit", 36},
    {"Pomiary pneumatyczne 16-bit", 12},
    {"Pomiary pneumatyczne. 32-bit", 24},
    {"Pomiary temperatur 16-bit", 10},
    {"Globalna pozycja 16-bit", 18},
    {"Pomiary magnetometru 2 16-bit", 10},
    {"Pomiary magnetometru 2 32-bit", 20},
    {"Pomiary mocy 16-bit", 14},
    {"Zarezerwowane", 1},
    {"Pomiary temp. modułów 16-bit", 12},
    {"Pomiary kanałów RC 16-bit", 16},
    {"Obliczona pozycja serw 16-bit", 16},
    {"Obliczenia IMU 32-bit", 36},
    {"PIDy przechylenia 16-bit", 21},
    {"PIDy pochylenia 16-bit", 21},
    {"PIDy odchylenia 16-bit", 21},
    {"PIDy wyskości 16-bit", 21},
    {"PIDy położenia X 16-bit", 21},
    {"PIDy położenia Y 16-bit", 21},
    {"Wyniki wszystkich PID 16-bit", 16},
    {"Wyniki detekcji modułów", 20},
    {"Szum w pomiarach pneumatycznych", 16},
    {"Szum w pomiarach inercyjnych", 24},
    {"Szum w pomiarach magnetometru ", 12},
    {"Pomiary modułu Kombrel 32-bit", 44},
    {"Pomiary 3 testowych zmiennych 16-bit", 18},
    {"Debugowanie filtru Kalmana 16-bit", 30},
};

// Period 4 gives "43.75 Hz". Period 0 means the group is not sent and is shown without dividing.
QString FrequencyText(std::uint16_t period)
{
    return period == 0 ? QStringLiteral("0.00 Hz") : dialogs::FormatNumber("%.2f Hz", CycleHz / period);
}

} // namespace

int CTelemetryDlg::GroupSize(int group)
{
    // Groups 30 and 31 have no table entry; if their period is nonzero, LinkLoad still counts them
    // as 4-byte frames.
    return group < ListedGroups ? GroupTable[group].size : 0;
}

CTelemetryDlg::Load CTelemetryDlg::LinkLoad(const std::array<std::uint16_t, Groups>& periods, bool turboOn, int rate)
{
    Load load;
    for (int k = 0; k < Groups; ++k) {
        const std::uint16_t p = periods[static_cast<std::size_t>(k)];
        // Worked example: group 0 (17 bytes) at period 5 adds (17 + 4) × (175 / 5 × 10) = 21 × 350
        // = 7350 b/s. On the 57600 rate that alone is about 12.76 %.
        if (p != 0)
            load.bitsPerSecond = static_cast<float>(load.bitsPerSecond + (GroupSize(k) + 4) * (CycleHz / p * 10));
    }
    if (turboOn)
        load.bitsPerSecond += TurboBitsPerSecond;
    load.percent = load.bitsPerSecond * 100 / static_cast<float>(rate);
    return load;
}

CTelemetryDlg::CTelemetryDlg(ModemData& modem, Protocol&, QWidget* parent)
    : platform::Dialog(parent)
    , modem(modem)
    , telemetry(modem, dialogs::TelemetrySession::Policy::OnAtCloseOnly)
{
    BuildControls();
}

void CTelemetryDlg::BuildControls()
{
    using namespace dialogs;
    setWindowTitle("Konfiguracja wysyłania danych telemeterycznych");
    auto* layout = new QVBoxLayout(this);
    tabs = SetId(new QTabBar(this), 1157);
    tabs->addTab("Łącze modemowe");
    tabs->addTab("Łącze USB");
    layout->addWidget(tabs);

    QStringList rows;
    for (const Group& group : GroupTable)
        rows << QString::fromUtf8(group.name);
    list = ReportList(this, 1159, {{"Grupa danych", 185}, {"Rozmiar", 50}, {"Częstotliwość", 85}, {"Okres", 50}}, rows);
    // The size column is filled once here because sizes never change; the frequency and period
    // columns are refilled for each tab.
    for (int row = 0; row < ListedGroups; ++row)
        SetCell(list, row, 1, FormatInt("%d", GroupTable[row].size + 4));
    list->setMinimumHeight(360);
    layout->addWidget(list, 1);

    auto* settings = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Typ modemu", this));
    auto* modemType = SetId(new QComboBox(this), 1160);
    modemType->addItems(
        {"AC4868-250M 28,8kb/s", "AC4868-250M 19,2kb/s", "UART 'MOD' 57,6kb/s", "UART 'MOD' 115,2kb/s"});
    // The modem type is fixed to the last entry and starts disabled. After a tab change it is
    // enabled only on the modem tab, and its index picks the rate in ShowLinkLoad.
    modemType->setCurrentIndex(3);
    modemType->setEnabled(false);
    left->addWidget(modemType);
    left->addWidget(new QLabel("Częstotliwość wysyłania", this));
    auto* frequency = SetId(new QComboBox(this), 1162);
    for (int divisor : Divisors)
        frequency->addItem(FormatNumber("%.2f Hz", CycleHz / divisor), divisor);
    frequency->addItem("0 Hz", 0);
    // No frequency is selected and the list stays disabled until a row is chosen, so
    // OnFrequencyChosen has nothing to write before then.
    frequency->setCurrentIndex(-1);
    frequency->setEnabled(false);
    frequency->setMaxVisibleItems(19);
    left->addWidget(frequency);
    settings->addLayout(left);

    auto* turboBox = SetId(new QGroupBox(FormatInt("Ramka Turbo @ %dHz", 175), this), 1283);
    auto* turboLayout = new QVBoxLayout(turboBox);
    auto* turboCombo = SetId(new QComboBox(turboBox), 1282);
    turboCombo->addItems({"Turbo Frame OFF", "Akcelerometr XYZ", "Żyroskop PQR"});
    turboLayout->addWidget(turboCombo);
    turboLayout->addStretch();
    settings->addWidget(turboBox);
    layout->addLayout(settings);

    layout->addWidget(Label(this, 1161));
    layout->addWidget(Progress(this, 1158, 0, 100));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button(this, 1184, "Inicjuj dane"));
    buttons->addWidget(Button(this, 1240, "Odśwież dane"));
    buttons->addStretch();
    buttons->addWidget(Button(this, IdOk, "OK"));
    buttons->addWidget(Button(this, IdCancel, "Cancel"));
    layout->addLayout(buttons);

    connect(tabs, &QTabBar::currentChanged, this, [this] { OnTabChange(); });
    connect(list, &QTreeWidget::currentItemChanged, this, [this] { OnRowChosen(); });
    OnSelChange(1160, [this] { ShowLinkLoad(); });
    OnSelChange(1162, [this] { OnFrequencyChosen(); });
    OnSelChange(1282, [this] { OnTurboChosen(); });
    OnClicked(1240, [this] { ReadPeriods(); });
    OnClicked(1184, [this] { ClearPeriods(); });
}

bool CTelemetryDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    // Under OnAtCloseOnly, Open sends nothing. The periods are read straight away so the list is
    // filled when the dialog first shows.
    telemetry.Open();
    ReadPeriods();
    return true;
}

void CTelemetryDlg::OnDestroy()
{
    // Close switches telemetry on only once; closing again sends nothing.
    telemetry.Close();
    Dialog::OnDestroy();
}

int CTelemetryDlg::Tab() const
{
    return tabs->currentIndex();
}

dialogs::FramBlock& CTelemetryDlg::BlockOf(int link, int group)
{
    // The USB blocks come first. A link and group pick blocks[(modem ? 2 : 0) + group / 16], and
    // Period/SetPeriod use unit 2 × (group % 16) within it, so group 20 on the modem link is
    // Word(8) of blocks[3].
    return blocks[static_cast<std::size_t>((link == ModemLink ? 2 : 0) + group / 16)];
}

const dialogs::FramBlock& CTelemetryDlg::BlockOf(int link, int group) const
{
    return blocks[static_cast<std::size_t>((link == ModemLink ? 2 : 0) + group / 16)];
}

std::uint16_t CTelemetryDlg::Period(int link, int group) const
{
    return BlockOf(link, group).Word(2 * (group % 16));
}

void CTelemetryDlg::SetPeriod(int link, int group, std::uint16_t value)
{
    BlockOf(link, group).SetWord(2 * (group % 16), value);
}

std::array<std::uint16_t, CTelemetryDlg::Groups> CTelemetryDlg::Periods(int link) const
{
    std::array<std::uint16_t, Groups> periods{};
    for (int group = 0; group < Groups; ++group)
        periods[static_cast<std::size_t>(group)] = Period(link, group);
    return periods;
}

void CTelemetryDlg::ReadPeriods()
{
    // An Aborted answer on any block returns here, before the columns and load are redrawn; blocks
    // already read keep their new contents but are not shown.
    for (dialogs::FramBlock& block : blocks)
        if (block.Read(modem, dialogs::FramBlock::OnReadFailure::AskAbortRetryIgnore) == ModemData::Aborted)
            return;
    FillRateColumns();
    ShowLinkLoad();
    // The turbo block is read without any prompt. Only a successful read moves the combo to the
    // shown tab's byte and clears turboChanged.
    if (turbo.Read(modem, dialogs::FramBlock::OnReadFailure::Silent) == 0) {
        turboChanged = false;
        Item<QComboBox>(1282)->setCurrentIndex(turbo.Byte(Tab()));
        ShowLinkLoad();
    }
}

void CTelemetryDlg::FillRateColumns()
{
    for (int row = 0; row < ListedGroups; ++row) {
        const std::uint16_t period = Period(Tab(), row);
        dialogs::SetCell(list, row, 2, FrequencyText(period));
        dialogs::SetCell(list, row, 3, dialogs::FormatInt("%d", period));
    }
}

void CTelemetryDlg::ShowLinkLoad()
{
    const int rate = Tab() == UsbLink ? UsbRate : ModemRates[std::max(0, Item<QComboBox>(1160)->currentIndex())];
    // A turbo byte counts only after it was read from FRAM or chosen by the user. A nonzero byte
    // on the shown link adds the turbo frame's fixed rate.
    const bool turboOn = (turbo.ReadOk() || turboChanged) && turbo.Byte(Tab()) != 0;
    const Load load = LinkLoad(Periods(Tab()), turboOn, rate);
    SetDlgItemText(1161,
        QString::fromStdString(clocale::Format(
            "Zajetość łącza wynosi %.2f %% (%.0f b/s)", double(load.percent), double(load.bitsPerSecond))));
    // The percentage is capped before the int cast so a very large load cannot overflow the
    // progress value.
    dialogs::ShowProgress(Item<QProgressBar>(1158), static_cast<int>(std::min(load.percent, 1e6f)));
}

void CTelemetryDlg::OnTabChange()
{
    Item<QComboBox>(1160)->setEnabled(Tab() == ModemLink);
    // Each link has its own turbo byte (modem at 0, USB at 1), so the combo is reloaded on a tab
    // change, but only when the byte is known.
    if (turbo.ReadOk() || turboChanged)
        Item<QComboBox>(1282)->setCurrentIndex(turbo.Byte(Tab()));
    FillRateColumns();
    ShowLinkLoad();
}

void CTelemetryDlg::OnRowChosen()
{
    const int row = list->indexOfTopLevelItem(list->currentItem());
    // Selecting the remembered row again does nothing. A new row enables the frequency list and
    // preselects the entry whose text starts with that row's frequency.
    if (row < 0 || row == rememberedRow)
        return;
    platform::uiServices().beep(platform::BoxIcon::None);
    auto* frequency = Item<QComboBox>(1162);
    frequency->setEnabled(true);
    rememberedRow = row;
    const std::uint16_t period = Period(Tab(), row);
    const QString text = period == 0 ? QStringLiteral("0 Hz") : FrequencyText(period);
    // A period that is not among Divisors matches no entry, and the previous selection stays.
    for (int i = 0; i < frequency->count(); ++i) {
        if (frequency->itemText(i).startsWith(text)) {
            frequency->setCurrentIndex(i);
            break;
        }
    }
}

void CTelemetryDlg::OnFrequencyChosen()
{
    const int row = list->indexOfTopLevelItem(list->currentItem());
    auto* frequency = Item<QComboBox>(1162);
    if (row < 0 || frequency->currentIndex() < 0)
        return;
    // The entry carries its divisor: 175 / "21.88" truncated would give 7, not 8.
    SetPeriod(Tab(), row, static_cast<std::uint16_t>(frequency->currentData().toInt()));
    FillRateColumns();
    ShowLinkLoad();
}

void CTelemetryDlg::OnTurboChosen()
{
    // The combo index itself is the stored turbo byte: 0 is off, and 1 and 2 are the next entries
    // in list order. It applies to the shown link only.
    turbo.SetByte(Tab(), static_cast<std::uint8_t>(std::max(0, Item<QComboBox>(1282)->currentIndex())));
    turboChanged = true;
    ShowLinkLoad();
}

int CTelemetryDlg::WritePeriods()
{
    int failed = 0;
    // Every block is tried even after a failure, so the count runs from 0 to 4.
    for (const dialogs::FramBlock& block : blocks)
        if (block.Write(modem) != 0)
            ++failed;
    return failed;
}

void CTelemetryDlg::ReportFailures(int failed)
{
    // Nothing is shown when every write succeeded.
    if (failed > 0)
        platform::uiServices().messageBox(
            clocale::Format("Nie zapisano do FRAM %d bloków konfiguracji telemetrii.", failed), "Błąd!",
            platform::BoxButtons::Ok, platform::BoxIcon::Warning);
}

void CTelemetryDlg::OnOK()
{
    // Periods and turbo bytes are written, and ApplyTelemetryConfig runs whether or not a write
    // failed; the failure count is reported only after that.
    int failed = WritePeriods();
    // The turbo bytes of both links go together; one never read is not guessed.
    if (turbo.Write(modem) != 0)
        ++failed;
    modem.ApplyTelemetryConfig();
    ReportFailures(failed);
    Dialog::OnOK();
}

void CTelemetryDlg::ClearPeriods()
{
    // The periods of both links become 0, so no group is sent; the turbo block is left unchanged.
    for (dialogs::FramBlock& block : blocks) {
        block.Fill(0);
        block.SetKnown();
    }
    // The zeroed blocks are written and applied at once, without waiting for OK. Only the period
    // columns are redrawn, not the load.
    const int failed = WritePeriods();
    modem.ApplyTelemetryConfig();
    FillRateColumns();
    ReportFailures(failed);
}
