/*
 * Drives the autopilot's magnetometer calibration and shows the results it stored. Each
 * calibration button sends one step code through ModemData::SetMagnetometerMode, and most of them
 * then call ReloadConfiguration. ReloadConfiguration reads the module list, takes the module type
 * in the External GPS socket, maps it to a FRAM block with ResultBlock, and reads three gains and
 * then three offsets from that block into the list. Exit sends step 8 before closing, and InitI2C0
 * writes fixed values straight to FRAM instead of sending a step.
 */
#include "dialogs/MagnCalibDlg.h"

#include "core/CLocale.h"
#include "dialogs/DialogText.h"
#include "dialogs/DialogWidgets.h"
#include "link/ModemData.h"
#include "link/PayloadEncoding.h"
#include "platform/ui/UiServices.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// Index into the seven module ids that ReadModuleIds returns; slot 3 is the socket CMod_idDlg
// lists as "External GPS".
constexpr int ExternalGpsSocket = 3;
constexpr int StatusLabel = 1222;
enum Column { GainColumn = 3, OffsetColumn = 4 };

// Covers the same three types as ResultBlock, and ReloadConfiguration calls it only after
// ResultBlock found a block, so it never returns nullptr there.
const char* ModuleName(int type)
{
    switch (type) {
    case 13:
        return "GPS + MMC3120";
    case 14:
        return "GPS + HMC5883";
    case 15:
        return "GPS + MAG3110";
    default:
        return nullptr;
    }
}

} // namespace

// Each block holds six 4-byte floats: gains at block + 0, + 4 and + 8, then offsets at + 12, + 16
// and + 20.
std::optional<std::uint16_t> CMagnCalibDlg::ResultBlock(int moduleType)
{
    switch (moduleType) {
    case 13:
        return 1648;
    case 14:
        return 1756;
    case 15:
        return 1724;
    default:
        return std::nullopt;
    }
}

CMagnCalibDlg::CMagnCalibDlg(ModemData& modem, Protocol&, QWidget* parent)
    : platform::Dialog(parent)
    , modem(modem)
{
    using namespace dialogs;
    setWindowTitle("Magnetometer calibration");
    auto* layout = new QVBoxLayout(this);
    list = ReportList(
        this, 1159, {{"Axis", 40}, {"Min", 60}, {"Max", 60}, {"Gain", 70}, {"Offset", 70}}, {"X", "Y", "Z"});
    layout->addWidget(list);
    layout->addWidget(Label(this, StatusLabel));

    auto* grid = new QGridLayout;
    grid->addWidget(Button(this, 1337, "Init calibration on I2C1"), 0, 0);
    grid->addWidget(Button(this, 1220, "Start internal calibration on I2C1"), 0, 1);
    grid->addWidget(Button(this, 1324, "Init calibration on I2C2"), 1, 0);
    grid->addWidget(Button(this, 1218, "Start internal calibration on I2C2"), 1, 1);
    grid->addWidget(Button(this, 1338, "Init calibration on I2C0"), 2, 0);
    grid->addWidget(Button(this, 1219, "Calculate offset + gain, Stop"), 2, 1);
    layout->addLayout(grid);
    // These three buttons start disabled.
    for (int id : {1337, 1220, 1338})
        GetDlgItem(id)->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button(this, 1221, "Reload configuration"));
    buttons->addStretch();
    buttons->addWidget(Button(this, IdOk, "Exit"));
    layout->addLayout(buttons);

    // Both "Start internal calibration" buttons send their step, then enable the "Calculate offset
    // + gain, Stop" button.
    const auto start = [this](std::uint8_t step) {
        SendStep(step);
        GetDlgItem(1219)->setEnabled(true);
    };
    OnClicked(1220, [start] { start(5); });
    OnClicked(1218, [start] { start(6); });
    // Steps that change what the autopilot stores are followed by a reload, so the list shows the
    // values it now holds.
    OnClicked(1219, [this] {
        SendStep(7);
        ReloadConfiguration();
    });
    OnClicked(1337, [this] {
        SendStep(9);
        ReloadConfiguration();
    });
    OnClicked(1324, [this] {
        SendStep(10);
        ReloadConfiguration();
    });
    OnClicked(1221, [this] { ReloadConfiguration(); });
    OnClicked(1338, [this] { InitI2C0(); });
}

