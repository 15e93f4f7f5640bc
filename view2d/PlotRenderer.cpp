#include "view2d/PlotRenderer.h"

#include "core/CLocale.h"
#include "core/Interpolator.h"
#include "core/RecordSet.h"
#include "view2d/Spectrum.h"
#include "view2d/TransformCache.h"
#include "view2d/ViewState.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLine>
#include <QPainter>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <future>
#include <locale>
#include <set>
#include <sstream>
#include <vector>

namespace view2d {

namespace {

// Values far outside a range map far outside the band; QPainter and int both need finite,
// bounded coordinates.
int ToPixel(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(v, -1.0e6, 1.0e6));
}

QPen SolidPen(const QColor& color, int width)
{
    return QPen(color, std::max(width, 1), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

QPen DotPen(const QColor& color)
{
    return QPen(color, 1, Qt::DotLine, Qt::FlatCap);
}

bool Finite(Range<double> r)
{
    return std::isfinite(r.start) && std::isfinite(r.stop);
}

Range<double> Union(const boost::optional<Range<double>>& a, Range<double> b)
{
    if (!a)
        return b;
    return {std::min(a->start, b.start), std::max(a->stop, b.stop)};
}

// Hands the painter back as it was found, whatever the drawing set.
class PainterState {
public:
    explicit PainterState(QPainter& painter) : painter_(painter) { painter_.save(); }
    ~PainterState() { painter_.restore(); }
    PainterState(const PainterState&) = delete;
    PainterState& operator=(const PainterState&) = delete;

private:
    QPainter& painter_;
};

// Labels of one axis, or of one spectrum's frequencies, as they are placed: one that would
// touch a label already drawn is left out (its tick stays), so no text lies on text.
class LabelRow {
public:
    bool Fits(const QRect& rect) const
    {
        const QRect spaced = rect.adjusted(-2, -1, 2, 1);
        return std::none_of(drawn_.begin(), drawn_.end(), [&](const QRect& r) { return r.intersects(spaced); });
    }
    void Add(const QRect& rect) { drawn_.push_back(rect); }

private:
    std::vector<QRect> drawn_;
};

// Whole pixels that hold the whole text (the int advance rounds, and may fall short).
int TextWidth(const QFont& font, QPaintDevice* device, const QString& text)
{
    return static_cast<int>(std::ceil(QFontMetricsF(font, device).horizontalAdvance(text)));
}

// Where a text of the size may start on [low, high] when it would rather start at want;
// a text wider than the room starts at low.
int Keep(int want, int size, int low, int high)
{
    return std::max(low, std::min(want, high - size));
}

// The fewest decimals, two at least, with which labels of different values read differently:
// latitudes 0.0006 degrees apart need four. Nine are the most an axis is given.
int DecimalsToTell(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    for (int decimals = 2; decimals < 9; ++decimals) {
        const std::string format = "%." + std::to_string(decimals) + "f";
        bool differ = true;
        for (std::size_t i = 1; i < values.size() && differ; ++i)
            differ = clocale::FormatDouble(format.c_str(), values[i - 1]) != clocale::FormatDouble(format.c_str(), values[i]);
        if (differ)
            return decimals;
    }
    return 9;
}

std::string FrequencyLabel(double hz)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << hz << " Hz";
    return out.str();
}

// Below this many records in the window one thread resamples faster than several start.
constexpr std::size_t manyRecords = 1 << 16;

} // namespace

QColor ColorFromRef(std::uint32_t colorRef)
{
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

PlotStyle::PlotStyle()
    : backgroundColor(ColorFromRef(0x0A0A0A))
    , axisColor(ColorFromRef(0x606060))
    , cursorColor(ColorFromRef(0xFFFFFF))
    , font("Arial")
{
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
}

PlotRenderer::PlotRenderer(const logger::RecordSet& set, const ViewState& state, const PlotStyle& style,
                           fftw3::TransformCache& cache, int timeUnit)
    : set_(set), state_(state), style_(style), cache_(cache), timeUnit_(timeUnit)
{
}

void PlotRenderer::Paint(QPainter& painter, const Layout& layout, double cursor1, double cursor2)
{
    PainterState keep(painter);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBackgroundMode(Qt::TransparentMode);
    DrawBackgroundAndTimeAxis(painter);
    if (set_.RecordCount() == 0)
        return;
    if (layout) {
        ResampleTimePlots(*layout);
        DrawNode(painter, *layout, state_.topMargin, state_.PlotHeight(), boost::none, boost::none);
        resampled_.clear();
    }
    DrawCursors(painter, cursor1, cursor2);
}

void PlotRenderer::ResampleTimePlots(const DrawTreeNode& layout)
{
    std::set<int> variables;
    const auto collect = [&variables](const auto& self, const DrawTreeNode& node) -> void {
        if (node.desc && node.desc->varYIndex >= 0 && IsTimePlotMode(node.desc->mode))
            variables.insert(node.desc->varYIndex);
        for (const DrawTreeNode& child : node.childNodes)
            self(self, child);
    };
    collect(collect, layout);
    if (variables.size() < 2 || !(state_.WindowWidth() > 0) || state_.PlotWidth() < 1)
        return;
    // The time index is looked up, and kept by the set, before any thread reads it.
    const std::size_t n = set_.RecordCount();
    if (set_.GetTimeIndex() < 0
        || set_.LowerBound(n, state_.timeWindow.stop) - set_.LowerBound(n, state_.timeWindow.start) < manyRecords)
        return;
    std::map<int, std::future<logger::Interpolator>> running;
    for (int variable : variables)
        running.emplace(variable, std::async(std::launch::async, [this, variable] { return Resample(variable); }));
    for (auto& [variable, result] : running)
        resampled_.emplace(variable, result.get());
}

logger::Interpolator PlotRenderer::Resample(int variable) const
{
    return logger::Interpolator(set_, variable, state_.timeWindow.start, state_.timeWindow.stop,
                                static_cast<unsigned>(state_.PlotWidth()));
}

logger::Interpolator PlotRenderer::Resampled(int variable) const
{
    const auto found = resampled_.find(variable);
    return found != resampled_.end() ? found->second : Resample(variable);
}

std::string PlotRenderer::TimeLabel(double t)
{
    if (!std::isfinite(t) || std::abs(t) > 1e13)
        return {};
    const long long c = std::llround(t * 100);
    return clocale::Format("%2d:%.2d:%.2d.%.2d", static_cast<int>((c / 360000) % 24), static_cast<int>((c / 6000) % 60),
                        static_cast<int>((c / 100) % 60), static_cast<int>(c % 100));
}

std::string PlotRenderer::TickLabel(double t) const
{
    const std::vector<logger::Record>& records = set_.Filtered();
    if (records.empty())
        return {};
    std::size_t k = set_.LowerBound(records.size(), t);
    if (k >= records.size())
        k = records.size() - 1;
    if (timeUnit_ == 1)
        return clocale::Format("%d", static_cast<int>(k));
    double recordTime;
    if (!records[k].GetValue(set_.GetTimeIndex(), recordTime))
        return {};
    return TimeLabel(recordTime);
}

void PlotRenderer::DrawBackgroundAndTimeAxis(QPainter& painter)
{
    const int width = state_.clientWidth();
    const int height = state_.clientHeight();
    painter.fillRect(0, 0, width, height, style_.backgroundColor);
    if (set_.RecordCount() == 0)
        return;
    const int w = state_.PlotWidth();
    if (w <= 0)
        return;
    const int left = state_.leftMargin;
    const int axisY = height - state_.bottomMargin;
    painter.setPen(DotPen(style_.axisColor));
    painter.drawLine(left, state_.topMargin, left, axisY);
    painter.drawLine(left + w, state_.topMargin, left + w, axisY);

    painter.setPen(SolidPen(style_.axisColor, 1));
    painter.setFont(style_.font);
    const QFontMetrics metrics(style_.font, painter.device());
    // Below one tick spacing there is still a tick at each end of the plot.
    const int n = std::max(1, w / std::max(style_.tickSpacing, 1));
    for (int i = 0; i <= n; ++i) {
        const int x = left + static_cast<int>(static_cast<long long>(i) * w / n);
        painter.drawLine(x, axisY - 2, x, axisY + 2);
        const QString label = QString::fromStdString(TickLabel(state_.TimeOfPixel(x)));
        painter.drawText(x - metrics.horizontalAdvance(label) / 2, axisY + 4 + metrics.ascent(), label);
    }
}

void PlotRenderer::DrawCursors(QPainter& painter, double cursor1, double cursor2)
{
    if (!state_.CanPlaceCursors())
        return;
    painter.setPen(DotPen(style_.cursorColor));
    const int bottom = state_.clientHeight() - state_.bottomMargin;
    for (double cursor : {cursor2, cursor1}) {
        const int x = ToPixel(std::trunc(state_.PixelOfTime(cursor)));
        painter.drawLine(x, state_.topMargin, x, bottom);
    }
}

void PlotRenderer::DrawNode(QPainter& painter, const DrawTreeNode& node, int top, int height,
                            const boost::optional<Range<double>>& commonY,
                            const boost::optional<Range<double>>& commonX)
{
    switch (node.type) {
    case NodeLeaf:
        if (node.desc)
            DrawLeaf(painter, *node.desc, top, height, commonY, commonX);
        break;
    case NodeDivide: {
        const long long n = static_cast<long long>(node.childNodes.size());
        long long i = 0;
        for (const DrawTreeNode& child : node.childNodes) {
            int childTop = top + static_cast<int>(i * height / n);
            int childBottom = top + static_cast<int>((i + 1) * height / n);
            if (i > 0)
                childTop += 6;
            if (i < n - 1)
                childBottom -= 6;
            DrawNode(painter, child, childTop, childBottom - childTop, boost::none, boost::none);
            ++i;
        }
        break;
    }
    case NodeJoin:
        for (const DrawTreeNode& child : node.childNodes)
            DrawNode(painter, child, top, height, boost::none, boost::none);
        break;
    case NodeJoinEqualScale: {
        // A child that is not a leaf (only a hand-made file has one) adds nothing to the
        // common ranges and is drawn with them like the leaves.
        boost::optional<Range<double>> joinedY;
        boost::optional<Range<double>> joinedX;
        std::set<double> ratios;
        for (const DrawTreeNode& child : node.childNodes) {
            if (!child.desc)
                continue;
            const DrawDesc& desc = *child.desc;
            joinedY = Union(joinedY, OwnYRange(desc));
            if (IsXYMode(desc.mode)) {
                joinedX = Union(joinedX, ValueRange(desc.varXIndex));
                if (desc.xyAxisRatio)
                    ratios.insert(*desc.xyAxisRatio);
            }
        }
        if (ratios.size() >= 2)
            joinedX = boost::none;
        for (const DrawTreeNode& child : node.childNodes)
            DrawNode(painter, child, top, height, joinedY, joinedX);
        break;
    }
    default:
        break;
    }
}

Range<double> PlotRenderer::ValueRange(int variable) const
{
    if (variable < 0)
        return {0.0, 0.0};
    const auto stats = set_.GetScalarStats(variable);
    if (!stats || stats->count == 0)
        return {0.0, 0.0};
    return {stats->min, stats->max};
}

Range<double> PlotRenderer::OwnYRange(const DrawDesc& desc) const
{
    // A user range that is missing or not a number falls back to the data's range.
    if (desc.varYDomainMode == DomainUserDefined && desc.yDomainUserDefined && Finite(*desc.yDomainUserDefined))
        return *desc.yDomainUserDefined;
    return ValueRange(desc.varYIndex);
}

Range<double> PlotRenderer::Widen(Range<double> range)
{
    if (range.start != range.stop)
        return range;
    const double v = range.start;
    const double b = v == 0 ? 0.0001 : std::abs(v);
    return {v - b, v + b};
}

void PlotRenderer::DrawLeaf(QPainter& painter, const DrawDesc& desc, int top, int height,
                            const boost::optional<Range<double>>& commonY,
                            const boost::optional<Range<double>>& commonX)
{
    if (desc.varYIndex < 0 || !(state_.WindowWidth() > 0) || state_.PlotWidth() < 1 || height < 1)
        return;
    // A common range of zero height is widened too: the pixel mapping divides by it.
    const Range<double> y = Widen(commonY ? *commonY : OwnYRange(desc));
    PainterState keep(painter);
    if (IsTimePlotMode(desc.mode))
        DrawTimePlot(painter, desc, top, height, y);
    else if (IsXYMode(desc.mode))
        DrawXYPlot(painter, desc, top, height, y, commonX);
    else if (IsSpectrumMode(desc.mode))
        DrawSpectrum(painter, desc, top, height);

    if (desc.scale == ScaleLeft || desc.scale == ScaleRight) {
        const Range<double> axis = IsSpectrumMode(desc.mode) ? desc.spectrumYRangeDb : y;
        const bool left = desc.scale == ScaleLeft;
        const int x = left ? state_.leftMargin : state_.clientWidth() - state_.rightMargin;
        DrawValueAxis(painter, axis, top, height, x, style_.axisColor, style_.font, left, state_.clientWidth());
    }
}

void PlotRenderer::DrawTimePlot(QPainter& painter, const DrawDesc& desc, int top, int height, Range<double> y)
{
    const int left = state_.leftMargin;
    logger::Interpolator resampler = Resampled(desc.varYIndex);
    resampler.Rescale(top + height, top, y.start, y.stop);
    const std::vector<logger::Interpolator::Bin>& bins = resampler.Bins();
    const QPen linePen = SolidPen(ColorFromRef(desc.color), desc.thickness);

    if (desc.mode != ModeMinMax) {
        std::vector<QPoint> points;
        points.reserve(bins.size());
        for (std::size_t i = 0; i < bins.size(); ++i) {
            const auto& bin = bins[i];
            const double row = desc.mode == ModeMin ? bin.min : desc.mode == ModeMax ? bin.max : bin.mean;
            points.emplace_back(left + static_cast<int>(i), ToPixel(row));
        }
        painter.setPen(linePen);
        painter.drawPolyline(points.data(), static_cast<int>(points.size()));
        return;
    }

    std::vector<QPoint> minimum{{left, ToPixel(bins[0].min)}};
    std::vector<QPoint> maximum{{left, ToPixel(bins[0].max)}};
    std::vector<QLine> segments;
    minimum.reserve(bins.size());
    maximum.reserve(bins.size());
    for (std::size_t i = 1; i < bins.size(); ++i) {
        const int lo = ToPixel(bins[i - 1].min);
        const int hi = ToPixel(bins[i - 1].max);
        const int x = left + static_cast<int>(i);
        if (lo != hi)
            segments.emplace_back(x - 1, lo, x - 1, hi);
        minimum.emplace_back(x, ToPixel(bins[i].min));
        maximum.emplace_back(x, ToPixel(bins[i].max));
    }
    if (!segments.empty()) {
        painter.setPen(SolidPen(ColorFromRef(desc.color), 1));
        painter.drawLines(segments.data(), static_cast<int>(segments.size()));
    }
    painter.setPen(linePen);
    painter.drawPolyline(minimum.data(), static_cast<int>(minimum.size()));
    painter.drawPolyline(maximum.data(), static_cast<int>(maximum.size()));
}

void PlotRenderer::DrawXYPlot(QPainter& painter, const DrawDesc& desc, int top, int height, Range<double> y,
                              const boost::optional<Range<double>>& commonX)
{
    const int w = state_.PlotWidth();
    const Range<double> x = Widen(commonX ? *commonX : ValueRange(desc.varXIndex));

    Range<double> t{0.0, 0.0};
    if (desc.dataRange == DataRangeAll)
        t = state_.dataSpan;
    else if (desc.dataRange == DataRangeVisible)
        t = state_.timeWindow;
    else if (desc.dataRange == DataRangeUserDefined)
        t = desc.dataRangeUserDefined;
    // Sampling beyond the data adds nothing but time: a user range of years over a flight
    // of minutes would keep the loop going for ever.
    t.start = std::max(t.start, state_.dataSpan.start);
    t.stop = std::min(t.stop, state_.dataSpan.stop);
    if (!(t.start < t.stop))
        return;

    double step = 0.0;
    if (desc.xySampling == SamplingScreenPixel)
        step = state_.WindowWidth() / w;
    else if (desc.xySampling == SamplingUserDefined)
        step = desc.xyUserSampling;
    if (!std::isfinite(step) || step < 0)
        step = 0.0;
    const bool byStep = step > 0;
    const bool bySamples = desc.xySampling >= SamplingXDomain && desc.xySampling <= SamplingXYDomain;
    if (!byStep && !bySamples)
        return;

    const double p = (x.stop - x.start) / w;
    const double q = (y.stop - y.start) / height;
    double xScale = p;
    double yScale = q;
    // A ratio that is not a positive number (a hand-made file) stretches instead.
    if (desc.xyAxisRatio && *desc.xyAxisRatio > 0 && std::isfinite(*desc.xyAxisRatio)) {
        const double r = *desc.xyAxisRatio;
        xScale = std::max(p, q / r);
        yScale = r * xScale;
    }

    logger::Interpolator xs(set_, desc.varXIndex, t.start, t.start, 0);
    logger::Interpolator ys(set_, desc.varYIndex, t.start, t.start, 0);
    const int left = state_.leftMargin;
    const double bottom = top + height;
    std::vector<QPoint> points;
    double v = t.start;
    while (points.size() < maxXYPoints) {
        double next;
        if (byStep) {
            next = v + step;
        } else {
            const double nx = xs.NextSampleTime(v);
            const double ny = ys.NextSampleTime(v);
            if (desc.xySampling == SamplingXDomain)
                next = nx;
            else if (desc.xySampling == SamplingYDomain)
                next = ny;
            else if (!std::isnan(nx) && !std::isnan(ny))
                next = std::min(nx, ny);
            else
                next = std::isnan(nx) ? ny : nx;
        }
        // A step too small to change v would repeat the same point without end.
        if (std::isnan(next) || !(next > v))
            break;
        v = next;
        const double xm = xs.Step(v).mean;
        const double ym = ys.Step(v).mean;
        points.emplace_back(left + ToPixel(std::trunc((xm - x.start) / xScale)),
                            ToPixel(std::trunc(bottom - (ym - y.start) / yScale)));
        if (v >= t.stop)
            break;
    }

    const QColor color = ColorFromRef(desc.color);
    if (desc.mode == ModeSegments) {
        painter.setPen(SolidPen(color, desc.thickness));
        painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    } else if (desc.thickness <= 1) {
        painter.setPen(SolidPen(color, 1));
        painter.drawPoints(points.data(), static_cast<int>(points.size()));
    } else {
        const int d = desc.thickness;
        painter.setPen(SolidPen(color, 1));
        painter.setBrush(color);
        for (const QPoint& point : points)
            painter.drawEllipse(point.x() - d / 2, point.y() - d / 2, d - 1, d - 1);
    }
}

void PlotRenderer::DrawSpectrum(QPainter& painter, const DrawDesc& desc, int top, int height)
{
    const Spectrum spectrum = ComputeSpectrum(set_, state_, desc, cache_);
    if (spectrum.power.empty())
        return;
    const int w = state_.PlotWidth();
    const int left = state_.leftMargin;
    const int n = static_cast<int>(spectrum.power.size());
    const double low = desc.spectrumYRangeDb.start;
    const double high = desc.spectrumYRangeDb.stop;
    // Frequency per bin: the sampling rate over the transform size.
    const double binSpacing = 2.0 * spectrum.nyquist / static_cast<double>(spectrum.size);

    const Range<double> stats = ValueRange(desc.varYIndex);
    double reference = (stats.stop - stats.start) / 2;
    if (reference == 0)
        for (int k = 1; k < n; ++k)
            reference = std::max(reference, spectrum.power[k]);
    std::vector<double> db(spectrum.power);
    db[0] = std::min(db[0], reference);
    for (double& p : db) {
        const double ratio = p / reference;
        p = ratio > 0 ? 10 * std::log10(ratio) : low;
    }

    const int m = std::min(n, w);
    const bool logScale = desc.spectrumXScale == XScaleLog;
    const double dbSpan = high - low;
    const double bottom = top + height;
    // Each point stands for the bins since the previous one and shows the largest of them:
    // a mean would flatten a peak one bin wide into its neighbours.
    SpectrumSampler sampler(db);
    std::vector<QPoint> points;
    points.reserve(static_cast<std::size_t>(m) + 1);
    for (int i = 0; i <= m; ++i) {
        const double f = static_cast<double>(i) / m;
        const double qi = logScale ? (1.0 / n) * std::pow(static_cast<double>(n), f) : f;
        double value = sampler.Query(n * std::min(qi, 1.0)).max;
        if (std::isnan(value))
            value = low;
        value = std::clamp(value, std::min(low, high), std::max(low, high));
        const double row = dbSpan != 0 ? bottom - (value - low) / dbSpan * height : bottom;
        points.emplace_back(left + static_cast<int>(static_cast<long long>(i) * w / m), ToPixel(std::trunc(row)));
    }
    painter.setPen(SolidPen(ColorFromRef(desc.color), desc.thickness));
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));

