/*
 * Edits the autopilot's PID settings held in FRAM through ModemData. The settings live in a table
 * of 83 FramFields (six for each of the twelve PIDs, then the PWM limits, the RC tuning values and
 * the voltage drop), a four-byte mode block, and a cache of setpoints derived from the SP gains.
 * ReadAll fills the table in batches, then puts the values on screen with the showing flag set, so
 * slider signals are not taken as edits. The six tabs each show two PIDs, chosen through TabPids.
 * User edits go through SetByUser; SaveChanged writes only the changed fields and the mode block,
 * then sends the apply command, and ExportText turns the same state into a text report.
 */
#include "dialogs/PIDDlg.h"

#include "core/AtomicFileWriter.h"
#include "core/CLocale.h"
#include "dialogs/DialogSupport.h"
#include "dialogs/DialogText.h"
#include "dialogs/DialogWidgets.h"
#include "link/Commands.h"
#include "link/ModemData.h"
#include "link/Protocol.h"
#include "platform/ui/UiServices.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QVBoxLayout>

#include <span>
#include <system_error>

namespace {

using dialogs::FramField;

// Indices into fields for the values after the 72 PID entries (twelve PIDs times six), so IdlePwm
// is 72 and VoltageDrop is 82. The constructor must Add the fields in exactly this order.
enum Field {
    IdlePwm = 72,
    MinPwm,
    HoverPwm,
    MaxPwm,
    Ch6Min,
    Ch6Max,
    Ch6Variable,
    Ch7Min,
    Ch7Max,
    Ch7Variable,
    VoltageDrop
};

// The PID whose setpoint carries an offset: its setpoint is gain × 100 − 5 instead of gain × 100.
constexpr int AltitudePid = 7;
// Slider range for the derivative-filter byte. A position divided by FilterTicksPerSecond gives
// the time shown, so 200 shows 1.143 s and 35 shows 0.200 s.
constexpr int FilterMax = 200;
constexpr double FilterTicksPerSecond = 175.0;
// Largest value a PWM word can hold; DoDataExchange checks against it.
constexpr int PwmMax = 65535;

// Per tab: the inner (left group) and outer (right group) PID and the mode byte it shows.
constexpr int TabPids[6][2] = {{0, 4}, {1, 5}, {2, 6}, {3, 7}, {8, 10}, {9, 11}};
// Tabs 4 and 5 (PosX, PosY) reuse mode bytes 0 and 1, so a mode picked there changes the roll or
// pitch byte.
constexpr int TabMode[6] = {0, 1, 2, 3, 0, 1};

// Edits of the left and right groups: Kp, Ti, Td, Il, setpoint.
constexpr int PidEdits[2][4] = {{1198, 1199, 1200, 1202}, {1201, 1205, 1204, 1206}};
constexpr int SetpointEdits[2] = {1207, 1208};
constexpr int SetpointLabels[2] = {1257, 1258};
constexpr int GainLabels[2] = {1267, 1268};
constexpr int SliderIds[2] = {1270, 1269};
constexpr int SliderLabels[2] = {1272, 1271};
constexpr int ModeIds[6] = {1354, 1255, 1236, 1237, 1256, 1355};
// Print formats in parameter order k = 0..3: four decimals for Kp, Ti and Td, and one for the
// integrator limit.
constexpr const char* PidFormats[4] = {"%.4f", "%.4f", "%.4f", "%.1f"};

// Setpoint unit for each loop, indexed by PID number. It is used as UTF-8 on screen and converted
// for the export.
const char* const Units[CPIDDlg::Pids] = {"°/s", "°/s", "°/s", "m/s", "°", "°", "°/s", "m", "m/s", "m/s", "m/s", "m/s"};
const char* const ModeNames[6] = {"Reg OFF", "Manual", "Acro", "Stable", "GPS speed", "GPS position"};
const char* const ExportModeNames[6] = {"Off", "Manual", "Acrobatic", "Stable", "GPS speed", "GPS position"};

// Builds the 50 combo entries. Index 0 is "Nothing", then come four parameters for each of the ten
// loops (entry 1 + 4·loop + parameter), then the derivative filters of the first eight loops at
// 41–48, and "Hover PPM" at 49. The selected index is what gets stored as the channel byte.
QStringList TuningVariables()
{
    QStringList names{"Nothing"};
    const char* pids[] = {"Roll rate PID", "Roll angle PID", "Pitch rate PID", "Pitch angle PID", "Yaw rate PID",
        "Yaw angle PID", "Climb rate PID", "Altitude PID", "GPS speed PID", "GPS position PID"};
    const char* parameters[] = {"Proportional gain", "Integral time ", "Derivative time", "Integrator limit"};
    for (const char* pid : pids)
        for (const char* parameter : parameters)
            names << QString("%1: %2").arg(pid, parameter);
    for (int i = 0; i < 8; ++i)
        names << QString("%1: Derivative Filter").arg(pids[i]);
    names << "Hover PPM";
    return names;
}

// The unit as the export writes it: 8-bit, the degree sign as byte 0xB0.
std::string ExportUnit(const char* unit)
{
    return QString::fromUtf8(unit).toLatin1().toStdString();
}

// Example: 3 gives "Stable", 7 gives "Unknown(7)", and −1, which callers pass when the mode block
// was never read, gives "Unknown".
std::string ExportModeName(int mode)
{
    if (mode >= 0 && mode < 6)
        return ExportModeNames[mode];
    // A byte above 5 has no name; a mode never read has no number either.
    return mode < 0 ? std::string("Unknown") : clocale::Format("Unknown(%d)", mode);
}

// Builds a float field with its allowed range, default and print format. The type and read mode
// keep FramField's own settings, and no edit is bound.
FramField Ranged(std::uint16_t address, float minimum, float maximum, float defaultValue, const char* format)
{
    FramField field;
    field.address = address;
    field.minimum = minimum;
    field.maximum = maximum;
    field.defaultValue = defaultValue;
    field.format = format;
    return field;
}

// A 16-bit field read in the Boxed mode and bound to an edit id; it is used for the four PWM
// limits.
FramField Word(std::uint16_t address, int editId)
{
    FramField field;
    field.address = address;
    field.type = FramField::Type::Word;
    field.read = FramField::Read::Boxed;
    field.format = "%d";
    field.editId = editId;
    return field;
}

// A single raw byte with no edit of its own, used for the filter bytes and the two
// channel-variable selectors.
FramField Byte(std::uint16_t address)
{
    FramField field;
    field.address = address;
    field.type = FramField::Type::Byte;
    field.read = FramField::Read::Raw;
    field.format = "%d";
    return field;
}

} // namespace

