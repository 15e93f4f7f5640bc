/*
 * Runs a six-face inertial calibration. Each face button averages Samples readings of six sensors
 * into the means table. Once a face and its opposite are both measured, ComputeAxis derives that
 * axis's accelerometer offset and gain and its gyroscope gain, while the Z+ face alone supplies
 * the gyroscope offsets. Every FRAM read or write through ReadFloatChecked or WriteFloatOrWarn
 * advances the shared progress bar, so callers first call StartProgress with the step count. The
 * IMU mode is set to 1 while measuring, to 0 after saves and on OK, and to 2 on destroy.
 */
#include "dialogs/IMUDlg.h"

#include "core/CLocale.h"
#include "dialogs/DialogText.h"
#include "dialogs/DialogWidgets.h"
#include "link/ModemData.h"
#include "link/PayloadEncoding.h"
#include "platform/ui/UiServices.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Indexed in Face enum order, so FaceButtons[face] and FaceNames[face] name the same face, whose
// means go to column face + 1 of the stats table.
constexpr int FaceButtons[6] = {1131, 1132, 1133, 1134, 1135, 1136};
constexpr const char* FaceNames[6] = {"Z+", "Z-", "Y+", "Y-", "X+", "X-"};
// One edit per gyroscope axis P, Q, R, in the same 0..2 axis order as the gain arrays and the
// results rows 3..5.
constexpr int GainEdits[3] = {1233, 1234, 1235};
// Only bit 0 of this byte is changed by the dialog; the other bits are written back as last read.
constexpr std::uint16_t FlagAddress = 689;
// GyroGain accepts only a rate strictly between these bounds, so 60 and 300 themselves give a gain
// of 1.
constexpr float MinRate = 60;
constexpr float MaxRate = 300;

// Column 0 of the results table holds the sensor name, so the value columns start at 1.
enum ResultColumn { OffsetNow = 1, OffsetComputed, GainNow, GainComputed };

void Warn(const std::string& text, const char* caption)
{
    platform::uiServices().messageBox(text, caption, platform::BoxButtons::Ok, platform::BoxIcon::Warning);
}

// Three decimals for every table cell except gyroscope gains, which ComputeAxis formats with four.
QString Three(float value)
{
    return dialogs::FormatNumber("%.3f", value);
}

} // namespace

// Offset is the midpoint of the two face means and gain maps their half-span to 1, e.g. plus 0.6,
// minus -0.4 gives offset 0.1 and gain 2 / 1.0 = 2.0; equal means give gain 1 instead of dividing
// by zero.
std::pair<float, float> CIMUDlg::AccelCalibration(float plus, float minus)
{
    const float gain = plus == minus ? 1.0f : 2.0f / (plus - minus);
    return {(plus + minus) * 0.5f, gain};
}

// Rate divided by half the spread of the two means, e.g. rate 90, plus 50, minus -40 gives 90 / 45
// = 2.0; a rate of 0 (the edit's starting value), any rate outside the open range, or equal means
// give 1.
float CIMUDlg::GyroGain(float plus, float minus, float rate)
{
    if (rate > MinRate && rate < MaxRate && plus != minus)
        return rate / ((plus - minus) * 0.5f);
    return 1.0f;
}

// Only the widgets are built here; no modem traffic happens before OnInitDialog.
CIMUDlg::CIMUDlg(ModemData& modem, Protocol&, QWidget* parent)
    : platform::Dialog(parent)
    , modem(modem)
    , telemetry(modem, dialogs::TelemetrySession::Policy::OffAtOpenOnAtClose)
{
    BuildControls();
}

