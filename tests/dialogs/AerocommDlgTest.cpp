/*
 * Drives the Aerocomm radio modem configuration dialog against a simulated radio attached to the
 * simulated autopilot link. The tests cover the hex parsing helpers, reads and writes of single
 * EEPROM fields and of multi-byte values, the hidden DES key, the baud combo, and behaviour when
 * the link is stopped or only the bare port is open. The fixture opens the dialog on demand and
 * reads the simulated radio's EEPROM image and the dialog's log list to see what was sent. Refused
 * input is expected to raise exactly one message box, which each case answers in advance through
 * the scripted UI.
 */
#include "dialogs/AerocommDlg.h"
#include "link/Commands.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "tests/dialogs/SimulatedLink.h"
#include "tools/autopilot-sim/SimRadioModem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(AerocommHex, AcceptsOnlyHexDigitsWithinTheFieldsRange)
{
    struct Case {
        const char* text;
        int minimum;
        int maximum;
        std::optional<std::uint8_t> value;
    };
    // The values "100" and "-1" fall outside a byte. A value below the field's minimum, such as
    // "00" with minimum 1, is refused, and so is one above its maximum, such as 0x61 with maximum
    // 0x60.
    const Case cases[] = {
        {"0B", 0, 0xFF, 0x0B}, {"b", 0, 0xFF, 0x0B}, {" ff ", 1, 0xFF, 0xFF}, {"2x5", 0, 0xFF, std::nullopt},
        {"", 0, 0xFF, std::nullopt}, {"100", 0, 0xFF, std::nullopt}, {"00", 1, 0xFF, std::nullopt},
        {"01", 2, 0xFF, std::nullopt}, {"61", 0, 0x60, std::nullopt}, {"-1", 0, 0xFF, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseHexByte(c.text, c.minimum, c.maximum), c.value) << "'" << c.text << "'";
    // The second argument is the exact number of hex digits required, so 12 digits make 6 bytes.
    // Eleven or thirteen digits, a non-hex digit, or sixteen digits where fourteen are expected
    // all give nullopt.
    EXPECT_EQ(ParseHexBytes("A1B2C3D4E5F6", 12), (Bytes{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}));
    EXPECT_EQ(ParseHexBytes("A1B2C3D4E5F", 12), std::nullopt);
    EXPECT_EQ(ParseHexBytes("A1B2C3D4E5F6A", 12), std::nullopt);
    EXPECT_EQ(ParseHexBytes("A1B2C3D4E5G6", 12), std::nullopt);
    EXPECT_EQ(ParseHexBytes("0102030405060708", 14), std::nullopt);
    EXPECT_EQ(HexText({0x00, 0x5A}), "005A");
}

class AerocommDialog : public dialogtest::SimulatedLink {
protected:
    void SetUp() override
    {
        SimulatedLink::SetUp();
        // The radio is attached after the base set-up, once the simulated autopilot it hangs on is
        // running.
        radio.Attach();
    }
    void TearDown() override
    {
        // The dialog is destroyed before the link is torn down, so closing it can still leave
        // command mode over a live port.
        dialog.reset();
        SimulatedLink::TearDown();
    }

    CAerocommDlg& Open()
    {
        dialog = std::make_unique<CAerocommDlg>(protocol, port);
        dialog->show();
        return *dialog;
    }
    void Click(int id) { dialog->Item<QAbstractButton>(id)->click(); }
    QString Text(int id) const { return dialog->GetDlgItemText(id); }
    void Type(int id, const QString& text) { dialog->SetDlgItemText(id, text); }
    // This reads the radio's EEPROM image directly, bypassing the dialog, to check what a write
    // actually stored.
    std::uint8_t Eeprom(std::uint8_t address) const { return radio.Eeprom()[address]; }
    Bytes Eeprom(std::uint8_t address, std::size_t count) const
    {
        const auto image = radio.Eeprom();
        // The slice takes count bytes starting at address.
        return Bytes(image.begin() + address, image.begin() + address + count);
    }
    QStringList Log() const
    {
        QStringList lines;
        auto* list = dialog->Item<QListWidget>(CAerocommDlg::LogList);
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
    // The field's index in CAerocommDlg::Fields().
    static std::size_t FieldAt(std::uint8_t address)
    {
        const auto& fields = CAerocommDlg::Fields();
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].address == address)
                return i;
        // When no field has the address, this returns fields.size(), one past the last field.
        return fields.size();
    }

    // The radio is built on the autopilot of the base fixture.
    sim::SimRadioModem radio{autopilot};
    std::unique_ptr<CAerocommDlg> dialog;
};

