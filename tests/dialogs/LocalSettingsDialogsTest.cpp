/*
 * Tests the dialogs for locally stored settings: the COM port dialog with a faked port probe, the
 * real probe against a simulator in a redirected serial folder, and the FFT cache and properties
 * panel dialogs with their range checks. A fixture gives each test the Qt application, scripted
 * message-box answers and a settings tree, and choices are read back both from the tree and from
 * the saved registry.
 */
#include "dialogs/ComPortSetupDlg.h"
#include "dialogs/FFTConfigDlg.h"
#include "dialogs/PropertiesPanelConfigDlg.h"
#include "link/RS232.h"
#include "tests/dialogs/DialogTestSupport.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScriptedUiServices.h"
#include "tools/autopilot-sim/AutopilotSim.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace {

using platform::Dialog;

class LocalSettings : public ::testing::Test {
protected:
    // Declared first, so the application exists before the members below are built.
    QApplication& app = testsupport::QtTestApp();
    testsupport::TempConfigHome home;
    testsupport::ScriptedUiServices ui;
    SettingsTree settings;
};

// COM3 free, COM5 without permission, COM12 held by another program.
ComPortState FakePorts(int n)
{
    static const std::map<int, ComPortState> ports{
        {3, ComPortState::Free}, {5, ComPortState::NoPermission}, {12, ComPortState::InUse}};
    const auto found = ports.find(n);
    // Any port not in the map is absent.
    return found == ports.end() ? ComPortState::Absent : found->second;
}

QStringList Entries(QComboBox* combo)
{
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    return entries;
}

TEST_F(LocalSettings, ComPortDialogListsPortsInUseReportsPermissionAndStoresChoicesAtOnce)
{
    CComPortSetupDlg dialog(settings, nullptr, FakePorts);
    dialog.show();
    auto* ports = dialog.Item<QComboBox>(CComPortSetupDlg::PortList);
    auto* bauds = dialog.Item<QComboBox>(CComPortSetupDlg::BaudList);
    // Free and in-use ports are listed; COM5, which lacks permission, is left out and named in the
    // note instead.
    EXPECT_EQ(Entries(ports), (QStringList{"COM3", "COM12"}));
    EXPECT_EQ(ports->currentIndex(), -1) << "stored COM4 is absent";
    EXPECT_EQ(bauds->currentText(), "57600") << "the dialog's default when the key is missing";
    EXPECT_EQ(bauds->count(), 9);
    auto* note = dialog.Item<QLabel>(CComPortSetupDlg::PermissionNote);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains("COM5"));
    EXPECT_TRUE(note->text().contains("dialout"));
    dialogtest::Screenshot(dialog, "ComPortSetupDlg");

    // Picking stores the choice at once: COM12 and the first baud rate, 375000.
    dialogtest::Choose(ports, 1);
    dialogtest::Choose(bauds, 0);
    dialog.Item<QPushButton>(Dialog::IdCancel)->click();
    EXPECT_EQ(GetSettingUInt("ModemComPort", settings, 0), 12u);
    EXPECT_EQ(GetSettingUInt("ModemBaudRate", settings, 0), 375000u);
    SettingsTree saved;
    LoadSettingsFromRegistry(saved);
    EXPECT_EQ(GetSettingUInt("ModemComPort", saved, 0), 12u) << "saved before Cancel";
    EXPECT_EQ(GetSettingUInt("ModemBaudRate", saved, 0), 375000u);

    // Reopening selects the stored choices.
    dialog.show();
    EXPECT_EQ(ports->currentText(), "COM12");
    EXPECT_EQ(bauds->currentText(), "375000");
    dialog.reject();

    // A stored rate that is not offered selects nothing.
    PutSettingUInt("ModemBaudRate", settings, 125000);
    dialog.show();
    EXPECT_EQ(bauds->currentIndex(), -1);
    dialog.reject();
}

TEST_F(LocalSettings, PortProbeTellsFreeHeldAndMissingPorts)
{
    // Port files are looked up in this folder; the simulator opens COM7 there, and COM8 is a plain
    // file.
    testsupport::TempFolder serialDir;
    ::setenv("QBRGS_SERIAL_DIR", serialDir.path().c_str(), 1);
    sim::AutopilotSim autopilot;
    ASSERT_TRUE(autopilot.Start(7));
    std::ofstream(serialDir / "COM8") << "not a tty";

    EXPECT_EQ(ProbeComPort(7), ComPortState::Free);
    // A plain file is not a port, and COM9 does not exist.
    EXPECT_EQ(ProbeComPort(8), ComPortState::Absent);
    EXPECT_EQ(ProbeComPort(9), ComPortState::Absent);
    RS232 port;
    ASSERT_EQ(port.Open(7, 115200), linkstatus::Ok);
    // Once this process holds COM7 the probe reports it in use, yet the listing still includes it.
    EXPECT_EQ(ProbeComPort(7), ComPortState::InUse);
    EXPECT_EQ(ListComPorts().listed, std::vector<int>{7});
    port.Close();
    autopilot.Stop();
    ::unsetenv("QBRGS_SERIAL_DIR");
}

