/*
 * Calibrates the temperature coefficients of eleven sensor channels and seven thermometer offsets,
 * all held as FRAM fields. Each tab shows one channel's three calibration points (low, room and
 * high temperature, each with the value measured there); they are typed in or averaged from live
 * readings. CoefL and CoefH turn the points into slopes, which Recompute stores as user changes.
 * Offsets come from averaged thermometer readings minus the room temperature of the shown channel.
 * OnInitDialog switches telemetry off and reads every field; Save and OK write the changed fields,
 * and telemetry goes back on at OK or destruction.
 */
#include "dialogs/TempCalDlg.h"

#include "dialogs/DialogText.h"
#include "dialogs/DialogWidgets.h"
#include "link/ModemData.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

using dialogs::FramField;

struct ChannelInfo {
    const char* tab;
    const char* unit;
    std::uint16_t coefL;
};
// Tab name, unit and CoefL FRAM address per channel; CoefH is the field 4 addresses higher. The
// order matters: FillFromReadings writes pneumatic results to channels 0–1 and IMU results to
// channels 2–7.
const ChannelInfo ChannelTable[CTempCalDlg::Channels] = {
    {"Alti", "m/°C", 1536},
    {"Speed", "(m/s)/°C", 1544},
    {"Acc_X", "g/°C", 1340},
    {"Acc_Y", "g/°C", 1348},
    {"Acc_Z", "g/°C", 1356},
    {"Gyr_P", "(°/s)/°C", 1364},
    {"Gyr_Q", "(°/s)/°C", 1372},
    {"Gyr_R", "(°/s)/°C", 1380},
    {"Mag_X", "°/°C", 1672},
    {"Mag_Y", "°/°C", 1680},
    {"Mag_Z", "°/°C", 1688},
};

struct OffsetInfo {
    int edit;
    const char* label;
    std::uint16_t address;
};
// In the dialog's order, which is also the order they are saved in.
const OffsetInfo OffsetTable[CTempCalDlg::Thermometers] = {
    {1280, "Termocouple ref.", 1520},
    {1273, "Altitude Kombrel", 1532},
    {1274, "Gyroscopes PQ", 1332},
    {1275, "Gyroscope R", 1336},
    {1276, "Module pneum", 1512},
    {1277, "Module IMU", 1328},
    {1278, "Module ADCIO", 1516},
};
// The offsets are read in FRAM-table order.
constexpr int OffsetReadOrder[CTempCalDlg::Thermometers] = {0, 2, 3, 1, 4, 5, 6};
// Thermometer reading k (command 29) sets this offset.
constexpr int ReadingToOffset[CTempCalDlg::Thermometers] = {0, 2, 3, 4, 5, 6, 1};

enum PointEdit {
    TempLow = 1147,
    TempRoom = 1150,
    TempHigh = 1149,
    ValueLow = 1146,
    ValueRoom = 1259,
    ValueHigh = 1148
};
constexpr int CoefLEdit = 1254;
constexpr int CoefHEdit = 1252;
constexpr int SaveButton = 1156;
constexpr int OffsetButton = 1139;
// FillFromReadings averages 64 samples; SetThermometerOffsets averages 20.
constexpr int Samples = 64;
constexpr int ThermometerSamples = 20;

// Builds a field ranging from −limit to limit with the given default. Coefficients use ±5 with
// default 1, offsets ±25 with default 0.
FramField Ranged(std::uint16_t address, float limit, float defaultValue)
{
    FramField field;
    field.address = address;
    field.minimum = -limit;
    field.maximum = limit;
    field.defaultValue = defaultValue;
    return field;
}

} // namespace

std::optional<float> CTempCalDlg::CoefL(const Points& p)
{
    // A zero in any needed point counts as not yet entered. So a point measured at exactly 0
    // cannot be used, and no coefficient results.
    if (p.vr == 0 || p.vl == 0 || p.tr == 0 || p.tl == 0)
        return std::nullopt;
    // Equal temperatures or equal values give a slope of 0 instead of a division by zero. Example:
    // tl 10, vl 1.00, tr 25 and vr 1.30 give (1.30 − 1.00) / (25 − 10) = 0.02 per degree.
    return p.tl == p.tr || p.vl == p.vr ? 0.0f : (p.vr - p.vl) / (p.tr - p.tl);
}

