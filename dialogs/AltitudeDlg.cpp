/*
 * Runs the pneumatic module's settings dialog. It computes a piecewise-linear pressure-to-altitude
 * table from a ground temperature and writes it to, or reads it back from, FRAM in 8-byte blocks.
 * It also measures statistics over repeated pneumatic readings, and on OK it sends three filter
 * noise values. Controls are created once and found later by numeric id, so BuildControls and the
 * handlers must use the same ids. The computed table lives in the table member between Oblicz and
 * Zapisz, and Zapisz is enabled only after a computation until a complete write. A telemetry
 * session is opened at initialisation and closed on destruction.
 */
#include "dialogs/AltitudeDlg.h"

#include "core/CLocale.h"
#include "dialogs/DialogText.h"
#include "dialogs/DialogWidgets.h"
#include "dialogs/FramBlock.h"
#include "link/Commands.h"
#include "link/ModemData.h"
#include "link/PayloadEncoding.h"
#include "link/Protocol.h"
#include "platform/ui/UiServices.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <span>

namespace {

constexpr double SeaLevelPa = 101325;
constexpr double LapseRate = 0.0065; // K per m
constexpr double Exponent = 0.19019755481093908;
constexpr int FirstSegmentPa = 99825;
constexpr int SegmentStepPa = 3000;

void Warn(const std::string& text)
{
    platform::uiServices().messageBox(text, "Uwaga!", platform::BoxButtons::Ok, platform::BoxIcon::Warning);
}

} // namespace

std::array<CAltitudeDlg::Segment, CAltitudeDlg::Segments> CAltitudeDlg::ComputeSegments(double groundCelsius)
{
    // k is the ground temperature in kelvin divided by the lapse rate, and height(p) is the
    // barometric height above the SeaLevelPa level for pressure p.
    const double k = (groundCelsius + 273.15) / LapseRate;
    const auto height = [k](double p) { return k * (1 - std::pow(p / SeaLevelPa, Exponent)); };
    std::array<Segment, Segments> segments{};
    for (int i = 0; i < Segments; ++i) {
        // Each segment starts SegmentStepPa lower than the one before, and its slope is measured
        // over the first 100 Pa below that start.
        const double p = FirstSegmentPa - SegmentStepPa * i;
        const double h1 = height(p);
        const double h2 = height(p - 100);
        Segment& s = segments[static_cast<std::size_t>(i)];
        // a is the height gained per 1000 Pa of pressure drop, and b makes a x (SeaLevelPa - p) /
        // 1000 + b equal h1 at the segment start. At 15 °C, segment 0 (p = 99825) gives h1 ≈ 125.6
        // m, a ≈ 84.3 and b ≈ 125.6 - 1.5 x 84.3 ≈ -0.9.
        s.a = static_cast<float>(-1000 * (h2 - h1) / -100);
        s.b = static_cast<float>(h1 - s.a * (p - SeaLevelPa) / -1000);
        s.altitude = h1;
    }
    return segments;
}

CAltitudeDlg::Statistics CAltitudeDlg::ComputeStatistics(const std::vector<std::array<float, 4>>& samples)
{
    Statistics stats;
    // With no samples the Statistics stay default-constructed. Otherwise each column gets its mean
    // and its population variance (divided by n, not n - 1), with the deviation as the square
    // root.
    if (samples.empty())
        return stats;
    const float n = static_cast<float>(samples.size());
    for (std::size_t v = 0; v < 4; ++v) {
        float sum = 0;
        for (const auto& sample : samples)
            sum += sample[v];
        stats.mean[v] = sum / n;
        float squares = 0;
        for (const auto& sample : samples)
            squares += (sample[v] - stats.mean[v]) * (sample[v] - stats.mean[v]);
        stats.variance[v] = squares / n;
        stats.deviation[v] = std::sqrt(stats.variance[v]);
    }
    return stats;
}

CAltitudeDlg::CAltitudeDlg(ModemData& modem, Protocol& protocol, QWidget* parent)
    : platform::Dialog(parent)
    , modem(modem)
    , protocol(protocol)
    , telemetry(modem, dialogs::TelemetrySession::Policy::OffAtOpenOnAtClose)
{
    BuildControls();
}

