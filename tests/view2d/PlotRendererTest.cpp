/*
 * Pixel tests of PlotRenderer. They cover how Divide and Join split and scale bands, that time
 * plots resampled together draw as each alone, widening of constant ranges, value and time ticks
 * and labels, XY scaling and points, sampling settings that must still return, tiny geometries,
 * and spectrum labels and peaks. Canvas owns a record set, a view state over all its time, a
 * style, a transform cache and a black image. Draw renders one node into a band, Paint renders a
 * whole layout with its margins and cursors, and Is, RowsOf and Count read colours back. TimePlot
 * and XYPlot fill a DrawDesc for the two kinds of leaf.
 */
#include "view2d/PlotRenderer.h"

#include "tests/support/QtTestApp.h"
#include "tests/view2d/PlotFixtures.h"
#include "view2d/TransformCache.h"
#include "view2d/ViewState.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>


using plottest::Leaf;
using plottest::Node;

namespace {

// Colour refs are compared through ColorFromRef, never as raw pixel values.
constexpr std::uint32_t red = 0x000000FF;
constexpr std::uint32_t green = 0x0000FF00;

// A record set, a view state over all of it and a renderer painting into an image.
class Canvas {
public:
    // The canvas owns the set, the state spans its whole time range, and the image starts black,
    // so any plot colour read back was drawn.
    Canvas(std::unique_ptr<logger::RecordSet> records, int width, int height)
        : set(std::move(records)), image(width, height, QImage::Format_RGB32)
    {
        testsupport::QtTestApp();
        state.SetClientSize(width, height);
        const auto [first, last] = set->GetTimeRange();
        state.dataSpan = {first, last};
        state.timeWindow = state.dataSpan;
        image.fill(Qt::black);
    }

    int Index(const std::string& name) const { return set->GetVariableIndex(name); }

    // Renders node into the band from top down height rows, passing boost::none for both trailing
    // arguments and skipping the layout and margins that Paint adds.
    void Draw(const view2d::DrawTreeNode& node, int top, int height)
    {
        QPainter painter(&image);
        view2d::PlotRenderer(*set, state, style, cache, 0).DrawNode(painter, node, top, height, boost::none, boost::none);
    }
    void Paint(const view2d::Layout& layout, double cursor1, double cursor2)
    {
        QPainter painter(&image);
        view2d::PlotRenderer(*set, state, style, cache, 0).Paint(painter, layout, cursor1, cursor2);
    }

    // Coordinates outside the image read as false, so tests can probe near the edges.
    bool Is(int x, int y, std::uint32_t colorRef) const
    {
        return image.valid(x, y) && image.pixelColor(x, y) == view2d::ColorFromRef(colorRef);
    }
    // Rows of column x in the colour.
    std::vector<int> RowsOf(int x, std::uint32_t colorRef) const
    {
        std::vector<int> rows;
        for (int y = 0; y < image.height(); ++y)
            if (Is(x, y, colorRef))
                rows.push_back(y);
        return rows;
    }
    // Counts over the whole image, margins included.
    int Count(std::uint32_t colorRef) const
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += Is(x, y, colorRef);
        return count;
    }

    std::unique_ptr<logger::RecordSet> set;
    view2d::ViewState state;
    view2d::PlotStyle style;
    // Declared before cache, so it is built before cache{settings} takes it and destroyed after.
    SettingsTree settings;
    fftw3::TransformCache cache{settings};
    QImage image;
};

// Only the y variable and colour are set; mode, scale and the rest keep DrawDesc's defaults.
view2d::DrawDesc TimePlot(int variable, std::uint32_t color)
{
    view2d::DrawDesc desc;
    desc.varYIndex = variable;
    desc.color = color;
    return desc;
}

// The colour keeps its default; callers that read pixels set it themselves.
view2d::DrawDesc XYPlot(int mode, int xVariable, int yVariable, int sampling, int dataRange)
{
    view2d::DrawDesc desc;
    desc.mode = mode;
    desc.varXIndex = xVariable;
    desc.varYIndex = yVariable;
    desc.xySampling = sampling;
    desc.dataRange = dataRange;
    return desc;
}

