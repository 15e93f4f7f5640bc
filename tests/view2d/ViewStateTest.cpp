/*
 * Tests ViewState: how the window maps to pixels, scrollbar, wheel, zoom, cursor hit-testing,
 * dragging and growing data. State() gives a 1000 px plot over data from 100 to 200 s, so one
 * pixel of x corresponds to a fixed number of seconds. The tests check that every move clamps the
 * window inside the data span. They also check that a window showing all the data stays exactly
 * equal to the span, so UpdateDataRange can tell that it should follow new data.
 */
#include "view2d/ViewState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// 1000 px of plot (1088 - 44 - 44) over data [100, 200].
view2d::ViewState State(double begin, double end)
{
    view2d::ViewState state;
    // A width of 1088 minus 44 px on each side leaves the 1000 px plot.
    state.SetClientSize(1088, 400);
    state.dataSpan = {100.0, 200.0};
    state.timeWindow = {begin, end};
    return state;
}

TEST(ViewState, GeometryAndScrollBarOfTheWindow)
{
    const view2d::ViewState state = State(125.0, 150.0);
    EXPECT_EQ(state.PlotWidth(), 1000);
    EXPECT_EQ(state.PlotHeight(), 355);
    // 25 s over 1000 px is 0.025 s per pixel, so t = 150 lies at 44 + 25 / 0.025 = 1044, and x =
    // 544 is 125 + 500 × 0.025 = 137.5.
    EXPECT_DOUBLE_EQ(state.SecondsPerPixel(), 0.025);
    EXPECT_DOUBLE_EQ(state.PixelOfTime(150.0), 1044.0);
    EXPECT_DOUBLE_EQ(state.TimeOfPixel(544.0), 137.5);
    // The window shows 25 of 100 s and starts 25 s in, so both page and position are a quarter of
    // the range.
    EXPECT_EQ(state.ScrollBar().page, view2d::ViewState::scrollRange / 4);
    EXPECT_EQ(state.ScrollBar().pos, view2d::ViewState::scrollRange / 4);

    // With no data, the page covers the whole range, there are zero seconds per pixel and no time
    // has a pixel.
    view2d::ViewState empty;
    EXPECT_EQ(empty.ScrollBar().page, view2d::ViewState::scrollRange);
    EXPECT_EQ(empty.SecondsPerPixel(), 0.0);
    EXPECT_TRUE(std::isnan(empty.PixelOfTime(1.0)));
}

TEST(ViewState, ScrollPositionMovesTheWindowAndAFullPageEndsAtTheData)
{
    view2d::ViewState state = State(100.0, 125.0);
    // Half the range puts the start at 100 + 0.5 × 100 = 150, and the window keeps its 25 s width.
    state.ApplyScrollPosition(view2d::ViewState::scrollRange / 2, view2d::ViewState::scrollRange / 4);
    EXPECT_DOUBLE_EQ(state.timeWindow.start, 150.0);
    EXPECT_DOUBLE_EQ(state.timeWindow.stop, 175.0);
    state.ApplyScrollPosition(view2d::ViewState::scrollRange * 3 / 4, view2d::ViewState::scrollRange / 4);
    EXPECT_DOUBLE_EQ(state.timeWindow.start, 175.0);
    EXPECT_DOUBLE_EQ(state.timeWindow.stop, 200.0);
}

TEST(ViewState, WheelScrollStopsAtTheEndsOfTheData)
{
    view2d::ViewState state = State(100.0, 140.0);
    // The window already starts at the data, so scrolling back fails and nothing changes; a
    // quarter of the 40 s width forward is 10 s.
    EXPECT_FALSE(state.ScrollByFraction(-0.25));
    EXPECT_TRUE(state.ScrollByFraction(0.25));
    EXPECT_DOUBLE_EQ(state.timeWindow.start, 110.0);
    state = State(160.0, 200.0);
    EXPECT_FALSE(state.ScrollByFraction(0.25));
    state = State(105.0, 145.0);
    // Going 10 s back from 105 would reach 95, so the window stops at 100 and keeps its 40 s
    // width.
    EXPECT_TRUE(state.ScrollByFraction(-0.25));
    EXPECT_DOUBLE_EQ(state.timeWindow.start, 100.0);
    EXPECT_DOUBLE_EQ(state.timeWindow.stop, 140.0);
}

TEST(ViewState, ZoomInStopsAt64FoldAndOutStaysInsideTheData)
{
    view2d::ViewState state = State(100.0, 200.0);
    int steps = 0;
    // Each zoom-in shrinks the window by 0.75 until it reaches 64-fold. 0.75¹⁴ gives only about
    // 56-fold, while 0.75¹⁵ gives about 75-fold, hence 15 steps.
    while (state.Zoom(true))
        ++steps;
    EXPECT_GE(100.0 / state.WindowWidth(), 64.0);
    EXPECT_LT(100.0 / state.WindowWidth(), 64.0 / 0.75);
    EXPECT_EQ(steps, 15);

    state = State(190.0, 200.0);
    // Zooming out widens 10 s to 12.5 s; the window already ends at the data, so the stop stays at
    // 200.
    ASSERT_TRUE(state.Zoom(false));
    EXPECT_DOUBLE_EQ(state.timeWindow.stop, 200.0);
    EXPECT_DOUBLE_EQ(state.WindowWidth(), 12.5);

    view2d::ViewState flat = State(100.0, 100.0);
    flat.dataSpan = {100.0, 100.0};
    // Zero-width data leaves nothing to zoom in either direction.
    EXPECT_FALSE(flat.Zoom(true));
    EXPECT_FALSE(flat.Zoom(false));
}