TEST_F(LocalSettings, FftDialogShowsUsageRoundedUpAndRefusesLimitsOutOfRange)
{
    struct Case {
        std::uint64_t bytes;
        const char* shown;
    };
    // Usage is shown in MB rounded up: 1 byte shows 1, 1048576 bytes show 1, one byte more shows
    // 2.
    for (const Case& c : {Case{0, "0"}, Case{1, "1"}, Case{1048576, "1"}, Case{1048577, "2"}}) {
        CFFTConfigDlg dialog(settings);
        dialog.SetCacheUsage(c.bytes, 3);
        dialog.show();
        EXPECT_EQ(dialog.GetDlgItemText(CFFTConfigDlg::ActualMemoryEdit), c.shown) << c.bytes;
        EXPECT_EQ(dialog.GetDlgItemText(CFFTConfigDlg::ActualEntriesEdit), "3");
        // 64 and 128 are the defaults when no limits are stored.
        EXPECT_EQ(dialog.GetDlgItemText(CFFTConfigDlg::MaxMemoryEdit), "64");
        EXPECT_EQ(dialog.GetDlgItemText(CFFTConfigDlg::MaxEntriesEdit), "128");
        dialog.reject();
    }
    EXPECT_TRUE(settings.empty()) << "Cancel stores nothing";

    struct Entry {
        const char* memory;
        const char* entries;
        bool accepted;
    };
    // 2048 MB with 65535 entries is accepted; one more, or 0, in either field is refused.
    for (const Entry& e : {Entry{"2049", "10", false}, Entry{"0", "10", false}, Entry{"64", "65536", false},
                           Entry{"64", "0", false}, Entry{"2048", "65535", true}}) {
        CFFTConfigDlg dialog(settings);
        dialog.show();
        dialog.SetDlgItemText(CFFTConfigDlg::MaxMemoryEdit, e.memory);
        dialog.SetDlgItemText(CFFTConfigDlg::MaxEntriesEdit, e.entries);
        if (!e.accepted)
            ui.answerNextBox(platform::BoxAnswer::Ok);
        dialog.Item<QPushButton>(Dialog::IdOk)->click();
        // A refused entry keeps the dialog open and shows a box whose text has "between".
        EXPECT_EQ(dialog.isVisible(), !e.accepted) << e.memory << " " << e.entries;
        if (!e.accepted) {
            ASSERT_FALSE(ui.boxes.empty());
            EXPECT_TRUE(ui.boxes.back().text.find("between") != std::string::npos);
            dialog.reject();
        }
    }
    // Only the accepted pair was stored.
    EXPECT_EQ(GetSettingUInt("FFT/Cache/MaxMemUsageMB", settings, 0), 2048u);
    EXPECT_EQ(GetSettingUInt("FFT/Cache/MaxEntriesCount", settings, 0), 65535u);
    CFFTConfigDlg shown(settings);
    shown.SetCacheUsage(5u * 1048576u + 10, 17);
    shown.show();
    dialogtest::Screenshot(shown, "FFTConfigDlg");
}

TEST_F(LocalSettings, RefreshRateOf101IsRefusedAnd0Accepted)
{
    CPropertiesPanelConfigDlg dialog(settings);
    dialog.show();
    // With nothing stored, the period shows the default of 1.
    EXPECT_EQ(dialog.GetDlgItemText(CPropertiesPanelConfigDlg::RefreshEdit), "1");
    dialogtest::Screenshot(dialog, "PropertiesPanelConfigDlg");
    dialog.SetDlgItemText(CPropertiesPanelConfigDlg::RefreshEdit, "101");
    ui.answerNextBox(platform::BoxAnswer::Ok);
    dialog.Item<QPushButton>(Dialog::IdOk)->click();
    // 101 is refused with a box, and the dialog stays open.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ui.boxes.size(), 1u);
    dialog.SetDlgItemText(CPropertiesPanelConfigDlg::RefreshEdit, "0");
    dialog.Item<QPushButton>(Dialog::IdOk)->click();
    EXPECT_FALSE(dialog.isVisible());
    // 0 is accepted and stored.
    EXPECT_EQ(GetPropertiesPanelRefreshPeriod(settings, 1), 0);
}

} // namespace