    const int labels = w / 120 > 1 ? w / 120 : 2;
    painter.setPen(SolidPen(style_.axisColor, 1));
    painter.setFont(style_.font);
    const QFontMetrics metrics(style_.font, painter.device());
    const int l = top + height;
    // The labels stand on their ticks inside the plot, clear of the value axes' ticks: on
    // the band's bottom line they would lie on the time axis below and on the value axes.
    LabelRow row;
    for (int j = 0; j < labels; ++j) {
        const int x = left + j * w / (labels - 1);
        painter.drawLine(x, l - 6, x, l - 12);
        // The frequency of the curve at this tick: the curve puts bin position n * f (linear)
        // or n^f (log) at the fraction f of the width.
        const double f = static_cast<double>(x - left) / w;
        const double position = logScale ? std::pow(static_cast<double>(n), f) : n * f;
        const double hz = position * binSpacing;
        const QString text = QString::fromStdString(FrequencyLabel(hz));
        const int textWidth = TextWidth(style_.font, painter.device(), text);
        const QRect rect(Keep(x - textWidth / 2, textWidth, left + 6, left + w - 6), l - 13 - metrics.height(), textWidth,
                         metrics.height());
        if (!row.Fits(rect))
            continue;
        row.Add(rect);
        painter.drawText(rect.left(), rect.top() + metrics.ascent(), text);
    }
}

