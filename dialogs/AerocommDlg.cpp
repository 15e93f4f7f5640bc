/*
 * Builds and runs a dialog that reads and writes a serial radio modem's EEPROM settings and sends
 * it command frames, logging each exchange in a list. The constructor only lays out three groups
 * (EEPROM fields, modes, commands) and wires each control to a lambda that calls the modem object,
 * which reports its lines back through AddLog. OnInitDialog must run before the controls are
 * useful: it calls raw.Begin, enters command mode and reads the working mode, API control, control
 * 0, power limit, baud rate and identification. It keeps the API control and control 0 bytes so
 * that later single-bit changes can be written without rereading them. OnDestroy leaves command
 * mode, ends the port and clears the key field.
 */
#include "dialogs/AerocommDlg.h"

#include "core/CLocale.h"
#include "dialogs/DialogSupport.h"
#include "platform/ui/UiServices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr const char* caption = "Aerocomm configuration";
// EEPROM addresses used by more than one handler; all are read and written as one byte except
// DestinationId and MacId, which are read as six.
constexpr std::uint8_t WorkingMode = 0x41;
constexpr std::uint8_t BaudRate = 0x42;
constexpr std::uint8_t Control0 = 0x45;
constexpr std::uint8_t ApiControl = 0x56;
constexpr std::uint8_t DestinationId = 0x70;
constexpr std::uint8_t MacId = 0x80;
constexpr std::uint8_t MaxPowerLimit = 0x8E;

struct BaudEntry {
    const char* text;
    std::uint8_t code;
};
// Combo texts with the EEPROM code stored as each item's data; OnInitDialog selects the item whose
// data equals the code read from BaudRate.
constexpr BaudEntry baudEntries[] = {{"57600 (28800)", 0xFC}, {"28400 (19200)", 0xFA}, {"28800 (28800)", 0xF8},
                                     {"19200 (19200)", 0xF4}, {"14400 (28800)", 0xF0}, {"9600 (19200)", 0xE8}};
// Index of the "Err" item appended after the six baudEntries, selected when the modem answers with
// a code none of them carries.
constexpr int errEntry = 6;

struct Bit {
    int control;
    std::uint8_t bit;
};
// Pairs each API-control checkbox id with its bit in the API control byte; the order matches
// apiTexts in BuildModes, so entry i is both labelled and placed as control i.
constexpr Bit apiBits[] = {{CAerocommDlg::UnicastOnly, 5}, {CAerocommDlg::AutoDestination, 4},
                           {CAerocommDlg::RtsEnable, 2}, {CAerocommDlg::FullDuplex, 1}, {CAerocommDlg::AutoConfig, 0}};

// Two-digit upper-case hex through the C-locale formatter, e.g. 10 gives "0A".
QString Hex2(int value)
{
    return QString::fromStdString(clocale::Format("%.2X", value));
}

} // namespace

// Each row holds address, edit id, label, read and write button texts, shortFormat, minimum and
// maximum; a maximum of -1 means WriteField takes the limit read from MaxPowerLimit. Button ids
// and lambdas use a row's index, so the order of rows matters.
const std::vector<CAerocommDlg::ByteField>& CAerocommDlg::Fields()
{
    static const std::vector<ByteField> fields{
        {0x3C, 1072, "Beacon Period (01..FF)", "Read BP", "Write BP", false, 0x01, 0xFF},
        {0x3D, 1081, "Range Refresh (01..FF)", "Read RR", "Write RR", false, 0x01, 0xFF},
        {0x40, 1041, "Channel (38)", "Read ch.", "Write ch.", true, 0x00, 0xFF},
        {0x4C, 1075, "Transmit Retries (01..FF)", "Read TR", "Write TR", false, 0x01, 0xFF},
        {0x4D, 1078, "Broadcast Attempts (01..FF)", "Read BA", "Write BA", false, 0x01, 0xFF},
        {0x58, 1035, "Interface Timeout (02..FF)", "Read IT", "Write IT", false, 0x02, 0xFF},
        {0x5B, 1065, "RF Packet Size (01..FF)", "Read RFPS", "Write RFPS", false, 0x01, 0xFF},
        {0x63, 1050, "Max Power", "Read MP", "Write MP", false, 0x00, -1},
        {0x76, 1046, "System ID (00..FF)", "Read SID", "Write SID", false, 0x00, 0xFF},
    };
    return fields;
}