TEST(PlotRenderer, DivideGivesEachChildItsBandTwelvePixelsApart)
{
    for (double value : {0.0, 1.0}) {
        // A value of 1 puts the line on each band's top row, and a value of 0 on its bottom row.
        Canvas canvas(plottest::MakeSet(50, 0, 1, {{"v", [value](double) { return value; }}}), 400, 340);
        view2d::DrawDesc desc = TimePlot(canvas.Index("v"), red);
        desc.varYDomainMode = view2d::DomainUserDefined;
        desc.yDomainUserDefined = Range<double>{0.0, 1.0};
        canvas.Draw(Node(view2d::NodeDivide, {Leaf(desc), Leaf(desc), Leaf(desc)}), 20, 300);
        // The gaps of 12 rows run from 114 to 126 and from 214 to 226, and the last band ends on
        // row 320, which is 20 + 300.
        const std::vector<int> expected = value == 1.0 ? std::vector<int>{20, 126, 226} : std::vector<int>{114, 214, 320};
        EXPECT_EQ(canvas.RowsOf(100, red), expected) << value;
    }
}

// Over many records the time plots of a paint are resampled on threads of their own, before
// any is drawn: the picture must be the one each leaf gives when drawn by itself.
TEST(PlotRenderer, TimePlotsResampledTogetherDrawAsEachAlone)
{
    // 200000 records at 0.01 s put many records on each pixel of a 900 px window. Each call builds
    // a fresh set, so the two canvases share no records.
    const auto flight = [] {
        return plottest::MakeSet(200'000, 0.0, 0.01,
                                 {{"Alti", [](double t) { return 100 + 50 * std::sin(t * 0.01) + std::sin(t * 7); }},
                                  {"Speed", [](double t) { return 20 + std::cos(t) * std::sin(t * 0.003); }},
                                  {"Vario", [](double t) { return std::sin(t * 0.1) + 0.3 * std::sin(t * 31); }}});
    };
    Canvas together(flight(), 900, 500);
    Canvas alone(flight(), 900, 500);
    // Indexes are taken from together's set; alone's is built the same way, so they match.
    const auto leaf = [&](const char* name, int mode, std::uint32_t color) {
        view2d::DrawDesc desc = TimePlot(together.Index(name), color);
        desc.mode = mode;
        return Leaf(desc);
    };
    const view2d::DrawTreeNode layout =
        Node(view2d::NodeDivide, {Node(view2d::NodeJoin, {leaf("Alti", view2d::ModeAverage, red),
                                                          leaf("Alti", view2d::ModeMinMax, green)}),
                                  leaf("Speed", view2d::ModeMin, 0x00FFFF00), leaf("Vario", view2d::ModeMax, 0x00FF00FF)});
    // Cursors beyond the window, so that only the plots differ in what is drawn last.
    const double away = -1e9;
    // together paints the whole layout at once. alone paints an empty layout for the frame and
    // axes, then draws the same tree into the plot band through DrawNode.
    together.Paint(layout, away, away);
    alone.Paint(boost::none, away, away);
    alone.Draw(layout, alone.state.topMargin, alone.state.PlotHeight());
    // Checks that the plots drew something, so equal images cannot be two empty frames.
    EXPECT_GT(together.Count(red) + together.Count(green), 1000);
    EXPECT_TRUE(together.image == alone.image);
}

TEST(PlotRenderer, ConstantVariablesGetARangeAroundTheirValue)
{
    // A zero-height range at v widens to span from 0 to 2v on v's side of zero, and at zero to
    // ±0.0001. A range with height is returned unchanged.
    EXPECT_EQ(view2d::PlotRenderer::Widen({5, 5}), (Range<double>{0, 10}));
    EXPECT_EQ(view2d::PlotRenderer::Widen({-5, -5}), (Range<double>{-10, 0}));
    EXPECT_EQ(view2d::PlotRenderer::Widen({0, 0}), (Range<double>{-0.0001, 0.0001}));
    EXPECT_EQ(view2d::PlotRenderer::Widen({1, 3}), (Range<double>{1, 3}));

    Canvas canvas(plottest::MakeSet(50, 0, 1, {{"v", [](double) { return 5.0; }}}), 400, 300);
    canvas.Draw(Leaf(TimePlot(canvas.Index("v"), red)), 50, 200);
    // Widened to [0, 10] over 200 rows from 50, the value 5 lands midway, on row 150.
    EXPECT_EQ(canvas.RowsOf(100, red), std::vector<int>{150});
}