std::optional<float> CTempCalDlg::CoefH(const Points& p)
{
    // Same as CoefL, using the high point: th 40 and vh 1.60 against tr 25 and vr 1.30 give (1.30
    // − 1.60) / (25 − 40) = 0.02.
    if (p.vr == 0 || p.vh == 0 || p.tr == 0 || p.th == 0)
        return std::nullopt;
    return p.th == p.tr || p.vh == p.vr ? 0.0f : (p.vr - p.vh) / (p.tr - p.th);
}

CTempCalDlg::CTempCalDlg(ModemData& modem, Protocol&, QWidget* parent)
    : platform::Dialog(parent)
    , modem(modem)
    , telemetry(modem, dialogs::TelemetrySession::Policy::OffAtOpenOnAtClose)
{
    // Fields are added channel by channel, CoefL then CoefH, with the seven offsets after them in
    // OffsetTable order. OnInitDialog and InitCoefficients rely on the first 2 × Channels indices
    // being the coefficients.
    for (const ChannelInfo& channel : ChannelTable) {
        fields.Add(Ranged(channel.coefL, 5, 1));
        fields.Add(Ranged(static_cast<std::uint16_t>(channel.coefL + 4), 5, 1));
    }
    for (const OffsetInfo& offset : OffsetTable)
        fields.Add(Ranged(offset.address, 25, 0));
    BuildControls();
}