// The modem gets the raw channel and a callback that appends each reported line to the log list
// built below.
CAerocommDlg::CAerocommDlg(Protocol& protocol, RS232& port, QWidget* parent)
    : Dialog(parent)
    , raw(protocol, port)
    , modem(raw, [this](const std::string& line) { AddLog(line); })
{
    setWindowTitle(caption);
    auto* log = SetId(new QListWidget(this), LogList);
    log->setMinimumWidth(260);
    auto* logColumn = new QVBoxLayout;
    logColumn->addWidget(log, 1);
    logColumn->addWidget(SetId(new QPushButton("Clear list", this), ClearList));

    auto* left = new QVBoxLayout;
    left->addWidget(BuildFields());
    left->addWidget(BuildModes());
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(BuildCommands());
    top->addLayout(logColumn, 1);
    // Hidden here; OnInitDialog shows it when the port is not open after Begin.
    auto* note = SetId(new QLabel(PortClosedText, this), PortClosedNote);
    note->setWordWrap(true);
    note->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(top, 1);
    layout->addWidget(CloseButtons(this, true));

    OnClicked(ClearList, [this] { Item<QListWidget>(LogList)->clear(); });
}

QWidget* CAerocommDlg::BuildFields()
{
    auto* box = new QGroupBox("EEPROM", this);
    auto* grid = new QGridLayout(box);
    int row = 0;
    const auto& fields = Fields();
    // row and i advance together, so after the loop row is the first free row for the destination,
    // MAC and key rows.
    for (std::size_t i = 0; i < fields.size(); ++i, ++row) {
        const ByteField& field = fields[i];
        if (field.address == 0x63) {
            grid->addWidget(SetId(new QLabel("Max Power (00..??]", box), MaxPowerGroup), row, 0);
        } else {
            grid->addWidget(new QLabel(field.label, box), row, 0);
        }
        auto* edit = SetId(new QLineEdit(box), field.edit);
        edit->setMaximumWidth(70);
        grid->addWidget(edit, row, 1);
        // Button ids are derived from the row index, and each lambda captures i by value so it
        // acts on its own row.
        grid->addWidget(SetId(new QPushButton(field.read, box), ReadButtonOf(i)), row, 2);
        grid->addWidget(SetId(new QPushButton(field.write, box), WriteButtonOf(i)), row, 3);
        OnClicked(ReadButtonOf(i), [this, i] { ReadField(i); });
        OnClicked(WriteButtonOf(i), [this, i] { WriteField(i); });
    }
    grid->addWidget(new QLabel("Destination ID (6x 00..FF)", box), row, 0);
    grid->addWidget(SetId(new QLineEdit(box), DestinationEdit), row, 1);
    grid->addWidget(SetId(new QPushButton("Read DID", box), ReadDid), row, 2);
    grid->addWidget(SetId(new QPushButton("Write DID", box), WriteDid), row, 3);
    ++row;
    grid->addWidget(new QLabel("MAC ID", box), row, 0);
    auto* mac = SetId(new QLineEdit(box), MacEdit);
    // The MAC ID is only read, never written, so it has no write button.
    mac->setReadOnly(true);
    grid->addWidget(mac, row, 1);
    grid->addWidget(SetId(new QPushButton("Read MAC", box), ReadMac), row, 2);
    ++row;
    grid->addWidget(new QLabel("DES Key (7x 00..FF)", box), row, 0);
    auto* key = SetId(new QLineEdit(box), DesKeyEdit);
    // The key is masked by default; the Show key checkbox switches the echo mode both ways.
    key->setEchoMode(QLineEdit::Password);
    grid->addWidget(key, row, 1);
    grid->addWidget(SetId(new QPushButton("Read DES", box), ReadDes), row, 2);
    grid->addWidget(SetId(new QPushButton("Write DES", box), WriteDes), row, 3);
    ++row;
    grid->addWidget(SetId(new QCheckBox("Show key", box), ShowDesKey), row, 1, 1, 2);
    for (int id : {DestinationEdit, MacEdit, DesKeyEdit})
        Item<QLineEdit>(id)->setMinimumWidth(130);

    OnClicked(ReadDid, [this] { ReadDestination(); });
    OnClicked(WriteDid, [this] { WriteDestination(); });
    OnClicked(ReadMac, [this] {
        // Six bytes shown through HexText, or "Err" when the read returns nothing.
        const auto mac = modem.ReadEeprom(MacId, 6);
        SetDlgItemText(MacEdit, mac ? QString::fromStdString(HexText(*mac)) : "Err");
    });
    OnClicked(ReadDes, [this] { ReadDesKey(); });
    OnClicked(WriteDes, [this] { WriteDesKey(); });
    OnClicked(ShowDesKey, [this] {
        Item<QLineEdit>(DesKeyEdit)->setEchoMode(Item<QCheckBox>(ShowDesKey)->isChecked() ? QLineEdit::Normal
                                                                                          : QLineEdit::Password);
    });
    return box;
}