CPIDDlg::CPIDDlg(ModemData& modem, Protocol& protocol, QWidget* parent)
    : platform::Dialog(parent)
    , modem(modem)
    , protocol(protocol)
    , telemetry(modem, dialogs::TelemetrySession::Policy::OnAtCloseOnly)
{
    // Adds the six fields of PID i so that PidField(i, k) = 6i + k finds them. Example for i = 7:
    // Kp, Ti, Td and Il sit at 880, 884, 888 and 892, the SP gain at 1020 and the filter byte at
    // 967, as field indices 42 to 47.
    for (int i = 0; i < Pids; ++i) {
        const auto base = static_cast<std::uint16_t>(768 + 16 * i);
        fields.Add(Ranged(base, 0, 1000, 1, "%.4f"));
        fields.Add(Ranged(base + 4, 0, 1000, 0, "%.4f"));
        fields.Add(Ranged(base + 8, 0, 1000, 0, "%.4f"));
        fields.Add(Ranged(base + 12, 0, 100, 23, "%.1f"));
        fields.Add(Ranged(static_cast<std::uint16_t>(992 + 4 * i), 0.0001f, 100, 1, "%.2f"));
        fields.Add(Byte(static_cast<std::uint16_t>(960 + i)));
    }
    // From here on the Add order must follow Field: 988 becomes IdlePwm (72), 984 MinPwm, 986
    // HoverPwm and 990 MaxPwm.
    fields.Add(Word(988, 1241));
    fields.Add(Word(984, 1359));
    fields.Add(Word(986, 1253));
    fields.Add(Word(990, 1248));
    fields.Add(Ranged(668, 0.001f, 100, 0.1f, "%.3f"));
    // Each editId is set right after its Add, while the newest field is the one its Field value
    // names.
    fields[Ch6Min].editId = 1250;
    fields.Add(Ranged(672, 0.001f, 100, 10, "%.3f"));
    fields[Ch6Max].editId = 1251;
    fields.Add(Byte(676));
    fields.Add(Ranged(680, 0.001f, 100, 0.1f, "%.3f"));
    fields[Ch7Min].editId = 1254;
    fields.Add(Ranged(684, 0.001f, 100, 10, "%.3f"));
    fields[Ch7Max].editId = 1259;
    fields.Add(Byte(688));
    fields.Add(Ranged(693, 0.01f, 100, 5.8f, "%.1f"));
    fields[VoltageDrop].editId = 1260;
    BuildControls();
}