void CTempCalDlg::BuildControls()
{
    using namespace dialogs;
    setWindowTitle("Kalibracja temperaturowa");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    tabs = SetId(new QTabBar(this), 1145);
    tabs->setExpanding(false);
    tabs->setUsesScrollButtons(false);
    for (const ChannelInfo& channel : ChannelTable)
        tabs->addTab(channel.tab);
    left->addWidget(tabs);

    auto* box = new QGroupBox("Punkty kalibracji", this);
    auto* grid = new QGridLayout(box);
    const std::pair<const char*, int> temps[3]
        = {{"Temp Low", TempLow}, {"Room temp ~25°C", TempRoom}, {"Temp High", TempHigh}};
    const std::pair<const char*, int> values[3]
        = {{"Value at low temp", ValueLow}, {"Value at room temp", ValueRoom}, {"Value at high temp", ValueHigh}};
    for (int row = 0; row < 3; ++row) {
        grid->addWidget(new QLabel(temps[row].first, box), row, 0);
        grid->addWidget(Edit(box, temps[row].second), row, 1);
        grid->addWidget(new QLabel(values[row].first, box), row, 2);
        grid->addWidget(Edit(box, values[row].second, 11), row, 3);
    }
    grid->addWidget(Label(box, 1155), 3, 0, 1, 2);
    grid->addWidget(Edit(box, CoefLEdit, 18), 3, 2, 1, 2);
    grid->addWidget(Label(box, 1152), 4, 0, 1, 2);
    grid->addWidget(Edit(box, CoefHEdit, 18), 4, 2, 1, 2);
    left->addWidget(box);

    auto* fill = new QGroupBox("Dane z pomiarów", this);
    auto* fillLayout = new QGridLayout(fill);
    auto* radios = new QButtonGroup(this);
    const std::pair<const char*, int> points[3]
        = {{"Low temp data", 1262}, {"Room temp data", 1263}, {"High temp data", 1264}};
    for (int i = 0; i < 3; ++i) {
        auto* radio = SetId(new QRadioButton(points[i].first, fill), points[i].second);
        radios->addButton(radio, i);
        fillLayout->addWidget(radio, i, 0);
    }
    radios->button(0)->setChecked(true);
    fillLayout->addWidget(Button(fill, 1261, "Alti + Speed"), 0, 1);
    fillLayout->addWidget(Button(fill, 1265, "Accel + Gyro"), 1, 1);
    fillLayout->addWidget(Button(fill, 1279, "Ext. magnet"), 2, 1);
    // The external magnet button has no handler and stays disabled.
    GetDlgItem(1279)->setEnabled(false);
    left->addWidget(fill);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* offsets = new QGroupBox("Offsety termometrów [°C]", this);
    auto* offsetGrid = new QGridLayout(offsets);
    for (int i = 0; i < Thermometers; ++i) {
        offsetGrid->addWidget(new QLabel(OffsetTable[i].label, offsets), i, 0);
        offsetGrid->addWidget(Edit(offsets, OffsetTable[i].edit, 7), i, 1);
    }
    offsetGrid->addWidget(Button(offsets, OffsetButton, "Set Temp Ofst"), Thermometers, 0, 1, 2);
    right->addWidget(offsets);
    right->addStretch();
    auto* actions = new QHBoxLayout;
    actions->addWidget(Button(this, 1184, "Init"));
    actions->addWidget(Button(this, SaveButton, "Save"));
    right->addLayout(actions);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button(this, IdOk, "OK"));
    buttons->addWidget(Button(this, IdCancel, "Cancel"));
    right->addLayout(buttons);
    layout->addLayout(right);

    // Typing in any point box updates that point and recomputes the slopes that depend on it.
    for (int id : {TempLow, TempRoom, TempHigh, ValueLow, ValueRoom, ValueHigh})
        OnEditChange(id, [this, id] { OnPointEdit(id); });
    const std::pair<int, int> coefs[2] = {{CoefLEdit, 0}, {CoefHEdit, 1}};
    for (const auto& [id, k] : coefs)
        OnEditChange(id, [this, id = id, k = k] {
            // A coefficient typed directly is marked changed for the shown channel, regardless of
            // the points.
            fields.SetByUser(CoefField(Channel(), k), dialogs::EditNumber(GetDlgItemText(id)));
            EnableSave();
        });
    for (int i = 0; i < Thermometers; ++i)
        OnEditChange(OffsetTable[i].edit, [this, i] {
            fields.SetByUser(OffsetField(i), dialogs::EditNumber(GetDlgItemText(OffsetTable[i].edit)));
            EnableSave();
        });
    connect(tabs, &QTabBar::currentChanged, this, [this] { ShowChannel(); });
    OnClicked(SaveButton, [this] { SaveChanged(); });
    OnClicked(1184, [this] { InitCoefficients(); });
    OnClicked(1261, [this] { FillFromReadings(false); });
    OnClicked(1265, [this] { FillFromReadings(true); });
    OnClicked(OffsetButton, [this] { SetThermometerOffsets(); });
}

int CTempCalDlg::Channel() const
{
    return tabs->currentIndex();
}

void CTempCalDlg::EnableSave()
{
    GetDlgItem(SaveButton)->setEnabled(true);
}

bool CTempCalDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    // If either the telemetry switch or the FRAM read is aborted, the dialog refuses to open.
    if (telemetry.Open() == ModemData::Aborted)
        return false;
    GetDlgItem(SaveButton)->setEnabled(false);
    GetDlgItem(OffsetButton)->setEnabled(false);
    points = {};
    fields.ClearDirty();
    // The coefficients are read in field order, then the offsets in OffsetReadOrder rather than in
    // dialog order.
    std::vector<int> order;
    for (int i = 0; i < 2 * Channels; ++i)
        order.push_back(i);
    for (int offset : OffsetReadOrder)
        order.push_back(OffsetField(offset));
    if (fields.Read(modem, order) == ModemData::Aborted)
        return false;
    ShowChannel();
    return true;
}

void CTempCalDlg::OnOK()
{
    SaveChanged();
    modem.ResetImuAndPneumaticsModes();
    // Close also runs at destruction; its once-only flag keeps telemetry from being switched on
    // twice.
    telemetry.Close();
    Dialog::OnOK();
}