void CAltitudeDlg::BuildControls()
{
    using namespace dialogs;
    setWindowTitle("Konfiguracja modułu pneumatycznego");
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    QStringList rows;
    for (int i = 0; i < Segments; ++i)
        rows << QString::number(i);
    tableList = ReportList(this, 1020, {{"Nr", 25}, {"Wsp.A", 60}, {"Wsp.B", 60}, {"WysGr[m]", 60}}, rows);
    left->addWidget(tableList);
    auto* tableButtons = new QHBoxLayout;
    tableButtons->addWidget(new QLabel("Temp. pow. [°C]", this));
    auto* temperature = Edit(this, 1000, 6);
    // The buttons beside it would squeeze it until "15.0" no longer shows whole.
    temperature->setMinimumWidth(temperature->maximumWidth());
    tableButtons->addWidget(temperature);
    tableButtons->addWidget(Button(this, 1002, "Oblicz"));
    tableButtons->addWidget(Button(this, 1003, "Zapisz"));
    tableButtons->addWidget(Button(this, 1125, "Czytaj"));
    left->addLayout(tableButtons);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    statsList = ReportList(this, 1127, {{"Parametr", 100}, {"Średnia", 60}, {"Wariancja", 60}, {"Odch. std.", 60}},
        {"Wysokość [m]", "Ciśnienie [Pa]", "Prędkość [m/s]", "Wariometr [m/s]"});
    right->addWidget(statsList);
    auto* measure = new QHBoxLayout;
    measure->addWidget(new QLabel("Liczba próbek", this));
    auto* count = SetId(new QComboBox(this), 1177);
    count->setEditable(true);
    count->addItems({"50", "100", "200", "500", "1000"});
    count->setCurrentIndex(1);
    measure->addWidget(count);
    measure->addWidget(Button(this, 1128, "Pobierz dane pomiarowe"));
    right->addLayout(measure);

    auto* noise = new QGroupBox("Szumy filtru wysokości", this);
    auto* grid = new QGridLayout(noise);
    const std::pair<const char*, int> edits[]
        = {{"Wysokości [m]", 1352}, {"Prędkości [m/s]", 1354}, {"Przyspieszenia [m/s^2]", 1353}};
    for (int row = 0; row < 3; ++row) {
        grid->addWidget(new QLabel(edits[row].first, noise), row, 0);
        grid->addWidget(Edit(noise, edits[row].second), row, 1);
    }
    right->addWidget(noise);
    progress = Progress(this, 1126, 0, Segments);
    right->addWidget(progress);
    right->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button(this, IdOk, "OK"));
    buttons->addWidget(Button(this, IdCancel, "Cancel"));
    right->addLayout(buttons);
    layout->addLayout(right);

    // The default temperature is set and Zapisz is disabled, so nothing can be written until
    // Oblicz has filled the table.
    SetDlgItemText(1000, "15.0");
    GetDlgItem(1003)->setEnabled(false);
    OnClicked(1002, [this] { ComputeTable(); });
    OnClicked(1003, [this] { WriteTable(); });
    OnClicked(1125, [this] { ReadTable(); });
    OnClicked(1128, [this] { MeasureStatistics(); });
}

bool CAltitudeDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    // The session is opened after the base initialisation and closed in OnDestroy after the base
    // teardown.
    telemetry.Open();
    return true;
}

void CAltitudeDlg::OnDestroy()
{
    Dialog::OnDestroy();
    telemetry.Close();
}

void CAltitudeDlg::ComputeTable()
{
    // The edit's text is read as a number and the whole table is replaced. The list shows a with 3
    // decimals, b with 2, and each segment's start altitude rounded to whole metres.
    table = ComputeSegments(dialogs::EditNumber(GetDlgItemText(1000)));
    for (int i = 0; i < Segments; ++i) {
        const Segment& s = table[static_cast<std::size_t>(i)];
        dialogs::SetCell(tableList, i, 1, dialogs::FormatNumber("%.3f", s.a));
        dialogs::SetCell(tableList, i, 2, dialogs::FormatNumber("%.2f", s.b));
        dialogs::SetCell(tableList, i, 3, dialogs::FormatNumber("%.0f", s.altitude));
    }
    GetDlgItem(1003)->setEnabled(true);
}

void CAltitudeDlg::WriteTable()
{
    progress->setRange(0, Segments);
    int failed = 0;
    for (int i = 0; i < Segments; ++i) {
        // Segment i occupies FRAM bytes 8i..8i+7, with a as a float at offset 0 and b at offset 4,
        // so segment 3 starts at 24.
        dialogs::FramBlock block(static_cast<std::uint16_t>(8 * i), 8);
        block.SetFloat(0, table[static_cast<std::size_t>(i)].a);
        block.SetFloat(4, table[static_cast<std::size_t>(i)].b);
        block.SetKnown();
        // A failed block is counted and the loop goes on, so one bad segment does not keep the
        // others from being written.
        if (block.Write(modem) != 0)
            ++failed;
        dialogs::ShowProgress(progress, i);
    }
    dialogs::ShowProgress(progress, 0);
    if (failed > 0) {
        // The table is only partly stored: "Zapisz" stays for another try.
        platform::uiServices().messageBox(
            clocale::Format("Nie zapisano do FRAM %d z %d segmentów tablicy wysokości.", failed, Segments), "Błąd!",
            platform::BoxButtons::Ok, platform::BoxIcon::Warning);
        return;
    }
    GetDlgItem(1003)->setEnabled(false);
}