void CPIDDlg::BuildControls()
{
    using namespace dialogs;
    setWindowTitle("PID settings");
    auto* layout = new QVBoxLayout(this);

    tabs = new QTabBar(this);
    SetId(tabs, 1197);
    for (const char* title : {"Roll", "Pith", "Yaw", "Alti", "PosX", "PosY"})
        tabs->addTab(title);
    layout->addWidget(tabs);

    auto* groups = new QHBoxLayout;
    const char* titles[2] = {"Rate controler - Acro mode", "Attitude controler - Stable mode"};
    const char* names[4] = {"Kp", "Ti [s]", "Td [s]", "Il [%]"};
    // The left box (side 0) shows a tab's inner PID and the right box its outer PID. ShowPidGroup
    // fills both for each tab; they are not bound to fields directly.
    for (int side = 0; side < 2; ++side) {
        auto* box = new QGroupBox(titles[side], this);
        auto* grid = new QGridLayout(box);
        for (int k = 0; k < 4; ++k) {
            grid->addWidget(new QLabel(names[k], box), k, 0);
            grid->addWidget(Edit(box, PidEdits[side][k]), k, 1);
        }
        grid->addWidget(Label(box, SetpointLabels[side]), 4, 0, 1, 2);
        grid->addWidget(Edit(box, SetpointEdits[side]), 5, 0);
        grid->addWidget(Label(box, GainLabels[side]), 5, 1);
        grid->addWidget(Label(box, SliderLabels[side]), 6, 0, 1, 2);
        sliders[static_cast<std::size_t>(side)] = SetId(new QSlider(Qt::Horizontal, box), SliderIds[side]);
        sliders[static_cast<std::size_t>(side)]->setRange(0, FilterMax);
        // Paint events of the slider reach eventFilter, which is how OnSliderDrawn gets called.
        sliders[static_cast<std::size_t>(side)]->installEventFilter(this);
        grid->addWidget(sliders[static_cast<std::size_t>(side)], 7, 0, 1, 2);
        groups->addWidget(box);
    }
    layout->addLayout(groups);

    auto* lower = new QHBoxLayout;
    auto* modeBox = new QGroupBox("Stabilization mode", this);
    auto* modeLayout = new QVBoxLayout(modeBox);
    modeButtons = new QButtonGroup(this);
    for (int mode = 0; mode < 6; ++mode) {
        auto* radio = SetId(new QRadioButton(ModeNames[mode], modeBox), ModeIds[mode]);
        // The button id equals the mode byte value, which ShowTab compares against.
        modeButtons->addButton(radio, mode);
        modeLayout->addWidget(radio);
    }
    lower->addWidget(modeBox);

    auto* pwmBox = new QGroupBox("Motor PWM [us]", this);
    auto* pwm = new QGridLayout(pwmBox);
    const std::pair<const char*, int> pwmEdits[] = {{"Idle", 1241}, {"Min", 1359}, {"Hover", 1253}, {"Max", 1248}};
    for (int row = 0; row < 4; ++row) {
        pwm->addWidget(new QLabel(pwmEdits[row].first, pwmBox), row, 0);
        pwm->addWidget(Edit(pwmBox, pwmEdits[row].second, 6), row, 1);
    }
    lower->addWidget(pwmBox);

    auto* tuneBox = new QGroupBox("RC tuning", this);
    auto* tune = new QGridLayout(tuneBox);
    const QStringList variables = TuningVariables();
    const int comboIds[2] = {1249, 1252};
    const int rangeIds[2][2] = {{1250, 1251}, {1254, 1259}};
    // Rows 0–2 hold channel 6 and rows 3–5 channel 7; row 6 holds the voltage-drop edit.
    for (int channel = 0; channel < 2; ++channel) {
        const int row = 3 * channel;
        tune->addWidget(
            new QLabel(channel == 0 ? "Variable modified by channel 6" : "Variable modified by channel 7", tuneBox),
            row, 0, 1, 4);
        auto* combo = SetId(new QComboBox(tuneBox), comboIds[channel]);
        combo->addItems(variables);
        combo->setMaxVisibleItems(20);
        tune->addWidget(combo, row + 1, 0, 1, 4);
        tune->addWidget(new QLabel("Min", tuneBox), row + 2, 0);
        tune->addWidget(Edit(tuneBox, rangeIds[channel][0]), row + 2, 1);
        tune->addWidget(new QLabel("Max", tuneBox), row + 2, 2);
        tune->addWidget(Edit(tuneBox, rangeIds[channel][1]), row + 2, 3);
    }
    tune->addWidget(new QLabel("Voltage drop compensation  [us/V]", tuneBox), 6, 0, 1, 3);
    tune->addWidget(Edit(tuneBox, 1260), 6, 3);
    lower->addWidget(tuneBox, 1);
    layout->addLayout(lower);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button(this, 1333, "Export config"));
    buttons->addStretch();
    buttons->addWidget(Button(this, 1240, "Refresh"));
    buttons->addWidget(Button(this, 1203, "Save"));
    buttons->addWidget(Button(this, IdOk, "Save and exit"));
    buttons->addWidget(Button(this, IdCancel, "Cancel"));
    layout->addLayout(buttons);

    // Handlers: user actions only.
    for (int side = 0; side < 2; ++side) {
        for (int k = 0; k < 4; ++k)
            OnEditChange(PidEdits[side][k], [this, side, k] { OnPidEdit(side, k, PidEdits[side][k]); });
        OnEditChange(SetpointEdits[side], [this, side] { OnSetpointEdit(side); });
        // setValue from ShowPidGroup also fires valueChanged; the showing flag stops that from
        // counting as a user move.
        connect(sliders[static_cast<std::size_t>(side)], &QSlider::valueChanged, this, [this, side] {
            if (!showing)
                OnSliderMoved(side);
        });
    }
    for (int mode = 0; mode < 6; ++mode)
        OnClicked(ModeIds[mode], [this, mode] { OnModeClicked(mode); });
    // PWM edits accept whole numbers only; the 0–65535 check is left to DoDataExchange at save
    // time.
    for (int field = IdlePwm; field <= MaxPwm; ++field)
        OnEditChange(fields[field].editId,
            [this, field] { fields.SetByUser(field, dialogs::EditWholeNumber(GetDlgItemText(fields[field].editId))); });
    // The tuning ranges and the voltage drop take decimals and are stored as typed.
    for (int field : std::array<int, 5>{Ch6Min, Ch6Max, Ch7Min, Ch7Max, VoltageDrop})
        OnEditChange(fields[field].editId,
            [this, field] { fields.SetByUser(field, dialogs::EditNumber(GetDlgItemText(fields[field].editId))); });
    OnSelChange(1249, [this] { OnChannelCombo(0); });
    OnSelChange(1252, [this] { OnChannelCombo(1); });
    connect(tabs, &QTabBar::currentChanged, this, [this] { OnTabChange(); });
    OnClicked(1240, [this] { ReadAll(); });
    OnClicked(1203, [this] { SaveChanged(); });
    OnClicked(1333, [this] { ExportConfig(); });
}

