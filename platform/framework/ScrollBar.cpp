/*
 * Wraps QScrollBar so that user actions are reported rather than applied: OnAction puts each
 * slider move back and emits scrolled with a ScrollCode and the proposed position, and the owner
 * moves the bar with SetScrollPos or SetScrollInfo. SetScrollInfo turns the inclusive max and page
 * into Qt's range and keeps both for GetScrollInfo.
 */
#include "platform/framework/ScrollBar.h"

#include <algorithm>

namespace platform {

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent)
{
    connect(this, &QAbstractSlider::actionTriggered, this, &ScrollBar::OnAction);
    connect(this, &QAbstractSlider::sliderReleased, this, &ScrollBar::OnReleased);
}

void ScrollBar::SetScrollInfo(const ScrollInfo& info)
{
    infoMax_ = info.max;
    infoPage_ = std::max(info.page, 0);
    // Qt's maximum is the last thumb position, max - page + 1, never below min: min 0, max 99,
    // page 10 gives 0 to 90; page 0 gives 0 to 99.
    const int limit = std::max(info.min, info.max - std::max(infoPage_ - 1, 0));
    setRange(info.min, limit);
    // pageStep is kept at least 1, while the raw page is stored for GetScrollInfo.
    setPageStep(std::max(infoPage_, 1));
    setValue(info.pos);
}

ScrollInfo ScrollBar::GetScrollInfo() const
{
    return ScrollInfo{minimum(), infoMax_, infoPage_, value()};
}

void ScrollBar::SetScrollPos(int pos)
{
    setValue(pos);
}

void ScrollBar::OnAction(int action)
{
    // The slider has moved to where the action takes it; put it back and let the owner
    // decide, as the bar's owner does the scrolling (it may refuse, or go elsewhere).
    const int proposed = sliderPosition();
    setSliderPosition(value());
    ScrollCode code;
    switch (action) {
    case SliderSingleStepAdd: code = ScrollCode::LineRight; break;
    case SliderSingleStepSub: code = ScrollCode::LineLeft; break;
    case SliderPageStepAdd: code = ScrollCode::PageRight; break;
    case SliderPageStepSub: code = ScrollCode::PageLeft; break;
    case SliderToMinimum: code = ScrollCode::Left; break;
    case SliderToMaximum: code = ScrollCode::Right; break;
    case SliderMove: code = isSliderDown() ? ScrollCode::ThumbTrack : ScrollCode::ThumbPosition; break;
    default: return;
    }
    emit scrolled(code, proposed);
}

void ScrollBar::OnReleased()
{
    emit scrolled(ScrollCode::ThumbPosition, sliderPosition());
    // The release reports the final thumb position, then EndScroll with the value the owner has
    // left the bar at.
    emit scrolled(ScrollCode::EndScroll, value());
}

} // namespace platform