TEST(PlotRenderer, JoinWithEqualScaleDrawsEveryChildOnTheUnionOfRanges)
{
    auto set = plottest::MakeSet(100, 0, 1, {{"a", [](double t) { return t < 50 ? 0.0 : 10.0; }},
                                             {"b", [](double t) { return t < 50 ? -5.0 : 3.0; }}});
    Canvas canvas(std::move(set), 400, 300);
    canvas.Draw(Node(view2d::NodeJoinEqualScale,
                     {Leaf(TimePlot(canvas.Index("a"), red)), Leaf(TimePlot(canvas.Index("b"), green))}),
                50, 150);
    // [-5, 10] over 150 px: 0 lies 100 px below the top, -5 on the bottom edge.
    EXPECT_TRUE(canvas.Is(60, 150, red));
    EXPECT_TRUE(canvas.Is(60, 200, green));

    // A common range of zero height is widened like a single one.
    Canvas flat(plottest::MakeSet(50, 0, 1, {{"v", [](double) { return 5.0; }}}), 400, 300);
    flat.Draw(Node(view2d::NodeJoinEqualScale, {Leaf(TimePlot(flat.Index("v"), red))}), 50, 200);
    EXPECT_EQ(flat.RowsOf(100, red), std::vector<int>{150});
}

TEST(PlotRenderer, ValueAxisLabelsEveryFiftyPixelsAndAlwaysZero)
{
    Canvas canvas(plottest::MakeSet(2, 0, 1, {}), 300, 300);
    {
        QPainter painter(&canvas.image);
        view2d::PlotRenderer::DrawValueAxis(painter, {-1, 1}, 40, 200, 100, view2d::ColorFromRef(red),
                                            canvas.style.font, true);
    }
    // Ticks every 50 rows from 40 to 240 span the 200-row band; for [-1, 1], zero falls on the
    // middle tick at 140.
    EXPECT_EQ(canvas.RowsOf(104, red), (std::vector<int>{40, 90, 140, 190, 240}));

    Canvas positive(plottest::MakeSet(2, 0, 1, {}), 300, 300);
    {
        QPainter painter(&positive.image);
        view2d::PlotRenderer::DrawValueAxis(painter, {10, 20}, 40, 200, 100, view2d::ColorFromRef(red),
                                            positive.style.font, false);
    }
    // With the last argument false the ticks are read at column 96 rather than 104, on the other
    // side of the 100 passed.
    EXPECT_EQ(positive.RowsOf(96, red), (std::vector<int>{40, 90, 140, 190, 240}));
}

TEST(PlotRenderer, XYWithAxisRatioKeepsBothScales)
{
    // x runs 0..100, y 0..10: with ratio 1 both use 0.1 units per pixel.
    auto set = plottest::MakeSet(101, 0, 1, {{"x", [](double t) { return t; }}, {"y", [](double t) { return t / 10; }}});
    // 1088 px leave 1000 px of plot, which at 0.1 units per pixel hold x's span of 100; y's span
    // of 10 then needs 100 rows.
    Canvas canvas(std::move(set), 1088, 500);
    view2d::DrawDesc desc =
        XYPlot(view2d::ModeSegments, canvas.Index("x"), canvas.Index("y"), view2d::SamplingXYDomain, view2d::DataRangeAll);
    desc.xyAxisRatio = 1.0;
    desc.color = red;
    canvas.Draw(Leaf(desc), 0, 400);
    int top = 1000, bottom = -1, right = -1;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 1088; ++x)
            if (canvas.Is(x, y, red)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                right = std::max(right, x);
            }
    EXPECT_NEAR(bottom - top, 100, 2);
    EXPECT_NEAR(right, 1039, 3);  // the last point is the mean over (99, 100]
}

TEST(PlotRenderer, XYPointsAreSinglePixelsOrFilledCircles)
{
    for (int thickness : {1, 4}) {
        Canvas canvas(plottest::MakeSet(5, 0, 1, {{"x", [](double t) { return t; }}, {"y", [](double t) { return t; }}}),
                      600, 400);
        view2d::DrawDesc desc =
            XYPlot(view2d::ModePoints, canvas.Index("x"), canvas.Index("y"), view2d::SamplingXDomain, view2d::DataRangeAll);
        desc.thickness = thickness;
        desc.color = red;
        canvas.Draw(Leaf(desc), 50, 300);
        // Samples 1 to 4 (the first v is after t0).
        if (thickness == 1)
            EXPECT_EQ(canvas.Count(red), 4);
        else
            EXPECT_GE(canvas.Count(red), 4 * 12);
    }
}