bool CPIDDlg::OnInitDialog()
{
    // Reading happens here rather than in the constructor, after the base initialisation and once
    // the telemetry session is open.
    Dialog::OnInitDialog();
    telemetry.Open();
    ReadAll();
    return true;
}

void CPIDDlg::OnOK()
{
    // SaveChanged returns false only when the PWM check fails, which keeps the dialog open. Write
    // failures still close it, after the warning.
    if (SaveChanged())
        Dialog::OnOK();
}

void CPIDDlg::OnDestroy()
{
    Dialog::OnDestroy();
    status = telemetry.Close();
}

void CPIDDlg::DoDataExchange(platform::DataExchange& dx)
{
    // A PWM limit is one word in the FRAM: what was typed must fit it, or nothing is saved.
    for (int field = IdlePwm; field <= MaxPwm; ++field)
        DDV_MinMaxInt(dx, fields[field].editId, fields[field].value, 0, PwmMax);
}

// The event always goes on to the base filter, so the slider still paints after OnSliderDrawn has
// recorded its position.
bool CPIDDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        for (int side = 0; side < 2; ++side)
            if (watched == sliders[static_cast<std::size_t>(side)])
                OnSliderDrawn(side);
    return Dialog::eventFilter(watched, event);
}

int CPIDDlg::TabPid(int side) const
{
    return TabPids[tabs->currentIndex()][side];
}