TEST_F(AerocommDialog, OpeningEntersCommandModeAndShowsTheModemsSettings)
{
    Open();
    // Opening the dialog alone puts the radio into command mode and reads its settings.
    EXPECT_TRUE(radio.InCommandMode());
    EXPECT_EQ(dialog->windowTitle(), "Aerocomm configuration: AC4868-250 v2.1 simulated radio modem");
    EXPECT_TRUE(dialog->Item<QRadioButton>(CAerocommDlg::ServerRadio)->isChecked());
    // API Control 0x21: unicast only (bit 5) and auto config (bit 0).
    EXPECT_TRUE(dialog->Item<QCheckBox>(CAerocommDlg::UnicastOnly)->isChecked());
    EXPECT_FALSE(dialog->Item<QCheckBox>(CAerocommDlg::RtsEnable)->isChecked());
    EXPECT_TRUE(dialog->Item<QCheckBox>(CAerocommDlg::AutoConfig)->isChecked());
    EXPECT_TRUE(dialog->Item<QRadioButton>(CAerocommDlg::BroadcastRadio)->isChecked());
    EXPECT_FALSE(dialog->Item<QCheckBox>(CAerocommDlg::DesEnable)->isChecked());
    // The group title shows the maximum power range as read from the radio.
    EXPECT_EQ(Text(CAerocommDlg::MaxPowerGroup), "Max Power (00..60)");
    EXPECT_EQ(dialog->Item<QComboBox>(CAerocommDlg::BaudCombo)->currentText(), "57600 (28800)");
    EXPECT_FALSE(dialog->GetDlgItem(CAerocommDlg::EnterAt)->isEnabled());
    // The first two log lines are the command-mode entry sent and the answer received.
    EXPECT_EQ(Log().front(), "Out: 41 54 2B 2B 2B 0D ");
    EXPECT_EQ(Log()[1], "In: CC 43 4F 4D ");
    dialogtest::Screenshot(*dialog, "AerocommDlg");

    dialog->close();
    EXPECT_FALSE(radio.InCommandMode()) << "closing leaves the command mode";
    std::array<std::uint16_t, 22> times{};
    // The time-slot read shows ordinary modem frames getting through once the dialog has closed.
    EXPECT_EQ(modem.ReadTimeSlots(1, times), linkstatus::Ok) << "and frames reach the autopilot again";
}

TEST_F(AerocommDialog, ReadsShowHexOrErr)
{
    // Address 0x40 is preset to 0x0B so its read has a known value to show.
    radio.SetEeprom(0x40, Bytes{0x0B});
    Open();
    Click(CAerocommDlg::ReadButtonOf(FieldAt(0x40)));
    // This field shows 0x0B as "B", while the field at 0x3C below shows two digits.
    EXPECT_EQ(Text(1041), "B");
    Click(CAerocommDlg::ReadButtonOf(FieldAt(0x3C)));
    EXPECT_EQ(Text(1072), "05");
    Click(CAerocommDlg::ReadDid);
    // The destination ID and the MAC are each read as six bytes and shown as twelve hex digits.
    EXPECT_EQ(Text(CAerocommDlg::DestinationEdit), "005067123456");
    Click(CAerocommDlg::ReadMac);
    EXPECT_EQ(Text(CAerocommDlg::MacEdit), "005067ABCDEF");
    radio.ShortenAnswers(1);
    Click(CAerocommDlg::ReadButtonOf(FieldAt(0x3C)));
    EXPECT_EQ(Text(1072), "Err") << "3 bytes answer a one-byte read";
    // Inputs 0x02 set only bit 1, which gives GI0 = 0 and GI1 = 1. An ADC value of 0x200 is 512
    // and shows as 50%, and an RSSI of 0x9C shows as 156.
    radio.SetInputs(0x02, 0x200, 0x9C, 27);
    Click(CAerocommDlg::ReadAdcButton);
    EXPECT_EQ(Text(CAerocommDlg::AdcGroup), "ADC = 512 (50%)");
    Click(CAerocommDlg::ReadInputs);
    EXPECT_EQ(Text(CAerocommDlg::InputsGroup), "GI0 = 0, GI1 = 1");
    Click(CAerocommDlg::RssiButton);
    // The RSSI reading replaces the inputs text in the same group.
    EXPECT_EQ(Text(CAerocommDlg::InputsGroup), "RSSI = 156");
    Click(CAerocommDlg::ReadTemperature);
    EXPECT_EQ(Text(CAerocommDlg::TemperatureGroup), "Temperature = 27 °C");
}

