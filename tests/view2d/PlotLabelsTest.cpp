/*
 * Tests that the texts a PlotRenderer writes stay readable and true to their values. No two texts
 * overlap, none leaves the window or lies on a value axis, value labels carry enough decimals to
 * differ, and the frequency axis reads back the frequency of a drawn spectral peak. Paint renders
 * each layout twice with the same inputs. The first paint goes into TextRecorder, a paint device
 * whose engine keeps only text items and their boxes; the second goes into an RGB image for pixel
 * checks and optional screenshots. Leaf and Node build draw trees, and Circuit gives a flight-like
 * record set shared by the label tests.
 */
#include "view2d/PlotRenderer.h"

#include "tests/support/QtTestApp.h"
#include "tests/view2d/PlotFixtures.h"
#include "view2d/TransformCache.h"
#include "view2d/ViewState.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRectF>
#include <QTextItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <list>
#include <set>

namespace {

// A paint device that keeps every text drawn on it with the rectangle it covers and draws
// nothing else: what a pilot reads of a plot, without telling pixels of text from curves.
class TextRecorder : public QPaintDevice {
public:
    // One text item as drawn: its string, and a box in device pixels running from its ascent above
    // the baseline to its descent below.
    struct Text {
        QString text;
        QRectF rect;
    };

    // The engine holds a reference back to this device, so texts it records land in texts_ of the
    // very device being painted.
    TextRecorder(int width, int height) : width_(width), height_(height), engine_(*this) {}

    // QPainter asks the device for its engine; the member is mutable so this const method can hand
    // out the one engine that records.
    QPaintEngine* paintEngine() const override { return &engine_; }
    const std::vector<Text>& texts() const { return texts_; }

protected:
    // Sizes QPainter uses for layout and font scaling. Millimetres follow from 96 dpi and 25.4 mm
    // per inch, so 960 px give 254 mm. A pixel ratio of one keeps the recorded boxes in the same
    // pixels as the image painted by Paint.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return width_;
        case PdmHeight: return height_;
        case PdmWidthMM: return width_ * 254 / 960;
        case PdmHeightMM: return height_ * 254 / 960;
        case PdmNumColors: return 0;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    // Every drawing call other than text does nothing, so only text items reach texts_. Claiming
    // AllFeatures keeps QPainter from emulating features, so text arrives as text items rather
    // than as paths.
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder& device) : QPaintEngine(AllFeatures), device_(device) {}
        // begin always succeeds so a painter can open on the device, and state changes are ignored
        // because each text item carries its own metrics.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawLines(const QLine*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawRects(const QRect*, int) override {}
        void drawRects(const QRectF*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawPoints(const QPoint*, int) override {}
        // A baseline at (10, 50) with ascent 9, descent 3 and width 40 records the box (10, 41) of
        // size 40x12.
        void drawTextItem(const QPointF& baseline, const QTextItem& item) override
        {
            device_.texts_.push_back({item.text(), QRectF(baseline.x(), baseline.y() - item.ascent(), item.width(),
                                                          item.ascent() + item.descent())});
        }
        // User marks the engine as none of Qt's own kinds.
        Type type() const override { return User; }

    private:
        TextRecorder& device_;
    };

    int width_;
    int height_;
    mutable Engine engine_;
    // Appended to by Engine as a painter draws; nothing clears it, so one device serves one paint.
    std::vector<Text> texts_;
};

// Unlike plottest::Leaf, this fills every field the label tests vary. Time plots keep x at -1, and
// XY leaves pass their x variable.
view2d::DrawTreeNode Leaf(int y, view2d::DrawMode mode, view2d::AxisScale scale, int x = -1)
{
    view2d::DrawTreeNode node;
    node.type = view2d::NodeLeaf;
    node.desc.emplace();
    node.desc->varYIndex = y;
    node.desc->varXIndex = x;
    node.desc->mode = mode;
    node.desc->scale = scale;
    node.desc->color = 0x00FFFFFF;
    node.desc->dataRange = view2d::DataRangeAll;
    node.desc->xySampling = view2d::SamplingXYDomain;
    return node;
}

// Like plottest::Node, but typed by NodeType and with children required.
view2d::DrawTreeNode Node(view2d::NodeType type, std::list<view2d::DrawTreeNode> children)
{
    view2d::DrawTreeNode node;
    node.type = type;
    node.childNodes = std::move(children);
    return node;
}