int CPIDDlg::TabModeIndex() const
{
    return TabMode[tabs->currentIndex()];
}

// Setpoints are a display cache derived from each PID's SP gain, not fields of their own.
float CPIDDlg::Setpoint(int pid) const
{
    return setpoints[static_cast<std::size_t>(pid)];
}

// Reads in batches: the PWM words and voltage drop, then each PID's six fields, the mode block,
// and the tuning-channel fields. It returns as soon as a field batch reports Aborted, leaving the
// screen as it was.
void CPIDDlg::ReadAll()
{
    const int wordOrder[] = {IdlePwm, MinPwm, HoverPwm, MaxPwm, VoltageDrop};
    if (fields.Read(modem, wordOrder) == ModemData::Aborted)
        return;
    for (int i = 0; i < Pids; ++i) {
        const int order[]
            = {PidField(i, 0), PidField(i, 1), PidField(i, 2), PidField(i, 3), PidField(i, 4), PidField(i, 5)};
        if (fields.Read(modem, order) == ModemData::Aborted)
            return;
        const float gain = static_cast<float>(fields[PidField(i, 4)].value);
        // Example: a gain of 1.5 gives a setpoint of 150, or 145 for the altitude PID.
        // OnSetpointEdit applies the inverse.
        setpoints[static_cast<std::size_t>(i)] = i == AltitudePid ? gain * 100.0f - 5.0f : gain * 100.0f;
    }
    status = modes.Read(modem, dialogs::FramBlock::OnReadFailure::Silent);
    // The mode block is now the autopilot's copy again, so any pending mode change is dropped.
    modesDirty = false;
    const int tail[] = {Ch6Variable, Ch7Variable, Ch6Min, Ch6Max, Ch7Min, Ch7Max};
    const LinkStatus result = fields.Read(modem, tail);
    // ClearDirty runs before the abort check, so even a tail batch cut short leaves no field
    // marked as changed. The earlier returns never reach it.
    fields.ClearDirty();
    if (result == ModemData::Aborted)
        return;

    showing = true;
    // Only fields with an edit id (PWM limits, tuning ranges, voltage drop) are written here; the
    // PID values reach the screen through ShowTab.
    for (int field = IdlePwm; field <= VoltageDrop; ++field)
        if (fields[field].editId)
            SetDlgItemText(fields[field].editId, fields[field].Text());
    const std::pair<int, int> combos[] = {{1249, Ch6Variable}, {1252, Ch7Variable}};
    for (const auto& [id, field] : combos) {
        auto* combo = Item<QComboBox>(id);
        const int index = static_cast<int>(fields[field].value);
        // A failed read, or a byte past the 50 entries, shows no selection: a value of 60 gives
        // index −1.
        combo->setCurrentIndex(fields[field].readOk && index < combo->count() ? index : -1);
    }
    for (int id : {1250, 1251, 1254, 1259})
        GetDlgItem(id)->setEnabled(true);
    showing = false;
    ShowTab();
}