// No assertions: the test passes when every case returns. Steps of NaN, zero-like, negative and
// tiny size are covered. A step of 1e-3 over ±1e15 would take 2e18 steps, and adding 0.5 to 1e300
// leaves it unchanged, so that walk never advances.
TEST(PlotRenderer, SamplingThatCannotAdvanceOrReachesFarBeyondTheDataEnds)
{
    auto make = [] {
        return plottest::MakeSet(1000, 0, 0.01, {{"x", [](double t) { return std::sin(t); }},
                                                 {"y", [](double t) { return std::cos(t); }}});
    };
    struct Case {
        int sampling;
        double step;
        Range<double> range;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {view2d::SamplingUserDefined, nan, {0, 10}},
        {view2d::SamplingUserDefined, 1e-300, {0, 10}},
        {view2d::SamplingUserDefined, 1e-9, {0, 10}},
        {view2d::SamplingUserDefined, -1, {0, 10}},
        {view2d::SamplingUserDefined, 1e-3, {-1e15, 1e15}},
        {view2d::SamplingUserDefined, 0.5, {1e300, 1e301}},
        {view2d::SamplingNone, 0, {0, 10}},
        {17, 0, {0, 10}},
        {view2d::SamplingXYDomain, 0, {-1e300, 1e300}},
    };
    for (const Case& c : cases) {
        Canvas canvas(make(), 600, 400);
        view2d::DrawDesc desc =
            XYPlot(view2d::ModeSegments, canvas.Index("x"), canvas.Index("y"), c.sampling, view2d::DataRangeUserDefined);
        desc.xyUserSampling = c.step;
        desc.dataRangeUserDefined = c.range;
        canvas.Draw(Leaf(desc), 50, 300);
    }
}

TEST(PlotRenderer, SmallOrEmptyGeometryDrawsWithoutDividingByZero)
{
    // Every kind of leaf, at plot widths around and below one tick spacing, and zero-height bands.
    for (int width : {0, 44, 88, 89, 90, 120, 177, 178}) {
        Canvas canvas(plottest::MakeSet(500, 0, 0.01, {{"v", [](double t) { return std::sin(40 * t); }},
                                                       {"c", [](double) { return 0.0; }}}),
                      width, 200);
        view2d::DrawDesc spectrum = TimePlot(canvas.Index("v"), red);
        spectrum.mode = view2d::ModeSpectrum;
        spectrum.scale = view2d::ScaleRight;
        // A dB range of zero height, which a spectrum's scale must cope with.
        spectrum.spectrumYRangeDb = {-20, -20};
        // Odd widths use a log frequency axis and even ones a linear axis, so both scales meet the
        // small widths.
        spectrum.spectrumXScale = width % 2 ? view2d::XScaleLog : view2d::XScaleLinear;
        view2d::DrawDesc minMax = TimePlot(canvas.Index("v"), green);
        minMax.mode = view2d::ModeMinMax;
        minMax.scale = view2d::ScaleLeft;
        // Both x and y are the constant c, so the XY domain is a single point.
        view2d::DrawDesc xy = TimePlot(canvas.Index("c"), red);
        xy.mode = view2d::ModeSegments;
        xy.varXIndex = canvas.Index("c");
        xy.xySampling = view2d::SamplingScreenPixel;
        xy.dataRange = view2d::DataRangeVisible;
        view2d::DrawDesc user = TimePlot(canvas.Index("v"), red);
        // User domain mode with yDomainUserDefined left at its default.
        user.varYDomainMode = view2d::DomainUserDefined;
        const view2d::DrawTreeNode layout =
            Node(view2d::NodeDivide, {Leaf(spectrum), Leaf(minMax), Node(view2d::NodeJoinEqualScale, {Leaf(xy), Leaf(user)}),
                                      Node(view2d::NodeDivide, {}), Node(view2d::NodeJoin, {})});
        canvas.Paint(layout, 1.0, 2.0);
        // Bands of height 0 and 5 follow the full paint.
        canvas.Draw(layout, 10, 0);
        canvas.Draw(layout, 10, 5);
    }
}

TEST(PlotRenderer, TimeLabelsRoundToHundredthsAndCarry)
{
    // Seconds are shown as H:MM:SS.hh, with the hour padded by a space. Rounding to hundredths
    // carries: 3725.996 gives 3726.00, that is 1:02:06.00, and 86399.999 rounds to 86400, which
    // wraps to 0:00:00.00.
    EXPECT_EQ(view2d::PlotRenderer::TimeLabel(3725.996), " 1:02:06.00");
    EXPECT_EQ(view2d::PlotRenderer::TimeLabel(3725.25), " 1:02:05.25");
    EXPECT_EQ(view2d::PlotRenderer::TimeLabel(86399.999), " 0:00:00.00");
    EXPECT_EQ(view2d::PlotRenderer::TimeLabel(45296.07), "12:34:56.07");
}