QWidget* CAerocommDlg::BuildModes()
{
    auto* box = new QGroupBox("Modes", this);
    auto* grid = new QGridLayout(box);
    auto* workingMode = new QButtonGroup(box);
    auto* server = SetId(new QRadioButton("Server", box), ServerRadio);
    auto* client = SetId(new QRadioButton("Client", box), ClientRadio);
    workingMode->addButton(server);
    workingMode->addButton(client);
    grid->addWidget(new QLabel("Working mode", box), 0, 0);
    grid->addWidget(server, 0, 1);
    grid->addWidget(client, 0, 2);
    grid->addWidget(new QLabel("UART baud rate (FR baud rate)", box), 1, 0);
    auto* baud = SetId(new QComboBox(box), BaudCombo);
    grid->addWidget(baud, 1, 1, 1, 2);
    grid->addWidget(new QLabel("API Control", box), 2, 0);
    const char* apiTexts[] = {"Unicast Only", "Auto Destination", "RTS Enable", "Full Duplex", "Auto Config"};
    // i / 2 and i % 2 place the five checkboxes two per row in rows 2 to 4, columns 1 and 2; e.g.
    // i = 4 (Auto Config) lands in row 4, column 1.
    for (int i = 0; i < 5; ++i)
        grid->addWidget(SetId(new QCheckBox(apiTexts[i], box), apiBits[i].control), 2 + i / 2, 1 + i % 2);
    grid->addWidget(new QLabel("Control 0", box), 5, 0);
    grid->addWidget(SetId(new QCheckBox("DES Enable", box), DesEnable), 5, 1);
    auto* packets = new QButtonGroup(box);
    auto* addressed = SetId(new QRadioButton("Addressed Packets", box), AddressedRadio);
    auto* broadcast = SetId(new QRadioButton("Broadcast Packets", box), BroadcastRadio);
    packets->addButton(addressed);
    packets->addButton(broadcast);
    grid->addWidget(addressed, 6, 1);
    grid->addWidget(broadcast, 6, 2);

    // Server writes 1 and Client writes 2, the same two values OnInitDialog recognises when it
    // checks a radio button.
    OnClicked(ServerRadio, [this] { modem.WriteEeprom(WorkingMode, {1}); });
    OnClicked(ClientRadio, [this] { modem.WriteEeprom(WorkingMode, {2}); });
    // Each lambda captures its own copy of the Bit entry, so the loop variable's lifetime does not
    // matter.
    for (const Bit& bit : apiBits)
        OnClicked(bit.control, [this, bit] { WriteBits(ApiControl, apiControl, bit.bit, Item<QCheckBox>(bit.control)->isChecked()); });
    // Control 0 bit 6 is DES Enable and bit 1 chooses broadcast when set, addressed when clear;
    // OnInitDialog reads the same bits.
    OnClicked(DesEnable, [this] { WriteBits(Control0, control0, 6, Item<QCheckBox>(DesEnable)->isChecked()); });
    OnClicked(AddressedRadio, [this] { WriteBits(Control0, control0, 1, false); });
    OnClicked(BroadcastRadio, [this] { WriteBits(Control0, control0, 1, true); });
    OnSelChange(BaudCombo, [this] { OnBaudSelected(); });
    return box;
}