void CIMUDlg::BuildControls()
{
    using namespace dialogs;
    setWindowTitle("Kalibracja jednostki inercyjnej");
    const QStringList sensors{"Przysp. X", "Przysp. Y", "Przysp. Z", "Żyrosk. P", "Żyrosk. Q", "Żyrosk. R"};
    auto* layout = new QVBoxLayout(this);
    stats = ReportList(this, 1137,
        {{"Parametr", 80}, {"Śred.Z+", 60}, {"Śred.Z-", 60}, {"Śred.Y+", 60}, {"Śred.Y-", 60}, {"Śred.X+", 60},
            {"Śred.X-", 60}},
        sensors);
    layout->addWidget(stats);

    auto* faces = new QGroupBox("Pomiar na ściankach", this);
    auto* faceLayout = new QHBoxLayout(faces);
    for (int face = 0; face < 6; ++face)
        faceLayout->addWidget(Button(faces, FaceButtons[face], FaceNames[face]));
    layout->addWidget(faces);

    results = ReportList(this, 1140,
        {{"Parametr", 80}, {"Offset bież", 65}, {"Offset obl", 60}, {"Gain bież", 65}, {"Gain obl", 60}}, sensors);
    layout->addWidget(results);

    auto* middle = new QHBoxLayout;
    auto* gyro = new QGroupBox("Żyroskopy", this);
    auto* grid = new QGridLayout(gyro);
    grid->addWidget(new QLabel("Prędkość kątowa kalibracji [°/s]", gyro), 0, 0, 1, 2);
    grid->addWidget(Edit(gyro, 1142), 0, 2);
    const char* axes[3] = {"Wzmocnienie P", "Wzmocnienie Q", "Wzmocnienie R"};
    for (int axis = 0; axis < 3; ++axis) {
        grid->addWidget(new QLabel(axes[axis], gyro), 1, axis);
        grid->addWidget(Edit(gyro, GainEdits[axis]), 2, axis);
    }
    auto* check = SetId(new QCheckBox("Automatycznie kalibruj offset żyroskopu", gyro), 1341);
    grid->addWidget(check, 3, 0, 1, 3);
    middle->addWidget(gyro);

    auto* actions = new QGridLayout;
    actions->addWidget(Button(this, 1139, "Zapisz offset i wzmocn. akcelerometrów"), 0, 0);
    actions->addWidget(Button(this, 1230, "Zapisz offset żyro"), 1, 0);
    actions->addWidget(Button(this, 1143, "Zapisz wzmocn. żyroskopów"), 2, 0);
    actions->addWidget(Button(this, 1231, "Inicjuj akcelerometry"), 0, 1);
    actions->addWidget(Button(this, 1232, "Inicjuj żyroskopy"), 1, 1);
    actions->addWidget(Button(this, 1125, "Czytaj konfigurację"), 2, 1);
    middle->addLayout(actions);
    layout->addLayout(middle);

    progress = Progress(this, 1126, 0, 100);
    layout->addWidget(progress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button(this, IdOk, "OK"));
    layout->addLayout(buttons);

    // These two save buttons stay disabled until MeasureFace has data for them: 1230 after Z+,
    // 1139 after any opposite pair.
    GetDlgItem(1139)->setEnabled(false);
    GetDlgItem(1230)->setEnabled(false);
    // A rate of "0" makes GyroGain return 1 until a valid rate is entered and picked up by
    // ValidateInputs.
    SetDlgItemText(1142, "0");

    // The single-shot timer is restarted on every change, so validation runs once, 2 s after the
    // last edit.
    inputTimer = new QTimer(this);
    inputTimer->setSingleShot(true);
    inputTimer->setInterval(2000);
    connect(inputTimer, &QTimer::timeout, this, [this] { ValidateInputs(); });
    for (int id : {1142, GainEdits[0], GainEdits[1], GainEdits[2]})
        OnEditChange(id, [this] { inputTimer->start(); });
    for (int face = 0; face < 6; ++face)
        OnClicked(FaceButtons[face], [this, face] { MeasureFace(face); });
    OnClicked(1139, [this] { SaveAccelCalibration(); });
    OnClicked(1230, [this] { SaveGyroOffsets(); });
    OnClicked(1143, [this] { SaveGyroGains(); });
    OnClicked(1231, [this] { InitAccelerometers(); });
    OnClicked(1232, [this] { InitGyroscopes(); });
    OnClicked(1125, [this] { ReadConfig(); });
    OnClicked(1341, [this] { OnAutoOffsetClicked(); });
}

