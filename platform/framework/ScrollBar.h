#pragma once

#include <QScrollBar>

namespace platform {

// What a scroll bar reports: which part the user worked. Left/Right stand for Up/Down on
// a vertical bar.
enum class ScrollCode {
    LineLeft, LineRight, PageLeft, PageRight, ThumbPosition, ThumbTrack, Left, Right, EndScroll,
    LineUp = LineLeft, LineDown = LineRight, PageUp = PageLeft, PageDown = PageRight,
    Top = Left, Bottom = Right
};

// Range, page and position in the classic sense: positions run from min to
// max - page + 1 (max is inclusive and the thumb covers page units).
struct ScrollInfo {
    int min = 0;
    int max = 0;
    int page = 0;
    int pos = 0;
};

// A scroll bar that lets its owner decide where it goes: a user action is reported by
// scrolled() with the position the user asked for, and the bar itself stays where it was
// until someone calls SetScrollPos or SetScrollInfo. Views keep their own range and page
// in it (View::SetScrollInfo); a splitter shares one bar between the views of a row or
// column.
class ScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit ScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    void SetScrollInfo(const ScrollInfo& info);
    ScrollInfo GetScrollInfo() const;
    void SetScrollPos(int pos);
    int GetScrollPos() const { return value(); }
    // The largest position the page allows.
    int GetScrollLimit() const { return maximum(); }

signals:
    // trackPos is the position the thumb was dragged to (ThumbTrack, ThumbPosition) or the
    // one the action would give.
    void scrolled(platform::ScrollCode code, int trackPos);

private:
    void OnAction(int action);
    void OnReleased();

    int infoMax_ = 0;
    int infoPage_ = 0;
};

} // namespace platform