QWidget* CAerocommDlg::BuildCommands()
{
    auto* box = new QGroupBox("Commands", this);
    auto* column = new QVBoxLayout(box);
    // Creates a command button with an id, adds it to the column and returns it.
    auto button = [&](int id, const char* text) {
        auto* b = SetId(new QPushButton(text, box), id);
        column->addWidget(b);
        return b;
    };
    button(EnterAt, "Enter AT commands");
    button(ExitAt, "Exit AT command mode");
    button(StatusRequest, "Status request");
    button(SetClient, "Set Client");
    button(SetServer, "Set Server");
    button(SleepButton, "Sleep Walk Power-Down");
    button(WakeButton, "Sleep Walk Wake Up");
    button(SetBroadcast, "Set broadcast");
    button(SetAddressed, "Set addressed");
    button(SoftReset, "Soft Reset");
    button(IdButton, "ID");
    column->addWidget(SetId(new QLabel("Temperature = ?", box), TemperatureGroup));
    button(ReadTemperature, "Read  Temperature");
    column->addWidget(SetId(new QLabel("ADC = ?", box), AdcGroup));
    button(ReadAdcButton, "Read ADC");
    column->addWidget(SetId(new QLabel("GI0 = ?, GI1 = ?", box), InputsGroup));
    button(ReadInputs, "Read Digital Inputs");
    button(RssiButton, "RSSI");
    auto* dac = new QGridLayout;
    dac->addWidget(new QLabel("Value", box), 0, 0);
    dac->addWidget(SetId(new QLineEdit(box), DacValue), 0, 1);
    dac->addWidget(new QLabel("Update Period", box), 1, 0);
    dac->addWidget(SetId(new QLineEdit(box), DacPeriod), 1, 1);
    column->addLayout(dac);
    button(WriteDac, "Write DAC");
    auto* outputs = new QHBoxLayout;
    outputs->addWidget(SetId(new QCheckBox("GO0", box), Go0));
    outputs->addWidget(SetId(new QCheckBox("GO1", box), Go1));
    column->addLayout(outputs);
    button(WriteDo, "Write DO");
    column->addStretch();

    // Enter and Exit swap which of the two buttons is enabled, so only the opposite request is
    // offered next.
    OnClicked(EnterAt, [this] {
        modem.EnterCommandMode();
        GetDlgItem(EnterAt)->setEnabled(false);
        GetDlgItem(ExitAt)->setEnabled(true);
    });
    OnClicked(ExitAt, [this] {
        modem.ExitCommandMode();
        GetDlgItem(EnterAt)->setEnabled(true);
        GetDlgItem(ExitAt)->setEnabled(false);
    });
    // Every frame sent here starts with 0xCC, followed by a command byte and its arguments.
    OnClicked(StatusRequest, [this] { modem.Send({0xCC, 0x00, 0x00}); });
    OnClicked(SetClient, [this] { modem.Send({0xCC, 0x03, 0x03}); });
    OnClicked(SetServer, [this] { modem.Send({0xCC, 0x03, 0x00}); });
    OnClicked(SleepButton, [this] { modem.Send({0xCC, 0x06}); });
    OnClicked(WakeButton, [this] { modem.Send({0xCC, 0x07}); });
    OnClicked(SetBroadcast, [this] { modem.Send({0xCC, 0x08, 0x00}); });
    OnClicked(SetAddressed, [this] { modem.Send({0xCC, 0x08, 0x01}); });
    OnClicked(SoftReset, [this] { modem.Send({0xCC, 0xFF}); });
    OnClicked(IdButton, [this] { ReadIdentification(false); });
    OnClicked(ReadTemperature, [this] {
        // Shows the byte read at 0xA4 as degrees Celsius, or Err when nothing came back.
        const auto value = modem.ReadByte(0xA4);
        SetDlgItemText(TemperatureGroup, value ? QStringLiteral("Temperature = %1 °C").arg(*value) : "Temperature = Err");
    });
    OnClicked(ReadAdcButton, [this] {
        const auto value = modem.ReadAdc();
        // The percentage uses integer division by 1024, e.g. 512 gives "ADC = 512 (50%)".
        SetDlgItemText(AdcGroup, value ? QStringLiteral("ADC = %1 (%2%)").arg(*value).arg(*value * 100 / 1024) : "ADC = Err");
    });
    OnClicked(ReadInputs, [this] {
        const auto value = modem.ReadByte(0x20);
        // Bit 0 is GI0 and bit 1 is GI1, e.g. a byte of 2 shows "GI0 = 0, GI1 = 1".
        SetDlgItemText(InputsGroup, value ? QStringLiteral("GI0 = %1, GI1 = %2").arg(*value & 1).arg(*value >> 1 & 1)
                                          : "GI0 = Err");
    });
    OnClicked(RssiButton, [this] {
        const auto value = modem.ReadByte(0x22);
        SetDlgItemText(InputsGroup, value ? QStringLiteral("RSSI = %1").arg(*value) : "RSSI = Err");
    });
    OnClicked(WriteDac, [this] {
        // Both fields are checked before anything is sent; the first field that fails gets focus
        // and nothing is written.
        const auto value = ParseHexByte(GetDlgItemText(DacValue).toStdString(), 0, 0xFF);
        if (!value) {
            Refuse(DacValue, "Enter a hexadecimal value from 00 to FF.");
            return;
        }
        const auto period = ParseHexByte(GetDlgItemText(DacPeriod).toStdString(), 0, 0xFF);
        if (!period) {
            Refuse(DacPeriod, "Enter a hexadecimal value from 00 to FF.");
            return;
        }
        modem.Send({0xCC, 0x24, *value, *period});
    });
    OnClicked(WriteDo, [this] {
        const int go0 = Item<QCheckBox>(Go0)->isChecked() ? 1 : 0;
        const int go1 = Item<QCheckBox>(Go1)->isChecked() ? 1 : 0;
        // GO1 becomes bit 1 and GO0 bit 0, so both checked sends 3.
        modem.Send({0xCC, 0x23, static_cast<std::uint8_t>(go1 * 2 + go0)});
    });
    return box;
}