bool CIMUDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    // Clearing the measured flags makes a reopened dialog start without faces from an earlier
    // session.
    faceMeasured = {};
    // The stored calibration is read only when opening telemetry was not aborted.
    if (telemetry.Open() != ModemData::Aborted)
        ReadConfig();
    return true;
}

void CIMUDlg::OnOK()
{
    // IMU mode 0 is sent before the base class closes the dialog; OnDestroy still sends mode 2
    // afterwards.
    modem.SetImuMode(0);
    Dialog::OnOK();
}

void CIMUDlg::OnDestroy()
{
    // The timer is stopped first so ValidateInputs cannot fire while the dialog is being torn
    // down; telemetry is closed last, after mode 2 is sent.
    inputTimer->stop();
    modem.SetImuMode(2);
    Dialog::OnDestroy();
    telemetry.Close();
}

void CIMUDlg::StartProgress(int maximum)
{
    // Resets the counter that Step increments, so each operation's bar runs from 0 to its own step
    // count.
    progress->setRange(0, maximum);
    progressCounter = 0;
    dialogs::ShowProgress(progress, 0);
}

void CIMUDlg::Step()
{
    dialogs::ShowProgress(progress, ++progressCounter);
}

// Reads one 4-byte float; on a failed read target keeps its old value and a warning is shown, and
// a value outside the open range (low, high) is replaced by defaultValue. Step runs in both cases,
// so the bar advances even after a failure.
bool CIMUDlg::ReadFloatChecked(float& target, std::uint16_t address, float low, float high, float defaultValue)
{
    std::uint8_t bytes[4];
    const bool ok = modem.ReadFram(address, 4, bytes) == 0;
    if (!ok) {
        Warn(clocale::Format("Błąd odczytu z FRAM pod adresem: 0x%X", address), "Błąd!");
    } else {
        const float value = ReadFloat(bytes);
        // A NaN fails both comparisons and takes the default.
        target = low < value && value < high ? value : defaultValue;
    }
    Step();
    return ok;
}

// A failed write only warns; the caller goes on with the remaining addresses and the bar still
// advances.
void CIMUDlg::WriteFloatOrWarn(float value, std::uint16_t address)
{
    std::uint8_t bytes[4];
    WriteFloat(bytes, value);
    if (modem.WriteFram(address, 4, bytes) != 0)
        Warn(clocale::Format("Błąd zapisu do FRAM pod adresem: 0x%X", address), "Błąd!");
    Step();
}

