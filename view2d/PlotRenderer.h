#pragma once

#include "view2d/DrawTreeNode.h"
#include "view2d/Range.h"

#include <QColor>
#include <QFont>

#include <boost/optional.hpp>

#include <cstdint>
#include <map>

#include "core/Interpolator.h"

class QPainter;

namespace logger {
class RecordSet;
}
namespace fftw3 {
class TransformCache;
}

namespace view2d {

class ViewState;

// 0x00BBGGRR as the layout files and the panels keep colours.
QColor ColorFromRef(std::uint32_t colorRef);

// The view's look: background, axis and cursor colours, the axis font and the time-tick
// spacing.
struct PlotStyle {
    PlotStyle();

    QColor backgroundColor;
    QColor axisColor;
    QColor cursorColor;
    QFont font;
    int tickSpacing = 90;
};

// Paints a 2D view: background, time axis, the layout's panels (time plots, X-Y plots,
// spectra, value axes) and the two cursors, into any QPainter (widget buffer, QImage,
// printer). Every division in here is guarded: a window, band or range of zero size, or a
// layout file with odd numbers, draws less, never divides by zero nor loops without end.
class PlotRenderer {
public:
    // timeUnit 0 labels the time axis with the time of day, 1 with the record number.
    PlotRenderer(const logger::RecordSet& set, const ViewState& state, const PlotStyle& style,
                 fftw3::TransformCache& cache, int timeUnit);

    // The whole client area of the state's size.
    void Paint(QPainter& painter, const Layout& layout, double cursor1, double cursor2);

    void DrawNode(QPainter& painter, const DrawTreeNode& node, int top, int height,
                  const boost::optional<Range<double>>& commonY, const boost::optional<Range<double>>& commonX);
    void DrawLeaf(QPainter& painter, const DrawDesc& desc, int top, int height,
                  const boost::optional<Range<double>>& commonY, const boost::optional<Range<double>>& commonX);
    // Labels every ~50 px with as many decimals as it takes for them to differ; texts stay
    // within the band, and a text wider than the room between the axis and the window's
    // edge (0, or clientWidth when it is not 0) goes on the plot's side of the axis.
    static void DrawValueAxis(QPainter& painter, Range<double> range, int top, int height, int x,
                              const QColor& color, const QFont& font, bool leftSide, int clientWidth = 0);

    // The time-axis label of a record time, "%2d:%.2d:%.2d.%.2d" of hours (mod 24), minutes,
    // seconds and hundredths.
    static std::string TimeLabel(double t);
    // The label of a tick at time t: of the first record at or after t (the last record
    // when there is none), its time or, in sample-number mode, its index.
    std::string TickLabel(double t) const;
    // A value range of zero height at v becomes [v - |v|, v + |v|], or +-0.0001 around 0.
    static Range<double> Widen(Range<double> range);
    // The variable's minimum and maximum over the record set.
    Range<double> ValueRange(int variable) const;
    // The Y range a leaf uses by itself (commonY aside), not yet widened.
    Range<double> OwnYRange(const DrawDesc& desc) const;

    // X-Y sampling never makes more points than this.
    static constexpr std::size_t maxXYPoints = 1 << 20;

private:
    // Resamples the variables of the layout's time plots at once, each on a thread of its
    // own when the window holds many records: the passes over the records are most of a
    // whole-flight redraw, and they only read the set.
    void ResampleTimePlots(const DrawTreeNode& layout);
    // The variable's bins over the window, one per plot pixel.
    logger::Interpolator Resample(int variable) const;
    // Those of ResampleTimePlots, or made now.
    logger::Interpolator Resampled(int variable) const;
    void DrawBackgroundAndTimeAxis(QPainter& painter);
    void DrawCursors(QPainter& painter, double cursor1, double cursor2);
    void DrawTimePlot(QPainter& painter, const DrawDesc& desc, int top, int height, Range<double> y);
    void DrawXYPlot(QPainter& painter, const DrawDesc& desc, int top, int height, Range<double> y,
                    const boost::optional<Range<double>>& commonX);
    void DrawSpectrum(QPainter& painter, const DrawDesc& desc, int top, int height);

    const logger::RecordSet& set_;
    const ViewState& state_;
    const PlotStyle& style_;
    fftw3::TransformCache& cache_;
    int timeUnit_;
    std::map<int, logger::Interpolator> resampled_;  // by variable, for the window's bins
};

} // namespace view2d