TEST(PlotRenderer, TickLabelsShowTheRecordAtOrAfterTheTick)
{
    // Records at 3725.25, 3725.75, ... 3727.25.
    auto set = plottest::MakeSet(5, 3725.25, 0.5, {});
    const view2d::ViewState state;
    const view2d::PlotStyle style;
    SettingsTree settings;
    fftw3::TransformCache cache(settings);
    // The last argument is 0 for the renderer named time and 1 for the one named sample; their
    // labels below differ as time of day against record number.
    const view2d::PlotRenderer time(*set, state, style, cache, 0);
    const view2d::PlotRenderer sample(*set, state, style, cache, 1);
    struct Case {
        double t;
        const char* time;
        const char* sample;
    };
    // A tick before the first record takes record 0, one between records takes the next (3725.26
    // gives 3725.75, sample 1), and one past the end stays on record 4.
    const Case cases[] = {
        {3700.0, " 1:02:05.25", "0"},
        {3725.25, " 1:02:05.25", "0"},
        {3725.26, " 1:02:05.75", "1"},
        {3727.25, " 1:02:07.25", "4"},
        {3800.0, " 1:02:07.25", "4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(time.TickLabel(c.t), c.time) << c.t;
        EXPECT_EQ(sample.TickLabel(c.t), c.sample) << c.t;
    }
}

TEST(PlotRenderer, AxisTextLeavesTheBackgroundAsItWas)
{
    Canvas canvas(plottest::MakeSet(3600, 0, 1, {{"v", [](double t) { return t; }}}), 800, 300);
    canvas.Paint(view2d::Layout(Node(view2d::NodeDivide, {Leaf(TimePlot(canvas.Index("v"), red))})), 10, 20);
    // Text over an opaque background would light the label boxes up; the axis colour is the
    // brightest thing the bottom margin may hold.
    int labelPixels = 0;
    // The bottom 26 rows hold the time labels. The red channel of every pixel there stays at or
    // below 0x60, and over 100 pixels above 0x20 show that labels were drawn at all.
    for (int y = 300 - 26; y < 300; ++y)
        for (int x = 0; x < 800; ++x) {
            const QColor c = canvas.image.pixelColor(x, y);
            EXPECT_LE(c.red(), 0x60) << x << "," << y;
            labelPixels += c.red() > 0x20;
        }
    EXPECT_GT(labelPixels, 100);
}

TEST(PlotRenderer, SpectrumFrequencyLabelsByWidth)
{
    // Each plot width gets 88 px more for the window, matching the margins outside the plot.
    for (const auto& [plotWidth, labels] : {std::pair{600, 5}, std::pair{200, 2}}) {
        Canvas canvas(plottest::MakeSet(1000, 0, 0.01, {{"v", [](double t) { return std::sin(2 * M_PI * 5 * t); }}}),
                      plotWidth + 88, 300);
        view2d::DrawDesc desc = TimePlot(canvas.Index("v"), red);
        desc.mode = view2d::ModeSpectrum;
        canvas.Draw(Leaf(desc), 20, 200);
        int ticks = 0;
        for (int x = 0; x < canvas.image.width(); ++x)
            ticks += canvas.Is(x, 220 - 10, 0x606060);
        EXPECT_EQ(ticks, labels) << plotWidth;
        EXPECT_GT(canvas.Count(red), 100);
    }
}

// A pure sine has one bin far above its neighbours: the curve reaches that bin's level.
TEST(PlotRenderer, SpectrumDrawsThePeakOfItsBins)
{
    // 5 Hz, amplitude 2, 1000 samples at 100 Hz: 501 bins 0.1 Hz apart, one per pixel. Bin 50
    // holds (2 / 2)^2 = 1, which is 10 log10(1 / 2) dB against half the value range.
    Canvas canvas(plottest::MakeSet(1000, 0, 0.01, {{"v", [](double t) { return 2 * std::sin(2 * M_PI * 5 * t); }}}),
                  501 + 88, 300);
    view2d::DrawDesc desc = TimePlot(canvas.Index("v"), red);
    desc.mode = view2d::ModeSpectrum;
    canvas.Draw(Leaf(desc), 20, 200);
    const double db = 10 * std::log10(1.0 / 2.0);
    // The formula puts -80 dB on the bottom row 220 and 0 dB on the top row 20. With db about
    // -3.01 that gives 220 - 192.5, truncated to row 27.
    const int peakRow = static_cast<int>(220 - (db + 80) / 80 * 200);
    int top = 300, topX = -1;
    for (int x = 0; x < canvas.image.width(); ++x)
        for (int y : canvas.RowsOf(x, red))
            if (y < top) {
                top = y;
                topX = x;
            }
    EXPECT_NEAR(top, peakRow, 1);
    // At one bin per pixel, bin 50 lies 50 px right of the left margin.
    EXPECT_NEAR(topX, canvas.state.leftMargin + 50, 1);
}

} // namespace