// Reads Samples IMU records and averages only those with status 0, e.g. 97 good of 100 gives sum /
// 97. An Aborted read clears the bar and stores nothing.
void CIMUDlg::MeasureFace(int face)
{
    if (modem.SetImuMode(1) == ModemData::Aborted)
        return;
    StartProgress(Samples);
    // Sums and counts stay apart from the stored means until the face is accepted.
    std::array<float, 6> sums{};
    int good = 0;
    // Holds the status of the final sample only: if that one failed, the whole face is discarded
    // even when earlier samples were good.
    LinkStatus last = 0;
    for (int sample = 1; sample <= Samples; ++sample) {
        std::array<float, 6> values{};
        last = modem.ReadImuData(values);
        if (last == ModemData::Aborted) {
            dialogs::ShowProgress(progress, 0);
            return;
        }
        if (last == 0) {
            for (std::size_t s = 0; s < sums.size(); ++s)
                sums[s] += values[s];
            ++good;
        }
        dialogs::ShowProgress(progress, sample);
    }
    dialogs::ShowProgress(progress, 0);
    if (last != 0 || good == 0)
        return;
    // Rows are sensors (0..2 accelerometers, 3..5 gyroscopes) and columns are faces, matching
    // means[sensor][face].
    for (int s = 0; s < 6; ++s) {
        const float mean = sums[static_cast<std::size_t>(s)] / static_cast<float>(good);
        means[static_cast<std::size_t>(s)][static_cast<std::size_t>(face)] = mean;
        dialogs::SetCell(stats, s, face + 1, Three(mean));
    }
    faceMeasured[static_cast<std::size_t>(face)] = true;
    // On Z+ the gyroscope means are taken directly as offsets, and saving them becomes possible.
    if (face == ZPlus) {
        for (int axis = 0; axis < 3; ++axis) {
            gyroOffsets[static_cast<std::size_t>(axis)] = means[static_cast<std::size_t>(3 + axis)][ZPlus];
            dialogs::SetCell(results, 3 + axis, OffsetComputed, Three(gyroOffsets[static_cast<std::size_t>(axis)]));
        }
        GetDlgItem(1230)->setEnabled(true);
    }
    // Accelerometer saving is enabled as soon as any axis has both of its faces measured.
    if ((Measured(XPlus) && Measured(XMinus)) || (Measured(YPlus) && Measured(YMinus))
        || (Measured(ZPlus) && Measured(ZMinus)))
        GetDlgItem(1139)->setEnabled(true);
    // The enum pairs each + face with its - face at indexes 2k and 2k+1, so XOR with 1 flips
    // between them, e.g. YMinus 3 gives YPlus 2.
    const int opposite = face ^ 1;
    if (Measured(opposite))
        ComputeAxis(face);
}

// Clearing bit 0 yields the + face of the pair, e.g. XMinus 5 gives 4. The axis is then 2 - 4 / 2
// = 0 (X), which selects accelerometer row 0 and gyroscope row 3.
void CIMUDlg::ComputeAxis(int face)
{
    const int plusFace = face & ~1;
    const int minusFace = plusFace + 1;
    // Z faces come first, X last: the axis index runs the other way.
    const int axis = 2 - plusFace / 2;
    const auto mean
        = [this](int sensor, int f) { return means[static_cast<std::size_t>(sensor)][static_cast<std::size_t>(f)]; };
    // Each accelerometer is calibrated from its own row on its own axis's two faces.
    const auto [offset, gain] = AccelCalibration(mean(axis, plusFace), mean(axis, minusFace));
    accelOffsets[static_cast<std::size_t>(axis)] = offset;
    accelGains[static_cast<std::size_t>(axis)] = gain;
    dialogs::SetCell(results, axis, OffsetComputed, Three(offset));
    dialogs::SetCell(results, axis, GainComputed, Three(gain));
    // Uses calibrationRate as last set by ValidateInputs. The result also goes into the gain edit,
    // so SaveGyroGains writes what is shown.
    const float gyroGain = GyroGain(mean(3 + axis, plusFace), mean(3 + axis, minusFace), calibrationRate);
    gyroGainsToSave[static_cast<std::size_t>(axis)] = gyroGain;
    dialogs::SetCell(results, 3 + axis, GainComputed, dialogs::FormatNumber("%.4f", gyroGain));
    SetDlgItemText(GainEdits[axis], dialogs::FormatNumber("%.4f", gyroGain));
}