void CTempCalDlg::OnDestroy()
{
    telemetry.Close();
    Dialog::OnDestroy();
}

void CTempCalDlg::ShowChannel()
{
    const int c = Channel();
    const Points& p = points[static_cast<std::size_t>(c)];
    SetDlgItemText(ValueLow, dialogs::FormatNumber("%.3f", p.vl));
    SetDlgItemText(ValueHigh, dialogs::FormatNumber("%.3f", p.vh));
    SetDlgItemText(ValueRoom, dialogs::FormatNumber("%.3f", p.vr));
    SetDlgItemText(TempLow, dialogs::FormatNumber("%.2f", p.tl));
    SetDlgItemText(TempHigh, dialogs::FormatNumber("%.2f", p.th));
    SetDlgItemText(TempRoom, dialogs::FormatNumber("%.2f", p.tr));
    SetDlgItemText(CoefLEdit, dialogs::FormatNumber("%.3e", fields[CoefField(c, 0)].value));
    SetDlgItemText(CoefHEdit, dialogs::FormatNumber("%.3e", fields[CoefField(c, 1)].value));
    const QString unit = QString::fromUtf8(ChannelTable[c].unit);
    SetDlgItemText(1155, QString("Temp CoefL [%1]").arg(unit));
    SetDlgItemText(1152, QString("Temp CoefH [%1]").arg(unit));
    for (int i = 0; i < Thermometers; ++i)
        SetDlgItemText(OffsetTable[i].edit, dialogs::FormatNumber("%.2f", fields[OffsetField(i)].value));
}

void CTempCalDlg::Recompute(int channel, int sides, bool enableSave)
{
    const Points& p = points[static_cast<std::size_t>(channel)];
    const QString unit = QString::fromUtf8(ChannelTable[channel].unit);
    // A coefficient is stored only when CoefL/CoefH can compute it. Its edit box is refreshed only
    // if its channel is on the shown tab, since fills from readings change several channels at
    // once.
    const auto show = [&](int k, std::optional<float> coef, int edit, bool save) {
        if (!coef)
            return;
        fields.SetByUser(CoefField(channel, k), *coef);
        if (channel == Channel())
            SetDlgItemText(edit, dialogs::FormatNumber("%.3e ", *coef) + unit);
        if (save)
            EnableSave();
    };
    // sides is a bit mask: Low, High or Both.
    if (sides & Low)
        show(0, CoefL(p), CoefLEdit, enableSave);
    if (sides & High)
        show(1, CoefH(p), CoefHEdit, true);
}

void CTempCalDlg::OnPointEdit(int id)
{
    const int c = Channel();
    Points& p = points[static_cast<std::size_t>(c)];
    const float value = static_cast<float>(dialogs::EditNumber(GetDlgItemText(id)));
    switch (id) {
    case TempLow:
        p.tl = value;
        Recompute(c, Low, true);
        break;
    case ValueLow:
        p.vl = value;
        Recompute(c, Low, true);
        break;
    case TempHigh:
        p.th = value;
        Recompute(c, High, true);
        break;
    case ValueHigh:
        p.vh = value;
        Recompute(c, High, true);
        break;
    case TempRoom:
        p.tr = value;
        // A positive room temperature enables "Set Temp Ofst", because the offsets are computed
        // against it.
        if (value > 0)
            GetDlgItem(OffsetButton)->setEnabled(true);
        Recompute(c, Both, false);
        break;
    case ValueRoom:
        p.vr = value;
        Recompute(c, Both, false);
        break;
    }
}

// Sets all 22 coefficients (CoefL and CoefH of 11 channels) to 0 in memory; nothing is written
// until Save or OK.
void CTempCalDlg::InitCoefficients()
{
    for (int i = 0; i < 2 * Channels; ++i)
        fields.SetByUser(i, 0);
    EnableSave();
}