void CPIDDlg::ShowPidGroup(int side)
{
    const int pid = TabPid(side);
    for (int k = 0; k < 4; ++k)
        SetDlgItemText(PidEdits[side][k], dialogs::FormatNumber(PidFormats[k], fields[PidField(pid, k)].value));
    SetDlgItemText(SetpointEdits[side], dialogs::FormatNumber("%.2f", Setpoint(pid)));
    SetDlgItemText(SetpointLabels[side], QString("Setpoint at full stick in [%1]").arg(QString::fromUtf8(Units[pid])));
    SetDlgItemText(GainLabels[side], dialogs::FormatNumber("SP gain=%.2f", fields[PidField(pid, 4)].value));
    const int filter = static_cast<int>(fields[PidField(pid, 5)].value);
    sliders[static_cast<std::size_t>(side)]->setValue(filter);
    // Example: filter byte 35 shows as 0.200 s.
    SetDlgItemText(
        SliderLabels[side], dialogs::FormatNumber("Derivative filter time = %.3f s", filter / FilterTicksPerSecond));
}

void CPIDDlg::ShowTab()
{
    showing = true;
    ShowPidGroup(0);
    ShowPidGroup(1);
    // The value is −1 when the mode block was neither read nor changed, so no radio button
    // matches.
    const int mode = modes.ReadOk() || modesDirty ? modes.Byte(TabModeIndex()) : -1;
    // A mode byte no button stands for (or one never read) checks none.
    modeButtons->setExclusive(false);
    for (QAbstractButton* button : modeButtons->buttons())
        button->setChecked(modeButtons->id(button) == mode);
    modeButtons->setExclusive(true);
    showing = false;
}

void CPIDDlg::EnableGroup(int side, bool enable)
{
    for (int k = 0; k < 4; ++k)
        GetDlgItem(PidEdits[side][k])->setEnabled(enable);
    GetDlgItem(SetpointEdits[side])->setEnabled(enable);
    sliders[static_cast<std::size_t>(side)]->setEnabled(enable);
}

// Group enabling follows the tab's mode byte. On the four axis tabs the rate group needs 2 or more
// and the angle group 3 or more; on the position tabs the speed group needs 4 or more and the
// position group 5. Example: Roll in Acro (2) enables the left group only. ReadAll does not change
// enabling; only this method and OnModeClicked do.
void CPIDDlg::OnTabChange()
{
    ShowTab();
    // Reads the byte whether or not the block was ever read.
    const int mode = modes.Byte(TabModeIndex());
    const bool position = tabs->currentIndex() >= 4;
    EnableGroup(0, position ? mode > 3 : mode > 1);
    EnableGroup(1, position ? mode > 4 : mode > 2);
}

// k (0–3) indexes both the edit and the parameter of the current tab's PID.
void CPIDDlg::OnPidEdit(int side, int k, int editId)
{
    fields.SetByUser(PidField(TabPid(side), k), dialogs::EditNumber(GetDlgItemText(editId)));
}

void CPIDDlg::OnSetpointEdit(int side)
{
    const int pid = TabPid(side);
    const float setpoint = static_cast<float>(dialogs::EditNumber(GetDlgItemText(SetpointEdits[side])));
    setpoints[static_cast<std::size_t>(pid)] = setpoint;
    // Example: typing 250 gives a gain of 2.5, and 95 on the altitude PID gives (95 + 5) / 100 =
    // 1. Only the gain label is refreshed; the edit keeps the typed text.
    const float gain = pid == AltitudePid ? (setpoint + 5.0f) / 100.0f : setpoint / 100.0f;
    fields.SetByUser(PidField(pid, 4), gain);
    SetDlgItemText(GainLabels[side], dialogs::FormatNumber("SP gain=%.2f", gain));
}

void CPIDDlg::OnSliderMoved(int side)
{
    // Runs only for user moves, because of the showing guard in BuildControls; the position is the
    // filter byte in ticks.
    const int pid = TabPid(side);
    const int position = sliders[static_cast<std::size_t>(side)]->value();
    fields.SetByUser(PidField(pid, 5), position);
    SetDlgItemText(
        SliderLabels[side], dialogs::FormatNumber("Derivative filter time = %.3f s", position / FilterTicksPerSecond));
}

// Save writes the filter times the sliders show: every drawing of a slider sets its loop's
// filter byte to the drawn position. A byte whose read failed stays unwritten until the user
// moves its slider: its slider shows no value of the autopilot's.
void CPIDDlg::OnSliderDrawn(int side)
{
    // Only readOk is checked: a slider whose field was never read keeps its drawn position out of
    // Save.
    const int field = PidField(TabPid(side), 5);
    if (!fields[field].readOk)
        return;
    const int position = sliders[static_cast<std::size_t>(side)]->value();
    fields.SetByUser(field, position);
    SetDlgItemText(
        SliderLabels[side], dialogs::FormatNumber("Derivative filter time = %.3f s", position / FilterTicksPerSecond));
}