// Ten minutes at 20 Hz of a circuit over a small field: latitude and longitude move in the
// fourth decimal of a degree, altitude and speed by tens, an accelerometer shakes.
std::unique_ptr<logger::RecordSet> Circuit()
{
    // 12000 records at 0.05 s apart span 600 s, the ten minutes. AcelZ's sines at 7 and 21 rad/s
    // give its spectrum clear peaks.
    return plottest::MakeSet(12000, 37920.0, 0.05,
                             {{"Alti", [](double t) { return 120 + 10 * std::sin(t / 20); }},
                              {"Speed", [](double t) { return 18 + 3 * std::cos(t / 35); }},
                              {"GLati", [](double t) { return 20.91 + 0.0021 * std::sin(t / 30); }},
                              {"GLong", [](double t) { return -17.52 + 0.0014 * std::cos(t / 30); }},
                              {"AcelZ", [](double t) { return 9.81 + std::sin(7 * t) + 0.3 * std::sin(21 * t); }}});
}

// What Paint returns: the recorded texts, the size painted, and the pixels of the second paint.
struct Painted {
    std::vector<TextRecorder::Text> texts;
    int width;
    int height;
    QImage image;
};

// The texts and the picture of a paint. With QBRGS_SCREENSHOT_DIR set, a named paint is
// also saved as a picture for a person.
Painted Paint(const logger::RecordSet& set, const view2d::DrawTreeNode& root, int width, int height,
              const std::string& screenshot = {})
{
    // Called before any painter or font is made.
    testsupport::QtTestApp();
    view2d::ViewState state;
    state.SetClientSize(width, height);
    // The view spans all the data and the time window shows all of it, so every time axis covers
    // the whole set; the same first and last times are then passed as the cursors.
    const auto [first, last] = set.GetTimeRange();
    state.dataSpan = {first, last};
    state.timeWindow = state.dataSpan;
    const view2d::PlotStyle style;
    // TransformCache takes settings, which is declared first and so outlives the cache.
    SettingsTree settings;
    fftw3::TransformCache cache(settings);
    TextRecorder device(width, height);
    {
        // The painter is scoped so that it has ended before the texts are read.
        QPainter painter(&device);
        view2d::PlotRenderer(set, state, style, cache, 0).Paint(painter, view2d::Layout(root), first, last);
    }
    // The same paint again, into an image. Text positions come from the recorder, never from
    // pixels, so text and curves are not confused.
    QImage image(width, height, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        view2d::PlotRenderer(set, state, style, cache, 0).Paint(painter, view2d::Layout(root), first, last);
    }
    // A file is written only when the caller names a screenshot and the variable is set, so plain
    // runs write nothing.
    if (!screenshot.empty())
        if (const char* folder = std::getenv("QBRGS_SCREENSHOT_DIR"))
            image.save(QString(folder) + "/" + QString::fromStdString(screenshot) + ".png");
    return {device.texts(), width, height, image};
}

std::string Describe(const TextRecorder::Text& t)
{
    // Rounds the box outward to whole pixels for failure messages.
    const QRect r = t.rect.toAlignedRect();
    return t.text.toStdString() + " at (" + std::to_string(r.left()) + "," + std::to_string(r.top()) + " " +
           std::to_string(r.width()) + "x" + std::to_string(r.height()) + ")";
}

} // namespace