void CTempCalDlg::SaveChanged()
{
    // WriteDirty with OnAbort::Stop may stop partway, and the dirty flags from before the write
    // are put back afterwards.
    std::vector<bool> flagged;
    for (int i = 0; i < fields.size(); ++i)
        flagged.push_back(fields[i].dirty);
    fields.WriteDirty(modem, {}, dialogs::FramFields::OnAbort::Stop);
    // The flags stay: a later "Save" writes the same values again.
    for (int i = 0; i < fields.size(); ++i)
        fields[i].dirty = flagged[static_cast<std::size_t>(i)];
    GetDlgItem(SaveButton)->setEnabled(false);
    // After writing, the pneumatics and IMU modes are both set to 0.
    modem.SetPneumaticsMode(0);
    modem.SetImuMode(0);
}

void CTempCalDlg::FillFromReadings(bool imu)
{
    std::array<float, 6> sums{};
    float temperatureSum = 0;
    // Each IMU sample pairs one data read with one temperature read. An Aborted answer drops the
    // whole fill and changes no point.
    for (int sample = 0; sample < Samples; ++sample) {
        if (imu) {
            std::array<float, 6> values{};
            std::array<float, 7> temperatures{};
            if (modem.ReadImuData(values) == ModemData::Aborted
                || modem.ReadTemperatureData(temperatures) == ModemData::Aborted)
                return;
            for (std::size_t i = 0; i < 6; ++i)
                sums[i] += values[i];
            // For IMU channels the temperature is entry 4 of the temperature data; for pneumatic
            // channels it is the third pneumatic value.
            temperatureSum += temperatures[4];
        } else {
            std::array<float, 3> values{};
            if (modem.ReadPneumaticValues(values) == ModemData::Aborted)
                return;
            sums[0] += values[0];
            sums[1] += values[1];
            temperatureSum += values[2];
        }
    }
    // The scale is 1/64, which turns sums over Samples = 64 into means; for example, a sum of 80
    // becomes 1.25.
    const float scale = 0.015625f;
    const float temperature = temperatureSum * scale;
    const int first = imu ? 2 : 0;
    const int count = imu ? 6 : 2;
    // The checked radio button decides which point receives the means; the low point is used if
    // none is checked.
    int point = LowPoint;
    for (int id = 1262; id <= 1264; ++id)
        if (Item<QRadioButton>(id)->isChecked())
            point = id - 1262;
    // Every channel of the group gets the same mean temperature. Each is recomputed on both sides,
    // so a new room point refreshes both slopes.
    for (int k = 0; k < count; ++k) {
        Points& p = points[static_cast<std::size_t>(first + k)];
        const float mean = sums[static_cast<std::size_t>(k)] * scale;
        (point == LowPoint ? p.vl : point == RoomPoint ? p.vr : p.vh) = mean;
        (point == LowPoint ? p.tl : point == RoomPoint ? p.tr : p.th) = temperature;
        Recompute(first + k, Both, true);
    }
    // Redraws the shown tab, whose values may have just changed.
    ShowChannel();
}

void CTempCalDlg::SetThermometerOffsets()
{
    std::array<float, Thermometers> sums{};
    for (int sample = 0; sample < ThermometerSamples; ++sample) {
        std::array<float, Thermometers> values{};
        // Any nonzero status, not only Aborted, stops here without changing any offset.
        if (modem.ReadThermometers(values) != 0)
            return;
        for (std::size_t k = 0; k < values.size(); ++k)
            sums[k] += values[k];
    }
    // Offsets are taken against the room temperature of the channel on the current tab.
    const float room = points[static_cast<std::size_t>(Channel())].tr;
    for (int k = 0; k < Thermometers; ++k) {
        const float mean = sums[static_cast<std::size_t>(k)] / ThermometerSamples;
        // A mean of exactly 0, or one outside −40..80 °C, is skipped. For example, a reading
        // averaging 27.4 with a room temperature of 25 stores an offset of 2.4.
        if (mean != 0 && mean > -40 && mean < 80)
            fields.SetByUser(OffsetField(ReadingToOffset[k]), mean - room);
    }
    EnableSave();
    ShowChannel();
}