bool CAerocommDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    raw.Begin();
    // The note is shown only when Begin left the port closed; the reads below still run and then
    // show Err or disabled controls.
    GetDlgItem(PortClosedNote)->setVisible(!raw.IsOpen());
    modem.EnterCommandMode();
    GetDlgItem(EnterAt)->setEnabled(false);
    GetDlgItem(ExitAt)->setEnabled(true);

    // The working-mode radios stay disabled when this read fails, and neither is checked for a
    // value other than 1 or 2.
    const auto mode = modem.ReadEeprom(WorkingMode, 1);
    for (int id : {ServerRadio, ClientRadio})
        GetDlgItem(id)->setEnabled(mode.has_value());
    if (mode && ((*mode)[0] == 1 || (*mode)[0] == 2))
        Item<QRadioButton>((*mode)[0] == 1 ? ServerRadio : ClientRadio)->setChecked(true);

    const auto api = modem.ReadEeprom(ApiControl, 1);
    // A failed read keeps apiControl empty, which disables the checkboxes and makes WriteBits
    // ignore them.
    apiControl = api ? std::optional<std::uint8_t>((*api)[0]) : std::nullopt;
    for (const Bit& bit : apiBits) {
        GetDlgItem(bit.control)->setEnabled(apiControl.has_value());
        Item<QCheckBox>(bit.control)->setChecked(apiControl && (*apiControl >> bit.bit & 1));
    }

    const auto control = modem.ReadEeprom(Control0, 1);
    control0 = control ? std::optional<std::uint8_t>((*control)[0]) : std::nullopt;
    for (int id : {DesEnable, AddressedRadio, BroadcastRadio})
        GetDlgItem(id)->setEnabled(control0.has_value());
    if (control0) {
        Item<QCheckBox>(DesEnable)->setChecked(*control0 >> 6 & 1);
        // Bit 1 set selects Broadcast, clear selects Addressed.
        Item<QRadioButton>((*control0 & 0x02) != 0 ? BroadcastRadio : AddressedRadio)->setChecked(true);
    }

    const auto limit = modem.ReadEeprom(MaxPowerLimit, 1);
    maxPowerLimit = limit ? std::optional<std::uint8_t>((*limit)[0]) : std::nullopt;
    // The limit read here also caps what WriteField accepts for Max Power.
    SetDlgItemText(MaxPowerGroup, maxPowerLimit ? QStringLiteral("Max Power (00..%1)").arg(Hex2(*maxPowerLimit))
                                                : QStringLiteral("Max Power (00..??]"));

    auto* baud = Item<QComboBox>(BaudCombo);
    // The items are rebuilt each time this runs, each carrying its code as data; "Err" is added
    // without data.
    baud->clear();
    for (const BaudEntry& entry : baudEntries)
        baud->addItem(entry.text, entry.code);
    baud->addItem("Err");
    const auto code = modem.ReadEeprom(BaudRate, 1);
    if (code) {
        const int found = baud->findData((*code)[0]);
        // An unknown code selects "Err"; a failed read selects no item at all (index -1).
        baud->setCurrentIndex(found >= 0 ? found : errEntry);
    } else {
        baud->setCurrentIndex(-1);
    }
    // With true the identification text goes into the window title instead of the log.
    ReadIdentification(true);
    return true;
}

