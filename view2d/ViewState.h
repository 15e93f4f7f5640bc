#pragma once

#include "view2d/Range.h"

namespace view2d {

// The time geometry of one 2D view, without widgets: data span, time window, plot margins,
// the horizontal scroll bar's mapping, wheel scroll and zoom, cursor hit tests and drags,
// and how the window follows growing data. Times are seconds of "Local time".
class ViewState {
public:
    // The scroll bar's units for the whole data span.
    static constexpr int scrollRange = 1 << 24;
    static constexpr double maxMagnification = 64.0;
    // A cursor is hit within this many pixels.
    static constexpr double hitDistance = 5.0;

    struct ScrollBarState {
        int page = 0;
        int pos = 0;
    };

    int leftMargin = 44;
    int rightMargin = 44;
    int topMargin = 15;
    int bottomMargin = 30;

    Range<double> dataSpan{0.0, 0.0};
    Range<double> timeWindow{0.0, 0.0};

    void SetClientSize(int width, int height);
    int clientWidth() const { return clientWidth_; }
    int clientHeight() const { return clientHeight_; }

    // Plot width W and height H; either may be zero or negative for a small window.
    int PlotWidth() const { return clientWidth_ - leftMargin - rightMargin; }
    int PlotHeight() const { return clientHeight_ - topMargin - bottomMargin; }
    double WindowWidth() const { return timeWindow.stop - timeWindow.start; }
    double DataWidth() const { return dataSpan.stop - dataSpan.start; }
    // Seconds per pixel; 0 while W < 1, so nothing divides by it.
    double SecondsPerPixel() const;
    // x of time t; NaN while there is no plot width or window.
    double PixelOfTime(double t) const;
    double TimeOfPixel(double x) const;
    // Whether there is a window and a plot to place cursors on.
    bool CanPlaceCursors() const { return WindowWidth() > 0 && PlotWidth() > 0; }

    // The scroll bar for the current span and window, in [0, scrollRange].
    ScrollBarState ScrollBar() const;
    // The window for a scroll position: same width, begin at the position; a page that
    // reaches the end puts the window at the end of the data.
    void ApplyScrollPosition(int pos, int page);

    // Mouse wheel without Ctrl: moves the window by fraction f of its width, inside the
    // data. False when nothing moved.
    bool ScrollByFraction(double f);
    // Ctrl + wheel: factor 0.75 in, 1.25 out, about the window's centre, never beyond 64x
    // nor outside the data. False when nothing changed.
    bool Zoom(bool zoomIn);

    // 0 none, 1 or 2: the cursor within hitDistance of x (equal distances pick 2).
    int HitTest(double x, double cursor1, double cursor2) const;
    // The dragged cursor's time for a mouse moved by dx pixels since the press, inside the
    // data span.
    double DragTime(double startValue, int dx) const;

    // The data grew or shrank to [first, end]; the window follows: it takes the data when it
    // was empty or showed all data, slides to the end with follow (scroll to end while
    // online), else stays. False when the span did not change.
    bool UpdateDataRange(double first, double end, bool follow);

private:
    // The window with an end that lies within a rounding error of the data's end put on it.
    Range<double> Snapped(Range<double> window) const;

    int clientWidth_ = 0;
    int clientHeight_ = 0;
};

} // namespace view2d