void CPIDDlg::OnModeClicked(int mode)
{
    // The byte set is the current tab's, so on PosX this changes the roll byte.
    modes.SetByte(TabModeIndex(), static_cast<std::uint8_t>(mode));
    modesDirty = true;
    // Here the thresholds are fixed at 2 and 3 on every tab.
    EnableGroup(0, mode >= 2);
    EnableGroup(1, mode >= 3);
}

void CPIDDlg::OnChannelCombo(int channel)
{
    const int field = channel == 0 ? Ch6Variable : Ch7Variable;
    // Stores the selected combo index as the channel's variable byte, then enables that channel's
    // Min and Max edits.
    fields.SetByUser(field, Item<QComboBox>(channel == 0 ? 1249 : 1252)->currentIndex());
    for (int id : channel == 0 ? std::array{1250, 1251} : std::array{1254, 1259})
        GetDlgItem(id)->setEnabled(true);
}

bool CPIDDlg::SaveChanged()
{
    // UpdateData runs DoDataExchange; a PWM value outside 0–65535 stops the save before any write.
    if (!UpdateData(true))
        return false;
    int written = 0;
    int failed = 0;
    const auto count = [&](const dialogs::FramFields::WriteReport& report) {
        written += report.written;
        failed += report.failed;
    };
    using OnAbort = dialogs::FramFields::OnAbort;
    for (int i = 0; i < Pids; ++i) {
        // For each PID the filter byte is written before the SP gain. Each batch's written and
        // failed counts are summed by count.
        const int order[]
            = {PidField(i, 0), PidField(i, 1), PidField(i, 2), PidField(i, 3), PidField(i, 5), PidField(i, 4)};
        count(fields.WriteDirty(modem, order, OnAbort::Continue));
    }
    if (modesDirty) {
        const int roll = modes.Byte(0);
        const int pitch = modes.Byte(1);
        // The position and speed loops steer roll and pitch together.
        if (roll > 4 || pitch > 4) {
            modes.SetByte(0, 5);
            modes.SetByte(1, 5);
        } else if (roll > 3 || pitch > 3) {
            modes.SetByte(0, 4);
            modes.SetByte(1, 4);
        }
        // Without a good read of all four bytes the others would be stored as zeros.
        if (modes.ReadOk()) {
            status = modes.Write(modem);
            // The attempt counts as written even if it fails, so the apply command is still sent.
            ++written;
            if (status != 0)
                ++failed;
            else
                modesDirty = false;
        } else {
            // The mode change stays pending and counts as one failure.
            ++failed;
        }
    }
    const int tail[]
        = {IdlePwm, HoverPwm, MinPwm, MaxPwm, Ch6Min, Ch6Max, Ch6Variable, Ch7Min, Ch7Max, Ch7Variable, VoltageDrop};
    count(fields.WriteDirty(modem, tail, OnAbort::Continue));

    // Any attempted write, failed or not, triggers the ApplyMixerOrPid command with no payload,
    // and its status becomes the modem's last status.
    if (written > 0) {
        status = protocol.Transceive(
            command::ApplyMixerOrPid, nullptr, 0, std::span(modem.replyBuffer), modem.replyLength, 150);
        modem.lastStatus = status;
        platform::uiServices().beep(platform::BoxIcon::Information);
    }
    // The warning gives the number of values not saved. The method still returns true, so OK
    // closes the dialog.
    if (failed > 0)
        platform::uiServices().messageBox(clocale::Format("Nie zapisano do FRAM %d wartości.", failed), "Błąd!",
            platform::BoxButtons::Ok, platform::BoxIcon::Warning);
    return true;
}