void PlotRenderer::DrawValueAxis(QPainter& painter, Range<double> range, int top, int height, int x,
                                 const QColor& color, const QFont& font, bool leftSide, int clientWidth)
{
    if (!Finite(range))
        return;
    range = Widen(range);
    const double lo = range.start;
    const double hi = range.stop;
    PainterState keep(painter);
    painter.setPen(SolidPen(color, 1));
    painter.setFont(font);
    const QFontMetrics metrics(font, painter.device());
    painter.drawLine(x, top, x, top + height);

    // Exact labels first, so a rounded one gives way to them where both would not fit.
    struct Label {
        double q;
        bool rounded;
    };
    std::vector<Label> labels{{0, false}, {1, false}};
    if (lo <= 0 && 0 < hi) {
        const double z = -lo / (hi - lo);
        const double a = hi / (hi - lo);
        labels.push_back({z, false});
        const int n = static_cast<int>(a * height / 50);
        for (int i = 0; i < n; ++i)
            labels.push_back({z + (static_cast<double>(i) / n) * a, true});
        const int m = static_cast<int>((height - a * height) / 50);
        if (m > 1)
            for (int i = 1; i < m; ++i)
                labels.push_back({(static_cast<double>(i) / m) * z, true});
    } else {
        const int n = height / 50;
        if (n > 1)
            for (int i = 1; i < n; ++i)
                labels.push_back({static_cast<double>(i) / n, true});
    }
    std::vector<double> values;
    for (const Label& label : labels)
        values.push_back(lo + (hi - lo) * label.q);
    const std::string format = "%." + std::to_string(DecimalsToTell(values)) + "f";

    const auto rowOf = [&](double q) { return ToPixel(std::trunc((1 - q) * height + top)); };
    const int textHeight = metrics.height();
    LabelRow row;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const std::string text = clocale::FormatDouble(format.c_str(), values[i]);
        int y = rowOf(labels[i].q);
        if (labels[i].rounded) {
            if (const auto value = clocale::ParseDouble(text))
                y = rowOf((*value - lo) / (hi - lo));
        }
        // The text keeps to its band, so the end labels of stacked panels and the time axis
        // below do not meet. In its margin it may come up to the axis, the outer half of its
        // tick giving way; one wider than the margin is written on the plot's side of the
        // axis: cut at the window's edge it would lose its leading digits, and laid over the
        // axis its minus sign would vanish into it.
        const QString qtext = QString::fromStdString(text);
        const int textWidth = TextWidth(font, painter.device(), qtext);
        const bool outside = leftSide ? textWidth < x : clientWidth <= 0 || textWidth < clientWidth - x;
        int textX = leftSide ? x + 5 : x - 5 - textWidth;
        if (outside && leftSide)
            textX = std::max(0, x - 5 - textWidth);
        else if (outside)
            textX = clientWidth > 0 ? std::min(x + 5, clientWidth - textWidth) : x + 5;
        const QRect rect(textX, Keep(y - textHeight / 2, textHeight, top, top + height), textWidth, textHeight);
        if (!row.Fits(rect)) {
            painter.drawLine(x - 5, y, x + 5, y);
            continue;
        }
        row.Add(rect);
        int tickLeft = x - 5;
        int tickRight = x + 5;
        if (outside && leftSide)
            tickLeft = std::max(tickLeft, std::min(textX + textWidth, x));
        else if (outside)
            tickRight = std::min(tickRight, std::max(textX - 1, x));
        painter.drawLine(tickLeft, y, tickRight, y);
        painter.drawText(rect.left(), rect.top() + metrics.ascent(), qtext);
    }
}

} // namespace view2d
