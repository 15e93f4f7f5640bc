/*
 * Tests the temperature calibration dialog: the static coefficient math on two calibration points,
 * and the dialog's reads, live sensor sampling and saves over the simulated link. Opening first
 * sends C50:0 and then reads coefficients and offsets. A save writes the changed values and then
 * sends C52:0 and C51:0, and leaving sends C50:1. Floats builds the byte replies that
 * commands.SetFixedReply returns for sensor commands.
 */
#include "dialogs/TempCalDlg.h"
#include "tests/dialogs/DialogTestEnv.h"

#include <QAbstractButton>
#include <QTabBar>

namespace {

using dialogtest::DialogTest;
using dialogtest::TypeInto;
using platform::BoxAnswer;

// Each float takes four bytes, so seven readings make a 28-byte reply.
std::vector<std::uint8_t> Floats(std::vector<float> values)
{
    std::vector<std::uint8_t> bytes(4 * values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        WriteFloat(&bytes[4 * i], values[i]);
    return bytes;
}

class TempCalDlgTest : public DialogTest {
protected:
    void Open()
    {
        dlg.show();
        autopilot.ClearRequests();
    }
    QString Text(int id) const { return dlg.GetDlgItemText(id); }
    void Click(int id) { dlg.Item<QAbstractButton>(id)->click(); }

    CTempCalDlg dlg{modem, protocol};
};

// CoefL is (vr − vl) / (tr − tl) = (100 − 100.5) / (25 − 10) = −0.5 / 15. When both temperatures
// are equal it returns 0 rather than empty. A temperature of exactly 0 gives no value, and CoefH
// gives none while its own point is 0.
TEST(CTempCalDlgMath, Coefficients)
{
    CTempCalDlg::Points p;
    p.tl = 10;
    p.vl = 100.5f;
    p.tr = 25;
    p.vr = 100;
    EXPECT_NEAR(*CTempCalDlg::CoefL(p), -0.5f / 15, 1e-6);
    EXPECT_FALSE(CTempCalDlg::CoefH(p)) << "TH and VH are 0";
    p.tl = 25;
    EXPECT_EQ(*CTempCalDlg::CoefL(p), 0.0f);
    p.tl = 0;
    EXPECT_FALSE(CTempCalDlg::CoefL(p)) << "a point at exactly 0 °C blocks the side";
}

TEST_F(TempCalDlgTest, OpeningReadsCoefficientsThenOffsets)
{
    // The preset lies outside the range named in the comment; the test expects it to be read
    // without error.
    SetFramFloat(1540, 7.5f); // outside -5..5
    dlg.show();
    // C50:0 comes before the 29 reads, so the dialog sends it before any FRAM access.
    std::vector<std::string> expected = {"C50:0"};
    for (int address : {1536, 1540, 1544, 1548, 1340, 1344, 1348, 1352, 1356, 1360, 1364, 1368, 1372, 1376, 1380, 1384,
             1672, 1676, 1680, 1684, 1688, 1692, 1520, 1332, 1336, 1532, 1512, 1328, 1516})
        expected.push_back("R" + std::to_string(address) + "/4");
    EXPECT_EQ(Requests(), expected);
    EXPECT_EQ(Text(1254), "-3.000e-02");
    EXPECT_EQ(Text(1252), "1.000e+00");
    EXPECT_EQ(Text(1155), "Temp CoefL [m/°C]");
    EXPECT_EQ(Text(1280), "0.25");
    EXPECT_FALSE(dlg.GetDlgItem(1156)->isEnabled());
}

// The coefficient is recomputed as soon as the points are typed: −0.5 / 15 = −3.333e-02. Button
// 1156 becomes enabled only after 1146 is retyped as "100.5".
TEST_F(TempCalDlgTest, TypedPointsGiveACoefficientThatSaveWritesEveryTime)
{
    Open();
    TypeInto(dlg.GetDlgItem(1147), "10");
    TypeInto(dlg.GetDlgItem(1146), "100,5");
    TypeInto(dlg.GetDlgItem(1150), "25");
    TypeInto(dlg.GetDlgItem(1259), "100");
    EXPECT_EQ(Text(1254), "-3.333e-02 m/°C");
    EXPECT_FALSE(dlg.GetDlgItem(1156)->isEnabled()) << "a room value alone does not offer the low side's save";
    TypeInto(dlg.GetDlgItem(1146), "100.5");
    EXPECT_TRUE(dlg.GetDlgItem(1156)->isEnabled());
    EXPECT_TRUE(dlg.GetDlgItem(1139)->isEnabled());
    Click(1156);
    // The save writes 1536, then sends C52:0 and C51:0, and disables its button again.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"W1536/4", "C52:0", "C51:0"}));
    EXPECT_NEAR(FramFloat(1536), -0.0333333f, 1e-6);
    EXPECT_FALSE(dlg.GetDlgItem(1156)->isEnabled());
    autopilot.ClearRequests();
    Click(platform::Dialog::IdOk);
    ASSERT_FALSE(Requests().empty());
    // A later OK still writes 1536 first, because the value stays marked as changed after the
    // earlier save.
    EXPECT_EQ(Requests().front(), "W1536/4") << "the flags stay set";
}

TEST_F(TempCalDlgTest, ThermometerOffsetsFromTheirMeansInsideTheirRange)
{
    Open();
    TypeInto(dlg.GetDlgItem(1150), "25");
    // Each offset is reading − 25 °C: 30 gives 5.00, 26 gives 1.00, 27 gives 2.00 and 28 gives
    // 3.00. Readings 80, 0 and −40 fall outside the accepted range and keep the 0.25 read at
    // opening. The save then writes only the four changed offsets.
    commands.SetFixedReply(command::ReadThermometers, Floats({30, 80, 0, 26, -40, 27, 28}));
    Click(1139);
    EXPECT_GE(AllRequests().size(), 20u);
    EXPECT_EQ(Text(1280), "5.00"); // reading 0: "Termocouple ref."
    EXPECT_EQ(Text(1274), "0.25") << "80 is out";
    EXPECT_EQ(Text(1275), "0.25") << "0 is out";
    EXPECT_EQ(Text(1276), "1.00");
    EXPECT_EQ(Text(1277), "0.25") << "-40 is out";
    EXPECT_EQ(Text(1278), "2.00");
    EXPECT_EQ(Text(1273), "3.00"); // reading 6: "Altitude Kombrel"
    autopilot.ClearRequests();
    Click(1156);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"W1520/4", "W1532/4", "W1512/4", "W1516/4", "C52:0", "C51:0"}));
}

