#pragma once

#include "dialogs/AerocommModem.h"
#include "dialogs/RawPort.h"
#include "platform/framework/Dialog.h"

#include <cstdint>
#include <optional>
#include <vector>

class Protocol;
class RS232;

// "Aerocomm configuration": the local radio modem's command mode, entered when the dialog
// opens and left when it closes; its EEPROM fields read and written as hexadecimal text, its
// immediate commands, and a log of every byte sent and received (the DES key left out).
// While it is open the modem's bytes come to the dialog alone (RawPort).
class CAerocommDlg : public platform::Dialog {
    Q_OBJECT
public:
    static constexpr int DialogId = 314;
    static constexpr int EnterAt = 1023, LogList = 1024, ExitAt = 1025, StatusRequest = 1026;
    static constexpr int SetClient = 1027, SetServer = 1028, SleepButton = 1029, WakeButton = 1030;
    static constexpr int SetBroadcast = 1031, SetAddressed = 1032, ReadTemperature = 1034, SoftReset = 1042;
    static constexpr int ServerRadio = 1058, ClientRadio = 1059;
    static constexpr int UnicastOnly = 1060, AutoDestination = 1061, RtsEnable = 1062, FullDuplex = 1063,
                         AutoConfig = 1064;
    static constexpr int DesEnable = 1068, AddressedRadio = 1069, BroadcastRadio = 1070;
    static constexpr int TemperatureGroup = 1071, AdcGroup = 1084, ReadAdcButton = 1085, ReadInputs = 1086,
                         InputsGroup = 1087;
    static constexpr int WriteDac = 1089, Go0 = 1090, Go1 = 1091, WriteDo = 1092, DacValue = 1094, DacPeriod = 1095;
    static constexpr int MaxPowerGroup = 1110, IdButton = 1111, RssiButton = 1112, BaudCombo = 1113, ClearList = 1049;
    static constexpr int DestinationEdit = 1043, MacEdit = 1056, DesKeyEdit = 1053;
    // Our own numbers: the key's show toggle, and the read and write buttons of each field in
    // Fields() order (read 1500 + 2i, write 1501 + 2i), then DID, MAC and DES.
    static constexpr int ShowDesKey = 1054;
    static constexpr int FirstFieldButton = 1500;

    struct ByteField {
        std::uint8_t address;
        int edit;
        const char* label;
        const char* read;
        const char* write;
        bool shortFormat;   // "%X" rather than "%.2X"
        int minimum;
        int maximum;        // -1: up to the modem's own limit (address 8E)
    };
    static const std::vector<ByteField>& Fields();
    static int ReadButtonOf(std::size_t field) { return FirstFieldButton + 2 * static_cast<int>(field); }
    static int WriteButtonOf(std::size_t field) { return ReadButtonOf(field) + 1; }
    // The buttons of the destination id, the MAC id (read only) and the DES key.
    static constexpr int ReadDid = 1530, WriteDid = 1531, ReadMac = 1532, ReadDes = 1534, WriteDes = 1535;
    // Why the dialog can do nothing: shown when it opens with the COM port closed.
    static constexpr int PortClosedNote = 1540;
    static constexpr const char* PortClosedText = "The COM port is closed: nothing reaches the radio modem, so its "
                                                  "settings cannot be read. Choose the port in Configuration > "
                                                  "Modem ComPort...";

    CAerocommDlg(Protocol& protocol, RS232& port, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void AddLog(const std::string& line);
    QWidget* BuildFields();
    QWidget* BuildModes();
    QWidget* BuildCommands();
    void ReadField(std::size_t field);
    void WriteField(std::size_t field);
    void ReadDestination();
    void WriteDestination();
    void ReadDesKey();
    void WriteDesKey();
    void WriteBits(std::uint8_t address, std::optional<std::uint8_t>& kept, std::uint8_t bit, bool set);
    void OnBaudSelected();
    void ReadIdentification(bool toCaption);
    bool Refuse(int edit, const QString& message);

    RawPort raw;
    AerocommModem modem;
    std::optional<std::uint8_t> apiControl;
    std::optional<std::uint8_t> control0;
    std::optional<std::uint8_t> maxPowerLimit;
};