bool CMagnCalibDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    // The autopilot needs a moment after the menu's last request before it answers again.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ReloadConfiguration();
    return true;
}

void CMagnCalibDlg::OnOK()
{
    // Step 8 goes out on every Exit, before the dialog closes.
    SendStep(8);
    Dialog::OnOK();
}

void CMagnCalibDlg::SendStep(std::uint8_t step)
{
    modem.SetMagnetometerMode(step);
}

void CMagnCalibDlg::ReloadConfiguration()
{
    // The gain and offset cells are emptied first, so a failed or aborted read leaves blanks
    // rather than values from an earlier reload.
    for (int row = 0; row < 3; ++row) {
        dialogs::SetCell(list, row, GainColumn, {});
        dialogs::SetCell(list, row, OffsetColumn, {});
    }
    std::array<std::uint8_t, 7> ids{};
    if (modem.ReadModuleIds(ids) != 0) {
        SetDlgItemText(StatusLabel, "Nie odczytano listy modułów.");
        return;
    }
    // Example: type 14 gives block 1756, so Y's gain is read at 1760 and Z's offset at 1756 + 12 +
    // 8 = 1776.
    const int type = ids[ExternalGpsSocket];
    const auto block = ResultBlock(type);
    if (!block) {
        SetDlgItemText(
            StatusLabel, dialogs::FormatInt("W gnieździe \"External GPS\" nie ma magnetometru (moduł %d).", type));
        return;
    }
    SetDlgItemText(StatusLabel, QString("External GPS: %1").arg(ModuleName(type)));
    for (int axis = 0; axis < 3; ++axis) {
        float gain = 1;
        // An aborted read ends the reload and leaves the remaining cells blank. A gain that is not
        // finite is shown as 1.000, and such an offset as 0.00.
        if (modem.ReadFramFloat(gain, static_cast<std::uint16_t>(*block + 4 * axis), 0.1f, 10, 1) == ModemData::Aborted)
            return;
        dialogs::SetCell(list, axis, GainColumn, dialogs::FormatNumber("%.3f", std::isfinite(gain) ? gain : 1.0f));
    }
    for (int axis = 0; axis < 3; ++axis) {
        float offset = 0;
        if (modem.ReadFramFloat(offset, static_cast<std::uint16_t>(*block + 12 + 4 * axis), -20000, 20000, 0)
            == ModemData::Aborted)
            return;
        dialogs::SetCell(
            list, axis, OffsetColumn, dialogs::FormatNumber("%.2f", std::isfinite(offset) ? offset : 0.0f));
    }
}

void CMagnCalibDlg::InitI2C0()
{
    // Six floats at consecutive 4-byte addresses, three of 1 followed by three of 0, in the same
    // gains-then-offsets order as a ResultBlock block.
    const std::pair<std::uint16_t, float> values[] = {{1576, 1}, {1580, 1}, {1584, 1}, {1588, 0}, {1592, 0}, {1596, 0}};
    for (const auto& [address, value] : values) {
        std::uint8_t bytes[4];
        WriteFloat(bytes, value);
        // A failed write shows a message box with the address in hex, and the loop still tries the
        // remaining addresses.
        if (modem.WriteFram(address, 4, bytes) != 0)
            platform::uiServices().messageBox(clocale::Format("Błąd zapisu do FRAM pod adresem: 0x%X", address),
                "Błąd!", platform::BoxButtons::Ok, platform::BoxIcon::Error);
    }
}