TEST_F(TempCalDlgTest, LiveReadingsFillThePointOfTheChosenTemperature)
{
    Open();
    // The third float is the temperature of the point, and the first two feed the two tabs.
    commands.SetFixedReply(command::ReadPneumaticValues, Floats({120, 15, 10}));
    Click(1261); // low point
    dlg.Item<QAbstractButton>(1263)->click();
    commands.SetFixedReply(command::ReadPneumaticValues, Floats({119.5f, 15.5f, 25}));
    Click(1261); // room point
    EXPECT_GE(AllRequests().size(), 128u);
    EXPECT_EQ(Text(1147), "10.00");
    EXPECT_EQ(Text(1259), "119.500");
    EXPECT_EQ(Text(1254), "-3.333e-02");
    dlg.Item<QTabBar>(1145)->setCurrentIndex(1);
    // Tab 1 uses the second float: (15.5 − 15) / (25 − 10) = +3.333e-02, the sign opposite to tab
    // 0.
    EXPECT_EQ(Text(1254), "3.333e-02");
    EXPECT_EQ(Text(1146), "15.000");
}

TEST_F(TempCalDlgTest, OkSavesResetsTheModesAndSwitchesTelemetryOn)
{
    Open();
    Click(1184); // Init: every coefficient 0, written on save
    Click(platform::Dialog::IdOk);
    const auto requests = Requests();
    // After Init, OK writes all 22 coefficients and then sends four commands. The save's C52:0 and
    // C51:0 come first, then C52:0 again and C50:1.
    ASSERT_EQ(requests.size(), 22u + 4);
    EXPECT_EQ(requests.front(), "W1536/4");
    // The save's modes, then the reset of both (its 51 shown once), then telemetry on.
    EXPECT_EQ(std::vector<std::string>(requests.end() - 4, requests.end()),
        (std::vector<std::string>{"C52:0", "C51:0", "C52:0", "C50:1"}));
    EXPECT_EQ(FramFloat(1692), 0.0f);
}

TEST_F(TempCalDlgTest, AbortWhileOpeningLeavesTheDialogEmpty)
{
    FailFram(1344);
    ui.answerNextBox(BoxAnswer::Abort);
    dlg.show();
    // Reading stops at the failed address. Cancel then sends only C50:1, with no save and no C52
    // or C51.
    EXPECT_EQ(Requests().back(), "R1344/4");
    EXPECT_EQ(Text(1254), "");
    autopilot.ClearRequests();
    Click(platform::Dialog::IdCancel);
    EXPECT_EQ(Requests(), std::vector<std::string>{"C50:1"});
}

TEST_F(TempCalDlgTest, Screenshot)
{
    dlg.show();
    TypeInto(dlg.GetDlgItem(1147), "10");
    TypeInto(dlg.GetDlgItem(1146), "100,5");
    TypeInto(dlg.GetDlgItem(1150), "25");
    TypeInto(dlg.GetDlgItem(1259), "100");
    dialogtest::SaveScreenshot(dlg, "TempCalDlg");
}

} // namespace