TEST(ViewState, AWindowOverAllDataStaysExactlyTheDataSoItGrowsWithLiveData)
{
    // Spans for which end - (end - begin) is not begin.
    for (const auto& [begin, end] : {std::pair{0.1, 1234.567}, std::pair{12.34, 3612.34}}) {
        // The spans are picked so that rebuilding the start from the width would not return the
        // same double.
        ASSERT_NE(end - (end - begin), begin);
        const auto whole = [begin = begin, end = end] {
            view2d::ViewState state;
            state.SetClientSize(1088, 400);
            state.dataSpan = {begin, end};
            state.timeWindow = state.dataSpan;
            return state;
        };
        view2d::ViewState wheel = whole();
        EXPECT_FALSE(wheel.ScrollByFraction(0.25));
        view2d::ViewState bar = whole();
        bar.ApplyScrollPosition(0, view2d::ViewState::scrollRange);
        view2d::ViewState zoom = whole();
        for (int i = 0; i < 7; ++i)
            zoom.Zoom(true);
        zoom.ScrollByFraction(0.25);
        // Scrolling to the last position with the current page, then zooming out until Zoom
        // refuses, must land back on the whole span.
        zoom.ApplyScrollPosition(view2d::ViewState::scrollRange, zoom.ScrollBar().page);
        while (zoom.Zoom(false)) {
        }
        for (view2d::ViewState* state : {&wheel, &bar, &zoom}) {
            EXPECT_EQ(state->timeWindow, state->dataSpan) << begin;
            // The window equals the span exactly, so even without follow the stop grows with the
            // data to end + 10.
            ASSERT_TRUE(state->UpdateDataRange(begin, end + 10, false));
            EXPECT_EQ(state->timeWindow.stop, end + 10);
        }
    }
}

TEST(ViewState, HitTestPicksTheNearerCursorAndCursor2OnATie)
{
    const view2d::ViewState state = State(100.0, 200.0);  // 0.1 s per pixel, t = 100 at x = 44
    struct Case {
        double x, cursor1, cursor2;
        int expected;
    };
    // Cursor 1 at 110 s sits at x = 144, and x = 149 still hits it while x = 150 misses, so a hit
    // lies within 5 px. At equal distance cursor 2 wins; at x = 146, cursor 2 at 110.3 s (x = 147)
    // is nearer.
    const Case cases[] = {
        {144, 110.0, 150.0, 1}, {149, 110.0, 150.0, 1}, {150, 110.0, 150.0, 0}, {144, 150.0, 110.0, 2},
        {144, 110.0, 110.0, 2}, {146, 110.0, 110.3, 2}, {143, 110.0, 110.3, 1}, {300, 110.0, 150.0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(state.HitTest(c.x, c.cursor1, c.cursor2), c.expected) << c.x << " " << c.cursor1 << " " << c.cursor2;
    view2d::ViewState narrow = State(100.0, 200.0);
    // An 80 px client leaves no plot width after the 44 px margins, so nothing is hit.
    narrow.SetClientSize(80, 400);
    EXPECT_EQ(narrow.HitTest(44, 100.0, 100.0), 0);
}

TEST(ViewState, DragMovesByTheMouseDisplacementInsideTheData)
{
    const view2d::ViewState state = State(100.0, 200.0);
    // 30 px at 0.1 s per pixel moves the time by 3 s; large drags clamp to the data ends.
    EXPECT_DOUBLE_EQ(state.DragTime(150.0, 30), 153.0);
    EXPECT_DOUBLE_EQ(state.DragTime(150.0, -5000), 100.0);
    EXPECT_DOUBLE_EQ(state.DragTime(150.0, 5000), 200.0);
}

TEST(ViewState, GrowingDataFollowsAsTheWindowShowedIt)
{
    struct Case {
        double begin, end;
        bool follow;
        double expectedBegin, expectedEnd;
    };
    const Case cases[] = {
        {100, 200, false, 100, 210},  // showed all data: keeps showing all
        {100, 200, true, 100, 210},
        {150, 170, true, 190, 210},   // scroll to end: slides to the newest data
        {150, 170, false, 150, 170},  // stays
        {100, 100, false, 100, 210},  // empty window takes the data
    };
    for (const Case& c : cases) {
        view2d::ViewState state = State(c.begin, c.end);
        // UpdateDataRange returns true when the window or span changed.
        ASSERT_TRUE(state.UpdateDataRange(100, 210, c.follow));
        EXPECT_EQ(state.timeWindow, (Range<double>{c.expectedBegin, c.expectedEnd})) << c.begin << " " << c.follow;
    }
    view2d::ViewState same = State(120, 130);
    // Same span as before, so nothing changes and the call returns false.
    EXPECT_FALSE(same.UpdateDataRange(100, 200, true));
}

} // namespace