TEST_F(AerocommDialog, WritesTakeOnlyValidHexWithinTheLabelledRange)
{
    Open();
    // The write button is found through the field's EEPROM address rather than a fixed ID.
    const int channelWrite = CAerocommDlg::WriteButtonOf(FieldAt(0x40));
    struct Case {
        int edit;
        int button;
        const char* text;
        std::uint8_t address;
        std::optional<std::uint8_t> written;
    };
    const Case cases[] = {
        {1041, channelWrite, "2x5", 0x40, std::nullopt},
        {1041, channelWrite, "", 0x40, std::nullopt},
        {1041, channelWrite, "0b", 0x40, 0x0B},
        {1072, CAerocommDlg::WriteButtonOf(FieldAt(0x3C)), "00", 0x3C, std::nullopt},
        {1035, CAerocommDlg::WriteButtonOf(FieldAt(0x58)), "01", 0x58, std::nullopt},
        {1035, CAerocommDlg::WriteButtonOf(FieldAt(0x58)), "02", 0x58, 0x02},
        {1050, CAerocommDlg::WriteButtonOf(FieldAt(0x63)), "61", 0x63, std::nullopt},
        {1050, CAerocommDlg::WriteButtonOf(FieldAt(0x63)), "60", 0x63, 0x60},
    };
    for (const Case& c : cases) {
        // Before each case, 0xAA is stored at the address, so a refused write leaves it there
        // unchanged.
        radio.SetEeprom(c.address, Bytes{0xAA});
        Type(c.edit, c.text);
        const std::size_t boxes = ui.boxes.size();
        // A refused input raises one message box, answered Ok in advance so the click returns.
        if (!c.written)
            ui.answerNextBox(platform::BoxAnswer::Ok);
        Click(c.button);
        EXPECT_EQ(Eeprom(c.address), c.written.value_or(0xAA)) << c.text;
        // An accepted write raises no box, and a refused one raises exactly one.
        EXPECT_EQ(ui.boxes.size(), boxes + (c.written ? 0 : 1)) << c.text;
    }

    ui.answerNextBox(platform::BoxAnswer::Ok);
    // Eleven digits are refused. Byte 0x75, the last of the six destination bytes from 0x70, keeps
    // the 0x56 that was read.
    Type(CAerocommDlg::DestinationEdit, "A1B2C3D4E5F");
    Click(CAerocommDlg::WriteDid);
    EXPECT_EQ(radio.Eeprom()[0x75], 0x56);
    Type(CAerocommDlg::DestinationEdit, "A1B2C3D4E5F6");
    Click(CAerocommDlg::WriteDid);
    // Twelve digits write all six bytes from 0x70 in order.
    EXPECT_EQ(Eeprom(0x70, 6), (Bytes{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}));

    // Ticking "RTS Enable" with the API Control byte 0x21 as read writes 0x25.
    Click(CAerocommDlg::RtsEnable);
    EXPECT_EQ(Eeprom(0x56), 0x25);
    // Choosing addressed mode clears the byte at 0x45, and ticking DES enable then sets 0x40 in
    // it.
    Click(CAerocommDlg::AddressedRadio);
    EXPECT_EQ(Eeprom(0x45), 0x00);
    Click(CAerocommDlg::DesEnable);
    EXPECT_EQ(Eeprom(0x45), 0x40);

    auto* baud = dialog->Item<QComboBox>(CAerocommDlg::BaudCombo);
    // Baud entry 5 writes its code 0xE8 at 0x42.
    dialogtest::Choose(baud, 5);
    EXPECT_EQ(Eeprom(0x42), 0xE8);
    const auto commandsBefore = radio.Commands().size();
    // Entry 6 is "Err", which sends no command, so the command count and the stored code stay the
    // same.
    dialogtest::Choose(baud, 6);
    EXPECT_EQ(radio.Commands().size(), commandsBefore) << "\"Err\" writes nothing";
    EXPECT_EQ(Eeprom(0x42), 0xE8);
}

