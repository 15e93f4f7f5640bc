/*
 * Tests for the plot settings panels VariablePanel, XYPanel and SpectrumPanel, and for
 * CBaseDialog's number parsing and formatting. The PanelTest fixture starts the Qt test
 * application, fills a flight record set with 1000 samples and looks up the Alti variable. Each
 * test drives a panel the way a user would: SetData loads a DrawDesc, text is typed into line
 * edits, and combo entries are chosen by their data. It then checks what GetData returns, what it
 * writes into the DrawDesc, and which balloons the ui services record. A rejected GetData leaves
 * its target unchanged and shows a balloon on the edit at fault.
 */
#include "view2d/PlotPanels.h"
#include "view2d/SpectrumPanel.h"

#include "core/RecordSet.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/view2d/FlightRecordSet.h"
#include "tests/view2d/Printers.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

using namespace view2d;

namespace {

// Clears the edit, then sends real keystrokes, so the panel sees the text as typed input and not
// as text set by code.
void Type(CBaseDialog& panel, int id, const QString& text)
{
    auto* edit = panel.Item<QLineEdit>(id);
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Finds the row by its item data, not by its text. The ASSERT_GE only returns from this helper, so
// the calling test goes on. setCurrentIndex does not emit activated, so the signal is emitted by
// hand, as a user's choice would emit it.
void Choose(CBaseDialog& panel, int id, int value)
{
    QComboBox* combo = panel.Combo(id);
    const int row = combo->findData(value);
    ASSERT_GE(row, 0);
    combo->setCurrentIndex(row);
    emit combo->activated(row);
}

class PanelTest : public ::testing::Test {
protected:
    // The Qt application has to exist before any panel widget is built.
    PanelTest()
    {
        testsupport::QtTestApp();
        FillFlight(recordSet, 1000);
        alti = recordSet.GetVariableIndex("Alti");
    }

    // A time plot of Alti; every other field keeps its DrawDesc default.
    DrawDesc TimePlot() const
    {
        DrawDesc d;
        d.varYIndex = alti;
        d.varYName = "Alti";
        return d;
    }

    // No variables are set, since these tests only use the X-Y options.
    static DrawDesc XYPlot(int mode, int dataRange)
    {
        DrawDesc d;
        d.mode = mode;
        d.xySampling = SamplingXYDomain;
        d.dataRange = dataRange;
        return d;
    }

    // Returns an empty string when no balloon was shown, so a comparison fails instead of calling
    // back() on an empty list.
    std::string LastBalloonText() const { return ui.balloons.empty() ? std::string() : ui.balloons.back().text; }

    testsupport::ScriptedUiServices ui;
    logger::RecordSet recordSet;
    int alti = -1;
};

}  // namespace

// As the cases show, zero is accepted only as "0" or "0.0", and text after a number is ignored
// ("12abc" reads as 12), except for "0abc". NaN, infinities and values that overflow a double are
// rejected.
TEST(CBaseDialog, EditNumbers)
{
    struct Case {
        const char* text;
        std::optional<double> expected;
    } const cases[] = {
        {"0", 0.0},       {"0.0", 0.0},        {"0.00", std::nullopt}, {"-0", std::nullopt},
        {"", std::nullopt}, {"abc", std::nullopt}, {"12abc", 12.0},      {"-2.5", -2.5},
        {"1e3", 1000.0},  {"nan", std::nullopt}, {"inf", std::nullopt}, {"-INF", std::nullopt},
        {"1e999", std::nullopt}, {"0abc", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBaseDialog::ParseEditNumber(c.text), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(CBaseDialog::FormatEditValue(0.0001), "0.0001");
    // FormatEditValue keeps six significant digits, in the same way as %g: 1234567 becomes
    // 1.23457e+06.
    EXPECT_EQ(CBaseDialog::FormatEditValue(1234567.0), "1.23457e+06");
}

TEST(CBaseDialog, EditNumbersIgnoreTheUsersLocale)
{
    // The Polish locale uses a comma as its decimal separator, so a dot that still parses and
    // formats shows the locale is ignored.
    ASSERT_NE(std::setlocale(LC_ALL, "pl_PL.UTF-8"), nullptr) << "the pl_PL.UTF-8 locale must be generated";
    const auto read = CBaseDialog::ParseEditNumber("2.5");
    const std::string written = CBaseDialog::FormatEditValue(0.390625);
    // The locale is set back before the checks, so later tests run under "C" whatever the results
    // are.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(read, 2.5);
    EXPECT_EQ(written, "0.390625");
}

TEST_F(PanelTest, TimePlotUserRange)
{
    VariablePanel panel(recordSet, nullptr);
    DrawDesc d = TimePlot();
    d.varYDomainMode = DomainUserDefined;
    d.yDomainUserDefined = Range<double>{1.0, 2.0};
    panel.SetData(d);
    EXPECT_TRUE(panel.GetDlgItem(VariablePanel::idBegin)->isEnabled());

    // An end of 1 equals the begin of 1, which counts as invalid.
    Type(panel, VariablePanel::idEnd, "1");
    DrawDesc target = d;
    EXPECT_FALSE(panel.GetData(target));
    EXPECT_EQ(target, d);
    ASSERT_FALSE(ui.balloons.empty());
    EXPECT_EQ(ui.balloons.back().anchor, panel.GetDlgItem(VariablePanel::idEnd));
    EXPECT_EQ(ui.balloons.back().title, "Invalid end range");
    EXPECT_EQ(LastBalloonText(), "The end range must be greater than begin range");

    Type(panel, VariablePanel::idEnd, "nan");
    EXPECT_FALSE(panel.GetData(target));
    EXPECT_EQ(LastBalloonText(), "The end range must be a number");

    Type(panel, VariablePanel::idEnd, "250.5");
    ASSERT_TRUE(panel.GetData(target));
    EXPECT_EQ(target.yDomainUserDefined, (Range<double>{1.0, 250.5}));
}

TEST_F(PanelTest, TimePlotMinMaxShowsTheStatisticsAndDropsTheUserRange)
{
    VariablePanel panel(recordSet, nullptr);
    DrawDesc d = TimePlot();
    d.varYDomainMode = DomainUserDefined;
    d.yDomainUserDefined = Range<double>{1.0, 2.0};
    panel.SetData(d);
    int notices = 0;
    QObject::connect(&panel, &CBaseDialog::panelChanged, [&] { ++notices; });
    // Choosing min/max sends exactly one panelChanged notice. The begin and end edits then show
    // the variable's statistics and are disabled, and GetData clears the user range.
    Choose(panel, VariablePanel::idDisplayRange, DomainMinMax);
    EXPECT_EQ(notices, 1);
    const auto stats = recordSet.GetScalarStats(alti);
    EXPECT_EQ(panel.GetDlgItemText(VariablePanel::idBegin).toStdString(), CBaseDialog::FormatEditValue(stats->min));
    EXPECT_EQ(panel.GetDlgItemText(VariablePanel::idEnd).toStdString(), CBaseDialog::FormatEditValue(stats->max));
    EXPECT_FALSE(panel.GetDlgItem(VariablePanel::idBegin)->isEnabled());
    ASSERT_TRUE(panel.GetData(d));
    EXPECT_FALSE(d.yDomainUserDefined);
}

TEST_F(PanelTest, ChoosingSpectrumWritesOnlyTheMode)
{
    VariablePanel panel(recordSet, nullptr);
    DrawDesc d = TimePlot();
    d.varYDomainMode = DomainUserDefined;
    panel.SetData(d);
    // The garbage is never checked after the switch to spectrum, so no balloon appears.
    Type(panel, VariablePanel::idBegin, "garbage");
    Choose(panel, VariablePanel::idDrawStyle, ModeSpectrum);
    ASSERT_TRUE(panel.GetData(d));
    EXPECT_EQ(d.mode, ModeSpectrum);
    EXPECT_TRUE(ui.balloons.empty());
}

TEST_F(PanelTest, XYSamplingStepAndRatio)
{
    XYPanel panel(recordSet, nullptr);
    DrawDesc d = XYPlot(ModePoints, DataRangeVisible);
    panel.SetData(d);
    // The ratio combo's first entry carries the data value 1, the same value Choose selects below.
    EXPECT_EQ(panel.Combo(XYPanel::idRatioMode)->itemText(0), "Keep user defined");
    EXPECT_EQ(panel.Combo(XYPanel::idRatioMode)->itemData(0).toInt(), 1);

    Choose(panel, XYPanel::idSampling, SamplingUserDefined);
    EXPECT_EQ(panel.GetDlgItemText(XYPanel::idSamplingStep), "1");
    Type(panel, XYPanel::idSamplingStep, "-2");
    EXPECT_FALSE(panel.GetData(d));
    EXPECT_EQ(LastBalloonText(), "The sampling value must be a positive, non-zero number");
    Type(panel, XYPanel::idSamplingStep, "0.5");

    Choose(panel, XYPanel::idRatioMode, 1);
    EXPECT_EQ(panel.GetDlgItemText(XYPanel::idRatio), "1");
    struct Case {
        const char* text;
        bool accepted;
    } const cases[] = {{"0.0001", true}, {"10000", true}, {"0.0000999", false}, {"10000.01", false}, {"x", false}};
    // Both ratio bounds are inclusive: 0.0001 and 10000 pass, while 0.0000999 and 10000.01 fail.
    // When accepted, the ratio is stored exactly as typed.
    for (const Case& c : cases) {
        Type(panel, XYPanel::idRatio, c.text);
        DrawDesc target = d;
        EXPECT_EQ(panel.GetData(target), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(*target.xyAxisRatio, std::atof(c.text));
        }
    }
    // The last case, "x", fails as a non-number, before any range check.
    EXPECT_EQ(LastBalloonText(), "The ratio value must be a number");
    Type(panel, XYPanel::idRatio, "20000");
    panel.GetData(d);
    EXPECT_EQ(LastBalloonText(), "The ratio value must be greater than 0.0001 (1/10000) and less than 10000");
}

// An anchor of 0 marks the one case that should be accepted. Begin is checked before end, so a bad
// begin is reported even when end is fine, and an end equal to begin is rejected.
TEST_F(PanelTest, XYUserRangeNamesTheEditAtFault)
{
    XYPanel panel(recordSet, nullptr);
    DrawDesc d = XYPlot(ModeSegments, DataRangeUserDefined);
    d.dataRangeUserDefined = {1.0, 2.0};
    panel.SetData(d);
    struct Case {
        const char* begin;
        const char* end;
        int anchor;  // 0: accepted
        const char* title;
        const char* text;
    } const cases[] = {
        {"x", "5", XYPanel::idBegin, "Invalid begin range", "The begin range value must be a positive, non-zero number"},
        {"3", "x", XYPanel::idEnd, "Invalid end range", "The end range value must be a positive, non-zero number"},
        {"3", "3", XYPanel::idEnd, "Invalid end range", "The end range value must be greater than begin range"},
        {"3", "4.5", 0, "", ""},
    };
    for (const Case& c : cases) {
        ui.balloons.clear();
        Type(panel, XYPanel::idBegin, c.begin);
        Type(panel, XYPanel::idEnd, c.end);
        DrawDesc target = d;
        EXPECT_EQ(panel.GetData(target), c.anchor == 0) << c.begin << " " << c.end;
        if (c.anchor == 0) {
            EXPECT_EQ(target.dataRangeUserDefined, (Range<double>{3.0, 4.5}));
            EXPECT_TRUE(ui.balloons.empty());
            continue;
        }
        EXPECT_EQ(target, d);
        ASSERT_FALSE(ui.balloons.empty());
        EXPECT_EQ(ui.balloons.back().anchor, panel.GetDlgItem(c.anchor));
        EXPECT_EQ(ui.balloons.back().title, c.title);
        EXPECT_EQ(LastBalloonText(), c.text);
    }
}

TEST_F(PanelTest, SpectrumLimits)
{
    // The last two arguments are the visible time window, used when the data range is the visible
    // one.
    SpectrumPanel panel(recordSet, nullptr, 36000.0, 36020.0);
    DrawDesc d = TimePlot();
    d.mode = ModeSpectrum;
    d.spectrumTransformMode = TransformFixedFromHead;
    d.spectrumTransformSize = 256;
    panel.SetData(d);
    struct Case {
        int id;
        const char* text;
        const char* balloon;  // empty: accepted
    } const cases[] = {
        {SpectrumPanel::idLowDb, "-100", ""},
        {SpectrumPanel::idLowDb, "-100.5", "Rang emust be greater than -100 and less than 10"},
        {SpectrumPanel::idHighDb, "10", ""},
        {SpectrumPanel::idHighDb, "10.1", "Range must be greater than -100 and less than 10"},
        {SpectrumPanel::idHighDb, "-100", "Minimal range must be lower than maximal range"},
        {SpectrumPanel::idSize, "16", ""},
        {SpectrumPanel::idSize, "15", "DFT size must be greater than 16"},
        {SpectrumPanel::idSize, "16777217", "DFT size must not be greater than 16777216"},
        {SpectrumPanel::idSize, "1e300", "DFT size must not be greater than 16777216"},
        {SpectrumPanel::idSize, "many", "DFT size must be a integer number"},
    };
    for (const Case& c : cases) {
        // SetData resets every field before each case, so only the one typed edit differs from d.
        panel.SetData(d);
        Type(panel, c.id, c.text);
        ui.balloons.clear();
        DrawDesc target = d;
        const bool accepted = panel.GetData(target);
        // An empty balloon string marks a case that should be accepted.
        EXPECT_EQ(accepted, *c.balloon == '\0') << c.text;
        if (*c.balloon) {
            EXPECT_EQ(LastBalloonText(), c.balloon) << c.text;
        }
    }
    Type(panel, SpectrumPanel::idSize, "20.9");
    ASSERT_TRUE(panel.GetData(d));
    // A size of 20.9 is accepted and cut down to 20.
    EXPECT_EQ(d.spectrumTransformSize, 20);
}

TEST_F(PanelTest, SpectrumFrequencyText)
{
    // 1000 samples 20 ms apart: Nyquist 25 Hz.
    SpectrumPanel panel(recordSet, nullptr, 0.0, 0.0);
    DrawDesc d = TimePlot();
    d.mode = ModeSpectrum;
    d.dataRange = DataRangeAll;
    panel.SetData(d);
    EXPECT_EQ(panel.GetDlgItemText(SpectrumPanel::idSize), "1000");
    EXPECT_FALSE(panel.GetDlgItem(SpectrumPanel::idSize)->isEnabled());
    // 1000 samples 20 ms apart give 50 Hz, so the resolution is 50/1000 = 0.05 Hz. The size edit
    // shows the sample count and is disabled.
    EXPECT_EQ(panel.GetDlgItemText(SpectrumPanel::idFrequency), "0.05 Hz / 25 Hz");
    EXPECT_TRUE(ui.balloons.empty());  // evenly sampled

    d.spectrumTransformMode = TransformFixedFromTail;
    d.spectrumTransformSize = 256;
    panel.SetData(d);
    // A fixed size of 256 gives 50/256 = 0.1953125 Hz, shown with six significant digits as
    // 0.195312.
    EXPECT_EQ(panel.GetDlgItemText(SpectrumPanel::idFrequency), "0.195312 Hz / 25 Hz");

    d.dataRange = DataRangeVisible;  // the visible window [0, 0] holds no sample
    panel.SetData(d);
    EXPECT_EQ(panel.GetDlgItemText(SpectrumPanel::idFrequency), "");
}

TEST_F(PanelTest, SpectrumWarnsAboutUnevenSampling)
{
    logger::RecordSet jittered;
    const int time = jittered.AddVariable(logger::RecordSet::timeName, true);
    const int value = jittered.AddVariable("AcelZ", true);
    for (int i = 0; i < 200; ++i) {
        logger::Record record;
        // Odd samples are shifted by 4 ms, so the gaps alternate between 14 ms and 6 ms.
        logger::SetRecordValue(record.values, time, 0.01 * i + (i % 2 ? 0.004 : 0.0));
        logger::SetRecordValue(record.values, value, std::sin(i * 0.1));
        jittered.AppendOrMergeLast(std::move(record));
    }
    SpectrumPanel panel(jittered, nullptr, 0.0, 10.0);
    DrawDesc d;
    d.varYIndex = value;
    d.mode = ModeSpectrum;
    panel.SetData(d);
    // SetData alone shows exactly one warning about the uneven sampling.
    ASSERT_EQ(ui.balloons.size(), 1u);
    EXPECT_EQ(ui.balloons.back().title, "DFT data redistribution warning");
    EXPECT_EQ(ui.balloons.back().icon, platform::BoxIcon::Warning);
    EXPECT_EQ(panel.SamplingStats().sampleCount, 200u);

    d.spectrumTransformMode = TransformFixedFromHead;
    panel.SetData(d);
    Type(panel, SpectrumPanel::idSize, "512");
    ui.balloons.clear();
    ASSERT_TRUE(panel.GetData(d));  // accepted all the same
    // A size of 512 is more than the 200 samples available, yet it is accepted and only a balloon
    // reports it.
    EXPECT_EQ(ui.balloons.back().text, "DFT size is greater than available data samples (200)");
}