// However a layout stacks its panels, what is written on the plot can be read: no text lies
// on another, and none is cut by the window's edges.
TEST(PlotLabels, NoTextLiesOnAnotherNorLeavesTheWindow)
{
    const auto set = Circuit();
    const int alti = set->GetVariableIndex("Alti");
    const int speed = set->GetVariableIndex("Speed");
    const int lati = set->GetVariableIndex("GLati");
    const int longi = set->GetVariableIndex("GLong");
    const int acel = set->GetVariableIndex("AcelZ");
    // The log spectrum serves as the third panel of flight and as the first child of the joined
    // case.
    view2d::DrawTreeNode logSpectrum = Leaf(acel, view2d::ModeSpectrum, view2d::ScaleLeft);
    logSpectrum.desc->spectrumXScale = view2d::XScaleLog;
    view2d::DrawTreeNode rightSpectrum = Leaf(acel, view2d::ModeSpectrum, view2d::ScaleRight);
    // Three stacked panels: altitude and speed joined on left and right axes, latitude over
    // longitude as points, and the log-frequency spectrum.
    const view2d::DrawTreeNode flight =
        Node(view2d::NodeDivide, {Node(view2d::NodeJoin, {Leaf(alti, view2d::ModeAverage, view2d::ScaleLeft),
                                                          Leaf(speed, view2d::ModeAverage, view2d::ScaleRight)}),
                                  Leaf(lati, view2d::ModePoints, view2d::ScaleLeft, longi), logSpectrum});
    const struct {
        const char* name;
        view2d::DrawTreeNode root;
        int width;
        int height;
        const char* shot;
    } cases[] = {
        {"flight", flight, 1300, 900, "labels-flight"},
        {"flight, small window", flight, 700, 420, "labels-flight-small"},
        {"spectrum at the bottom, axis right", Node(view2d::NodeDivide, {Leaf(alti, view2d::ModeMinMax, view2d::ScaleRight),
                                                                         rightSpectrum}), 900, 500,
         "labels-spectrum-right"},
        {"spectrum joined with a time plot", Node(view2d::NodeJoin, {logSpectrum, Leaf(speed, view2d::ModeAverage,
                                                                                       view2d::ScaleRight)}), 900, 400,
         "labels-spectrum-joined"},
        {"six stacked panels", Node(view2d::NodeDivide, {Leaf(alti, view2d::ModeAverage, view2d::ScaleLeft),
                                                         Leaf(speed, view2d::ModeAverage, view2d::ScaleLeft),
                                                         Leaf(lati, view2d::ModeAverage, view2d::ScaleLeft),
                                                         Leaf(longi, view2d::ModeAverage, view2d::ScaleRight),
                                                         Leaf(acel, view2d::ModeAverage, view2d::ScaleLeft),
                                                         Leaf(lati, view2d::ModeSegments, view2d::ScaleRight, longi)}),
         1000, 700, "labels-six-panels"},
    };
    // Each case paints once, and SCOPED_TRACE names the case in any failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Painted painted = Paint(*set, c.root, c.width, c.height, c.shot);
        // More than ten texts shows the axes were labelled at all, so an empty paint cannot pass
        // the checks below.
        ASSERT_GT(painted.texts.size(), 10u);
        for (std::size_t i = 0; i < painted.texts.size(); ++i) {
            const QRectF& r = painted.texts[i].rect;
            EXPECT_TRUE(QRectF(0, 0, c.width, c.height).contains(r)) << Describe(painted.texts[i]);
            // Above the time axis no text lies on a value axis or on the plot's half of its
            // ticks (a minus sign there is not seen).
            if (r.bottom() <= c.height - 30) {
                // With width 1300 the right band runs from 1251 to 1257, so a box from 1240 to
                // 1252 fails; the left band is 44 to 49 for every width.
                EXPECT_FALSE(r.left() < 49 && 44 < r.right()) << Describe(painted.texts[i]);
                EXPECT_FALSE(r.left() < c.width - 43 && c.width - 49 < r.right()) << Describe(painted.texts[i]);
            }
            // Each pair is compared once, with j after i. Boxes that only touch at an edge do not
            // count, since QRectF::intersects needs an overlap of positive area.
            for (std::size_t j = i + 1; j < painted.texts.size(); ++j)
                EXPECT_FALSE(r.intersects(painted.texts[j].rect))
                    << Describe(painted.texts[i]) << " meets " << Describe(painted.texts[j]);
        }
    }
}

// A track over a small field spans a few thousandths of a degree: each label of its axis
// still names its own value, and a range that two decimals tell apart keeps two.
TEST(PlotLabels, ValueLabelsHaveTheDigitsToDiffer)
{
    const auto set = Circuit();
    const struct {
        const char* variable;
        view2d::DrawMode mode;
        std::size_t decimals;
    } cases[] = {
        {"GLati", view2d::ModePoints, 4},
        {"GLati", view2d::ModeAverage, 4},
        {"Alti", view2d::ModeAverage, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        const int y = set->GetVariableIndex(c.variable);
        // Each case plots one variable on the left scale against GLong as x, in a 900x400 window.
        const Painted painted = Paint(*set, Leaf(y, c.mode, view2d::ScaleLeft, set->GetVariableIndex("GLong")), 900, 400);
        std::vector<std::string> labels;
        // Texts above the bottom 30 px are taken as value labels, which leaves out the time labels
        // beneath.
        for (const auto& t : painted.texts)
            if (t.rect.bottom() < 400 - 30)
                labels.push_back(t.text.toStdString());
        ASSERT_GE(labels.size(), 4u);
        // The set drops duplicates, so its size equals the list's only when every label differs;
        // two equal labels would mean too few digits.
        EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), labels.size()) << ::testing::PrintToString(labels);
        // Decimals are counted after the first '.': "20.9112" gives 7 - 2 - 1 = 4. A label with no
        // '.' makes find return npos, and unsigned wrap-around then yields its full length.
        for (const std::string& label : labels)
            EXPECT_EQ(label.size() - label.find('.') - 1, c.decimals) << label;
    }
}