// Twelve steps, one per float in four 12-byte blocks: accelerometer offsets at 1280, accelerometer
// gains at 1292, gyroscope offsets at 1304 and gyroscope gains at 1316, 4 bytes per axis.
void CIMUDlg::ReadConfig()
{
    StartProgress(12);
    for (int axis = 0; axis < 3; ++axis) {
        auto& offset = currentAccelOffsets[static_cast<std::size_t>(axis)];
        // A failed read only warns, so the cell shows whatever value the array already held.
        ReadFloatChecked(offset, static_cast<std::uint16_t>(1280 + 4 * axis), -0.5f, 0.5f, 0);
        dialogs::SetCell(results, axis, OffsetNow, Three(offset));
    }
    for (int axis = 0; axis < 3; ++axis) {
        auto& offset = currentGyroOffsets[static_cast<std::size_t>(axis)];
        // Gyroscope values are taken without a range check; only an Aborted status stops the rest
        // of the read, and other failures fall through to the display.
        const LinkStatus status = modem.ReadFramFloatUnchecked(offset, static_cast<std::uint16_t>(1304 + 4 * axis));
        Step();
        if (status == ModemData::Aborted) {
            dialogs::ShowProgress(progress, 0);
            return;
        }
        dialogs::SetCell(results, 3 + axis, OffsetNow, Three(offset));
    }
    for (int axis = 0; axis < 3; ++axis) {
        auto& gain = currentAccelGains[static_cast<std::size_t>(axis)];
        ReadFloatChecked(gain, static_cast<std::uint16_t>(1292 + 4 * axis), 0.8f, 1.4f, 1);
        dialogs::SetCell(results, axis, GainNow, Three(gain));
    }
    for (int axis = 0; axis < 3; ++axis) {
        auto& gain = currentGyroGains[static_cast<std::size_t>(axis)];
        const LinkStatus status = modem.ReadFramFloatUnchecked(gain, static_cast<std::uint16_t>(1316 + 4 * axis));
        Step();
        if (status == ModemData::Aborted) {
            dialogs::ShowProgress(progress, 0);
            return;
        }
        dialogs::SetCell(results, 3 + axis, GainNow, Three(gain));
        // Stored gyroscope gains also seed the values to save and the edits, so saving without a
        // new measurement writes them back unchanged.
        gyroGainsToSave[static_cast<std::size_t>(axis)] = gain;
        SetDlgItemText(GainEdits[axis], Three(gain));
    }
    std::uint8_t byte = 0;
    // Recording whether this read succeeded lets OnAutoOffsetClicked keep bits 1-7 without reading
    // the byte again.
    flagByteKnown = modem.ReadFram(FlagAddress, 1, &byte) == 0;
    if (flagByteKnown) {
        flagByte = byte;
        Item<QCheckBox>(1341)->setChecked(byte & 1);
    }
    dialogs::ShowProgress(progress, 0);
}

void CIMUDlg::OnAutoOffsetClicked()
{
    auto* check = Item<QCheckBox>(1341);
    // Bits 1-7 belong to other settings: without a good read of them the byte is not written.
    if (!flagByteKnown) {
        std::uint8_t byte = 0;
        flagByteKnown = modem.ReadFram(FlagAddress, 1, &byte) == 0;
        if (!flagByteKnown) {
            // Reverting the click keeps the box in step with the unchanged FRAM byte.
            check->setChecked(!check->isChecked());
            Warn(clocale::Format("Błąd odczytu z FRAM pod adresem: 0x%X", FlagAddress), "Błąd!");
            return;
        }
        flagByte = byte;
    }
    // Only bit 0 follows the box, e.g. a byte of 0x06 with the box checked becomes 0x07.
    flagByte = static_cast<std::uint8_t>((flagByte & ~1) | (check->isChecked() ? 1 : 0));
    modem.WriteFram(FlagAddress, 1, &flagByte);
}

void CIMUDlg::SaveAccelCalibration()
{
    const int pairs = int(Measured(XPlus) && Measured(XMinus)) + int(Measured(YPlus) && Measured(YMinus))
        + int(Measured(ZPlus) && Measured(ZMinus));
    StartProgress(5 * pairs);
    // The + faces are listed in axis order X, Y, Z, so index axis matches the arrays that
    // ComputeAxis fills; an axis missing either face is skipped.
    const int plusFaces[3] = {XPlus, YPlus, ZPlus};
    for (int axis = 0; axis < 3; ++axis) {
        if (!Measured(plusFaces[axis]) || !Measured(plusFaces[axis] + 1))
            continue;
        WriteFloatOrWarn(accelOffsets[static_cast<std::size_t>(axis)], static_cast<std::uint16_t>(1280 + 4 * axis));
        WriteFloatOrWarn(accelGains[static_cast<std::size_t>(axis)], static_cast<std::uint16_t>(1292 + 4 * axis));
    }
    modem.SetImuMode(0);
    dialogs::ShowProgress(progress, 0);
}