void CAltitudeDlg::ReadTable()
{
    progress->setRange(0, Segments);
    for (int i = 0; i < Segments; ++i) {
        dialogs::FramBlock block(static_cast<std::uint16_t>(8 * i), 8);
        // A failed read is shown in its row as "Err = status" in both coefficient cells instead of
        // in a message box; the altitude column keeps its old text.
        const LinkStatus status = block.Read(modem, dialogs::FramBlock::OnReadFailure::Silent);
        if (status == 0) {
            dialogs::SetCell(tableList, i, 1, dialogs::FormatNumber("%.3f", block.Float(0)));
            dialogs::SetCell(tableList, i, 2, dialogs::FormatNumber("%.2f", block.Float(4)));
        } else {
            const QString error = dialogs::FormatInt("Err = %d", status);
            dialogs::SetCell(tableList, i, 1, error);
            dialogs::SetCell(tableList, i, 2, error);
        }
        dialogs::ShowProgress(progress, i);
    }
    dialogs::ShowProgress(progress, 0);
}

void CAltitudeDlg::MeasureStatistics()
{
    // The count comes from the editable combo's text, so any typed value within 1..MaxSamples is
    // accepted.
    const int n = dialogs::EditInteger(Item<QComboBox>(1177)->currentText());
    if (n < 1 || n > MaxSamples) {
        Warn(clocale::Format("Liczba próbek powinna być w zakresie 1..%d", MaxSamples));
        return;
    }
    progress->setRange(0, n);
    std::vector<std::array<float, 4>> samples;
    samples.reserve(static_cast<std::size_t>(n));
    std::array<float, 4> previous{};
    for (int i = 1; i <= n; ++i) {
        std::array<float, 4> values{};
        const LinkStatus status = modem.ReadPneumaticData(values);
        // An abort ends the measurement and leaves the statistics list unchanged.
        if (status == ModemData::Aborted) {
            dialogs::ShowProgress(progress, 0);
            return;
        }
        // An ignored read counts with the previous sample.
        if (status == 0)
            previous = {values[0], values[1] * 1000, values[2], values[3]};
        // previous starts as zeros, so failed reads before the first good one count as zero
        // samples. The second reading is multiplied by 1000 before it is kept.
        samples.push_back(previous);
        dialogs::ShowProgress(progress, i);
    }
    const Statistics stats = ComputeStatistics(samples);
    // Formats follow the statsList rows: altitude, pressure, speed, variometer.
    const char* meanFormats[4] = {"%.3f", "%.0f", "%.3f", "%.4f"};
    const char* varianceFormats[4] = {"%.3f", "%.2f", "%.3f", "%.4f"};
    const char* deviationFormats[4] = {"%.3f", "%.3f", "%.3f", "%.4f"};
    for (int v = 0; v < 4; ++v) {
        const auto i = static_cast<std::size_t>(v);
        dialogs::SetCell(statsList, v, 1, dialogs::FormatNumber(meanFormats[v], stats.mean[i]));
        dialogs::SetCell(statsList, v, 2, dialogs::FormatNumber(varianceFormats[v], stats.variance[i]));
        dialogs::SetCell(statsList, v, 3, dialogs::FormatNumber(deviationFormats[v], stats.deviation[i]));
    }
    dialogs::ShowProgress(progress, 0);
}

void CAltitudeDlg::OnOK()
{
    // Three floats from edits 1352, 1354 and 1353 fill the 12 bytes, in the grid's row order of
    // height, speed and acceleration noise.
    std::uint8_t payload[12];
    const int edits[3] = {1352, 1354, 1353};
    for (int i = 0; i < 3; ++i)
        WriteFloat(payload + 4 * i, static_cast<float>(dialogs::EditNumber(GetDlgItemText(edits[i]))));
    // The status is stored in modem.lastStatus but not checked here, so the dialog closes whatever
    // the reply.
    modem.lastStatus = protocol.Transceive(
        command::NavigationNoise, payload, sizeof payload, std::span(modem.replyBuffer), modem.replyLength, 150);
    Dialog::OnOK();
}