// Read as a pilot reads it: the drawn peak of a sine, looked up on the frequency axis
// between the two ticks around it, gives the sine's frequency.
TEST(PlotLabels, FrequencyAxisReadsTheFrequencyOfTheDrawnPeak)
{
    // 256 points at 100 Hz from the head: bin 13 is 13 * 100 / 256 Hz.
    const double frequency = 13 * 100.0 / 256;
    // 1000 samples at 100 Hz of a sine with amplitude 2.
    const auto set = plottest::MakeSet(1000, 0.0, 0.01, {{"v", [&](double t) { return 2 * std::sin(2 * M_PI * frequency * t); }}});
    view2d::DrawTreeNode leaf = Leaf(set->GetVariableIndex("v"), view2d::ModeSpectrum, view2d::ScaleNone);
    leaf.desc->color = 0x000000FF;
    // Only the first 256 samples are transformed, and the frequency is exactly bin 13, about 5.078
    // Hz, so the peak stands in one bin.
    leaf.desc->spectrumTransformMode = view2d::TransformFixedFromHead;
    leaf.desc->spectrumTransformSize = 256;
    // 256 points give 129 bins, which at 5 px each take 645 px; the other 88 px lie outside the
    // plot.
    const int width = 645 + 88;  // 129 bins, 5 px apart
    const int height = 300;
    const Painted painted = Paint(*set, leaf, width, height, "frequency-axis");
    const QColor red = view2d::ColorFromRef(0x000000FF);
    const QColor axis = view2d::PlotStyle().axisColor;

    // The peak: the highest pixel of the curve.
    int peakX = -1, peakY = height;
    // Only rows above the best found so far are scanned, and the test is strict, so the leftmost
    // pixel on the highest red row wins.
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < peakY; ++y)
            if (painted.image.pixelColor(x, y) == red) {
                peakX = x;
                peakY = y;
            }
    ASSERT_GE(peakX, 0);
    // The ticks, on the band's bottom line less 10, and their labels from left to right.
    const int band = height - 15 - 30;
    std::vector<int> ticks;
    // Each axis-coloured pixel on that row counts as one tick, so the count of five needs ticks
    // one pixel wide.
    for (int x = 0; x < width; ++x)
        if (painted.image.pixelColor(x, 15 + band - 10) == axis)
            ticks.push_back(x);
    std::vector<double> values;
    std::vector<TextRecorder::Text> texts;
    // Frequency labels are picked by their " Hz" suffix and sorted by left edge so they pair with
    // the ticks in order; chopped(3) drops the suffix before parsing.
    for (const auto& t : painted.texts)
        if (t.text.endsWith(" Hz"))
            texts.push_back(t);
    std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.rect.left() < b.rect.left(); });
    for (const auto& t : texts)
        values.push_back(t.text.chopped(3).toDouble());
    ASSERT_EQ(ticks.size(), 5u);
    ASSERT_EQ(values.size(), ticks.size());

    std::size_t j = 0;
    // Moves to the interval whose right tick is at or past the peak, stopping at the last
    // interval. Ticks 44, 200, 356, 512 and 668 with the peak at 250 give j = 1.
    while (j + 2 < ticks.size() && ticks[j + 1] < peakX)
        ++j;
    // Linear interpolation between the labels of the two ticks around the peak.
    const double read = values[j] + (values[j + 1] - values[j]) * (peakX - ticks[j]) / (ticks[j + 1] - ticks[j]);
    // The tolerance is one pixel's worth of frequency, measured across the outer ticks.
    const double hzPerPixel = (values.back() - values.front()) / (ticks.back() - ticks.front());
    EXPECT_NEAR(read, frequency, hzPerPixel) << "peak at x " << peakX << ", labels " << ::testing::PrintToString(values);
}