void CIMUDlg::SaveGyroOffsets()
{
    // The three gyroscope offsets come only from the Z+ face; without it nothing is written, but
    // mode 0 is still sent.
    StartProgress(3);
    if (Measured(ZPlus)) {
        for (int axis = 0; axis < 3; ++axis) {
            WriteFloatOrWarn(gyroOffsets[static_cast<std::size_t>(axis)], static_cast<std::uint16_t>(1304 + 4 * axis));
            // The written values become the current ones, so the "now" column matches FRAM without
            // a new read.
            currentGyroOffsets[static_cast<std::size_t>(axis)] = gyroOffsets[static_cast<std::size_t>(axis)];
            dialogs::SetCell(results, 3 + axis, OffsetNow, Three(gyroOffsets[static_cast<std::size_t>(axis)]));
        }
    }
    modem.SetImuMode(0);
    dialogs::ShowProgress(progress, 0);
}

void CIMUDlg::SaveGyroGains()
{
    StartProgress(3);
    for (int axis = 0; axis < 3; ++axis) {
        // The edit is read first: a gain typed as 0 since the last check must not be written.
        const float gain = static_cast<float>(dialogs::EditNumber(GetDlgItemText(GainEdits[axis])));
        if (gain == 0)
            continue;
        gyroGainsToSave[static_cast<std::size_t>(axis)] = gain;
        WriteFloatOrWarn(gain, static_cast<std::uint16_t>(1316 + 4 * axis));
    }
    modem.SetImuMode(0);
    dialogs::ShowProgress(progress, 0);
}

// Restores neutral values, offset 0 and gain 1 for each of three axes, at two block bases given by
// the caller.
void CIMUDlg::InitWrites(std::uint16_t offsets, std::uint16_t gains)
{
    StartProgress(6);
    for (int axis = 0; axis < 3; ++axis)
        WriteFloatOrWarn(0.0f, static_cast<std::uint16_t>(offsets + 4 * axis));
    for (int axis = 0; axis < 3; ++axis)
        WriteFloatOrWarn(1.0f, static_cast<std::uint16_t>(gains + 4 * axis));
    modem.SetImuMode(0);
    dialogs::ShowProgress(progress, 0);
}

void CIMUDlg::InitAccelerometers()
{
    InitWrites(1280, 1292);
}

void CIMUDlg::InitGyroscopes()
{
    InitWrites(1304, 1316);
}

void CIMUDlg::ValidateInputs()
{
    inputTimer->stop();
    // The rate is stored even when out of range; GyroGain later falls back to gain 1 for such a
    // rate.
    const float rate = static_cast<float>(dialogs::EditNumber(GetDlgItemText(1142)));
    calibrationRate = rate;
    // A rate of 0 passes silently as "no rate"; for example 45 warns.
    if ((rate != 0 && rate < MinRate) || rate > MaxRate)
        Warn(clocale::Format(
                 "Prędkość kątowa kalibracji powinna być w zakresie %d..%d°/s (%d..%d obr/min)", 60, 300, 10, 50),
            "Uwaga!");
    bool zero = false;
    for (int axis = 0; axis < 3; ++axis) {
        // The gains typed in the edits replace the values to save, and one warning covers any axis
        // that reads as 0.
        gyroGainsToSave[static_cast<std::size_t>(axis)]
            = static_cast<float>(dialogs::EditNumber(GetDlgItemText(GainEdits[axis])));
        zero = zero || gyroGainsToSave[static_cast<std::size_t>(axis)] == 0;
    }
    if (zero)
        Warn("Wzmocnienie żyroskopu nie moze być zerowe", "Uwaga!");
}