void CAerocommDlg::OnDestroy()
{
    // Command mode is left before raw.End, while the channel is still available to the modem.
    modem.ExitCommandMode();
    raw.End();
    Item<QLineEdit>(DesKeyEdit)->clear();
}

void CAerocommDlg::AddLog(const std::string& line)
{
    Item<QListWidget>(LogList)->addItem(QString::fromStdString(line));
    Item<QListWidget>(LogList)->scrollToBottom();
}

// Always returns false after warning and focusing the field; the callers here ignore the result
// and return themselves.
bool CAerocommDlg::Refuse(int edit, const QString& message)
{
    platform::uiServices().messageBox(message.toStdString(), caption, platform::BoxButtons::Ok,
                                      platform::BoxIcon::Warning);
    GetDlgItem(edit)->setFocus();
    return false;
}

void CAerocommDlg::ReadField(std::size_t index)
{
    const ByteField& field = Fields()[index];
    const auto value = modem.ReadEeprom(field.address, 1);
    // shortFormat shows the byte without padding, e.g. 5 gives "5" where Hex2 gives "05".
    if (!value)
        SetDlgItemText(field.edit, "Err");
    else
        SetDlgItemText(field.edit, field.shortFormat ? QString::number((*value)[0], 16).toUpper() : Hex2((*value)[0]));
}

void CAerocommDlg::WriteField(std::size_t index)
{
    const ByteField& field = Fields()[index];
    // A maximum of -1 takes the limit read at init, or 0xFF when that read failed; e.g. a limit of
    // 0x12 accepts 00 to 12.
    const int maximum = field.maximum >= 0 ? field.maximum : maxPowerLimit.value_or(0xFF);
    const auto value = ParseHexByte(GetDlgItemText(field.edit).toStdString(), field.minimum, maximum);
    if (!value) {
        Refuse(field.edit, QStringLiteral("Enter a hexadecimal value from %1 to %2.").arg(Hex2(field.minimum), Hex2(maximum)));
        return;
    }
    modem.WriteEeprom(field.address, {*value});
}