// Builds the report from the values in memory, unsaved edits included. The header lines pair the
// four PWM limits with the mode names of bytes 0–3. Then each tab gets a block listing its inner
// PID on the left and its outer PID on the right, with Df in seconds (byte / 175) and SP taken
// from the setpoint cache.
std::string CPIDDlg::ExportText(const std::string& modelName, const std::string& buildDate) const
{
    const std::string dashes35(35, '-');
    const std::string dashes69(69, '-');
    const auto value = [this](int pid, int k) { return fields[PidField(pid, k)].value; };
    const auto modeName
        = [this](int axis) { return ExportModeName(modes.ReadOk() || modesDirty ? modes.Byte(axis) : -1); };
    std::string text = clocale::Format("Quelbrand PID settings: %s\t@ %s\n", modelName.c_str(), buildDate.c_str());
    text += dashes35 + "\n";
    text += clocale::Format(
        "IdlePWM  = %d us\t\t\t\t Roll PID mode = %s\n", int(fields[IdlePwm].value), modeName(0).c_str());
    text += clocale::Format(
        "MinPWM   = %d us\t\t\t\t Pith PID mode = %s\n", int(fields[MinPwm].value), modeName(1).c_str());
    text += clocale::Format(
        "HoverPWM = %d us\t\t\t\t Yaw  PID mode = %s\n", int(fields[HoverPwm].value), modeName(2).c_str());
    text += clocale::Format(
        "MaxPWM   = %d us\t\t\t\t Alti PID mode = %s\n", int(fields[MaxPwm].value), modeName(3).c_str());
    text += dashes69 + "\n";
    const char* titles[6] = {"Roll rate PID\t\t\t\t\t Roll angle PID\n", "Pith rate PID\t\t\t\t\t Pith angle PID\n",
        "Yaw rate PID \t\t\t\t\t Yaw angle PID\n", "Alti rate PID\t\t\t\t\t Alti PID\n",
        "GPS speed X PID\t\t\t\t\t GPS position X PID\n", "GPS speed Y PID\t\t\t\t\t GPS position Y PID\n"};
    for (int block = 0; block < 6; ++block) {
        const int i = TabPids[block][0];
        const int j = TabPids[block][1];
        text += titles[block];
        text += clocale::Format("kp = %.4f\t\t\t\t\t kp = %.4f\n", value(i, 0), value(j, 0));
        text += clocale::Format("Ti = %.4f s\t\t\t\t\t Ti = %.4f s\n", value(i, 1), value(j, 1));
        text += clocale::Format("Td = %.4f s\t\t\t\t\t Td = %.4f s\n", value(i, 2), value(j, 2));
        text += clocale::Format("Df = %.4f s\t\t\t\t\t Df = %.4f s\n", value(i, 5) / FilterTicksPerSecond,
            value(j, 5) / FilterTicksPerSecond);
        text += clocale::Format("Il = %.1f %%\t\t\t\t\t Il = %.1f %%\n", value(i, 3), value(j, 3));
        // The left setpoint prints with one decimal and the right with three.
        text += clocale::Format("SP = %.1f %s\t\t\t\t\t SP = %.3f %s\n", double(Setpoint(i)),
            ExportUnit(Units[i]).c_str(), double(Setpoint(j)), ExportUnit(Units[j]).c_str());
        text += dashes69 + "\n";
    }
    return text;
}

void CPIDDlg::ExportConfig()
{
    platform::FileDialogOptions options;
    options.title = "Export config";
    options.filter = "Configuration (*.txt);;Configuration (*.txt)";
    options.initialPath = "Config_PID.txt";
    const auto path = platform::uiServices().saveFileName(options);
    // Nothing happens when the save dialog is cancelled.
    if (!path)
        return;
    try {
        // Created before the model name is asked for: a file that cannot be made sends nothing.
        AtomicFileWriter file(*path);
        std::string modelName;
        // A failed model-name read leaves the name empty in the header instead of stopping the
        // export.
        if (modem.ReadModelName(modelName) != 0)
            modelName.clear();
        // __DATE__ is this file's compile date, used as the build date.
        file.Write(ExportText(modelName, __DATE__));
        // Commit runs only after Write returns. A system_error from the constructor, Write or
        // Commit ends in the error box, which shows the path and the system's message.
        file.Commit();
    } catch (const std::system_error& e) {
        platform::uiServices().messageBox("Nie można zapisać pliku " + *path + ":\n" + e.code().message(), "Błąd!",
                                          platform::BoxButtons::Ok, platform::BoxIcon::Error);
    }
}