TEST_F(AerocommDialog, TheDesKeyIsHiddenNeverLoggedAndClearedAfterWriting)
{
    Open();
    auto* key = dialog->Item<QLineEdit>(CAerocommDlg::DesKeyEdit);
    // The key field starts hidden, and "show" switches it to normal echo.
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    Click(CAerocommDlg::ReadDes);
    // Reading the DES key fills the field with fourteen hex digits, which is seven bytes.
    EXPECT_EQ(key->text(), "11223344556677");
    Click(CAerocommDlg::ShowDesKey);
    EXPECT_EQ(key->echoMode(), QLineEdit::Normal);

    ui.answerNextBox(platform::BoxAnswer::Ok);
    // Thirteen digits are refused, with one box, and byte 0xD0 keeps the key read earlier.
    Type(CAerocommDlg::DesKeyEdit, "A1B2C3D4E5F6A");
    Click(CAerocommDlg::WriteDes);
    EXPECT_EQ(radio.Eeprom()[0xD0], 0x11) << "13 digits write nothing";
    Type(CAerocommDlg::DesKeyEdit, "A1B2C3D4E5F6A7");
    Click(CAerocommDlg::WriteDes);
    EXPECT_EQ(Eeprom(0xD0, 7),
              (Bytes{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0xA7}));
    // After a successful write the key text is cleared from the field.
    EXPECT_TRUE(key->text().isEmpty());

    const QStringList log = Log();
    // The log records the command, address and length of the key read and write.
    EXPECT_TRUE(log.contains("Out: CC C0 D0 07 "));
    EXPECT_TRUE(log.contains("In: CC D0 07 "));
    EXPECT_TRUE(log.contains("Out: CC C1 D0 07 "));
    // No log line may contain the bytes of either key.
    for (const QString& line : log) {
        EXPECT_FALSE(line.contains("11 22 33")) << line.toStdString();
        EXPECT_FALSE(line.contains("A1 B2 C3")) << line.toStdString();
    }
}

TEST_F(AerocommDialog, UnknownBaudCodeSelectsErrAndAClosedPortDisablesTheFields)
{
    // The code 0xD0 at 0x42 matches no baud entry, so the combo shows "Err".
    radio.SetEeprom(0x42, Bytes{0xD0});
    Open();
    EXPECT_EQ(dialog->Item<QComboBox>(CAerocommDlg::BaudCombo)->currentText(), "Err");
    EXPECT_FALSE(dialog->GetDlgItem(CAerocommDlg::PortClosedNote)->isVisible());
    dialog->close();

    // With the protocol stopped, the dialog opens without a link. It sends nothing, shows the
    // port-closed note, and disables its fields.
    protocol.Stop();
    Open();
    EXPECT_TRUE(dialog->GetDlgItem(CAerocommDlg::PortClosedNote)->isVisible()) << "the dialog says why";
    EXPECT_EQ(Text(CAerocommDlg::PortClosedNote), CAerocommDlg::PortClosedText);
    dialogtest::Screenshot(*dialog, "AerocommDlgPortClosed");
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_FALSE(dialog->GetDlgItem(CAerocommDlg::ServerRadio)->isEnabled());
    EXPECT_FALSE(dialog->GetDlgItem(CAerocommDlg::RtsEnable)->isEnabled());
    EXPECT_FALSE(dialog->GetDlgItem(CAerocommDlg::DesEnable)->isEnabled());
    EXPECT_EQ(Text(CAerocommDlg::MaxPowerGroup), "Max Power (00..??]");
    Click(CAerocommDlg::ReadButtonOf(FieldAt(0x3C)));
    // A read attempted with the port closed shows "Err".
    EXPECT_EQ(Text(1072), "Err");
}

TEST_F(AerocommDialog, WorksOnThePortDirectlyWhileTheLinkIsStopped)
{
    // The protocol is stopped, but the port itself is opened, so the dialog must talk to the radio
    // over the bare port.
    protocol.Stop();
    ASSERT_EQ(port.Open(Com, 115200), linkstatus::Ok);
    Open();
    EXPECT_TRUE(radio.InCommandMode());
    EXPECT_TRUE(dialog->Item<QRadioButton>(CAerocommDlg::ServerRadio)->isChecked());
    dialog->close();
    EXPECT_FALSE(radio.InCommandMode());
    // The port was opened by the test, so the test closes it.
    port.Close();
}

} // namespace