void CAerocommDlg::ReadDestination()
{
    const auto id = modem.ReadEeprom(DestinationId, 6);
    SetDlgItemText(DestinationEdit, id ? QString::fromStdString(HexText(*id)) : "Err");
}

void CAerocommDlg::WriteDestination()
{
    // Twelve hex digits give the six bytes that ReadDestination reads back.
    const auto bytes = ParseHexBytes(GetDlgItemText(DestinationEdit).toStdString(), 12);
    if (!bytes) {
        Refuse(DestinationEdit, "The destination ID needs exactly 12 hexadecimal digits.");
        return;
    }
    modem.WriteEeprom(DestinationId, *bytes);
}

void CAerocommDlg::ReadDesKey()
{
    // The key copy in memory is zeroed once it has been put into the edit field.
    auto key = modem.ReadEeprom(AerocommModem::DesKeyAddress, AerocommModem::DesKeyLength);
    SetDlgItemText(DesKeyEdit, key ? QString::fromStdString(HexText(*key)) : "Err");
    if (key)
        std::fill(key->begin(), key->end(), 0);
}

void CAerocommDlg::WriteDesKey()
{
    auto* edit = Item<QLineEdit>(DesKeyEdit);
    // Fourteen hex digits give the seven-byte key.
    auto key = ParseHexBytes(edit->text().toStdString(), 14);
    if (!key) {
        Refuse(DesKeyEdit, "The DES key needs exactly 14 hexadecimal digits.");
        return;
    }
    modem.WriteEeprom(AerocommModem::DesKeyAddress, *key);
    std::fill(key->begin(), key->end(), 0);
    // The key is not kept on screen once it went to the modem.
    edit->clear();
}

void CAerocommDlg::WriteBits(std::uint8_t address, std::optional<std::uint8_t>& kept, std::uint8_t bit, bool set)
{
    // Without a byte read at init nothing is written, so the other bits are not overwritten by a
    // guess; e.g. kept 0x05 with bit 1 set becomes 0x07, and 0x07 is written and kept.
    if (!kept)
        return;
    const auto mask = static_cast<std::uint8_t>(1u << bit);
    kept = static_cast<std::uint8_t>(set ? (*kept | mask) : (*kept & ~mask));
    modem.WriteEeprom(address, {*kept});
}

void CAerocommDlg::OnBaudSelected()
{
    // currentData is invalid for the "Err" item and when no item is selected.
    const QVariant code = Item<QComboBox>(BaudCombo)->currentData();
    // "Err" carries no code: an undefined rate must not reach the modem.
    if (!code.isValid())
        return;
    modem.WriteEeprom(BaudRate, {static_cast<std::uint8_t>(code.toUInt())});
}

void CAerocommDlg::ReadIdentification(bool toCaption)
{
    // Reads 15, 15 and 10 bytes from 0x00, 0x0F and 0x1E, 40 in all; only the first read decides
    // whether the modem answered, and later parts are appended even if empty.
    std::vector<std::uint8_t> id = modem.ReadEepromUnchecked(0x00, 15);
    const bool answered = !id.empty();
    for (const auto& [address, length] : {std::pair<std::uint8_t, std::uint8_t>{0x0F, 15}, {0x1E, 10}}) {
        const auto part = modem.ReadEepromUnchecked(address, length);
        id.insert(id.end(), part.begin(), part.end());
    }
    QString text;
    // Bytes outside printable ASCII become '.', so the text keeps one character per byte read.
    for (std::uint8_t byte : id)
        text += byte >= 0x20 && byte < 0x7F ? QChar(byte) : QChar('.');
    // The title text is trimmed of surrounding spaces; the log gets the untrimmed text.
    if (toCaption)
        setWindowTitle(QStringLiteral("%1: %2").arg(caption, text.trimmed()));
    else
        AddLog(answered ? text.toStdString() : "ID: no answer");
}
