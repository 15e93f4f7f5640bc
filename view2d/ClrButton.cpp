/*
 * Converts colours between the 0x00BBGGRR layout form and QColor, and draws a push button whose
 * whole face is one colour. SetColor gives the face and text colours, while ResetColors takes all
 * colours from the active palette. paintEvent draws the face, then a raised or sunken frame of
 * one-pixel edges, then the label, then the style's focus frame.
 */
#include "view2d/ClrButton.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

QColor ColorRefToQColor(std::uint32_t colorRef)
{
    // The low byte is red. For example, 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

std::uint32_t QColorToColorRef(const QColor& color)
{
    return std::uint32_t(color.red()) | (std::uint32_t(color.green()) << 8) | (std::uint32_t(color.blue()) << 16);
}

CClrButton::CClrButton(QWidget* parent) : QPushButton(parent)
{
    ResetColors();
}

void CClrButton::SetColor(std::uint32_t textColor, std::uint32_t color)
{
    textColor_ = ColorRefToQColor(textColor);
    color_ = ColorRefToQColor(color);
    // A disabled button shows the plain palette button face, not the chosen colour.
    disabledColor_ = palette().color(QPalette::Active, QPalette::Button);
    update();
}

void CClrButton::ResetColors()
{
    const QPalette& p = palette();
    textColor_ = p.color(QPalette::Active, QPalette::ButtonText);
    color_ = p.color(QPalette::Active, QPalette::Button);
    // After a reset, the disabled face is the same as the enabled one.
    disabledColor_ = color_;
    lightColor_ = p.color(QPalette::Active, QPalette::Midlight);
    highlightColor_ = p.color(QPalette::Active, QPalette::Light);
    shadowColor_ = p.color(QPalette::Active, QPalette::Mid);
    darkShadowColor_ = p.color(QPalette::Active, QPalette::Shadow);
    update();
}

namespace {

// Top and left edges in one colour, bottom and right in another, each one pixel wide and
// running from corner up to (not including) the next, as the classic 3D frame is drawn.
void DrawEdges(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    // The bottom and right edges include their corners; the top and left edges stop one pixel
    // short of them.
    const int left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
    painter.setPen(topLeft);
    painter.drawLine(left, top, right - 1, top);
    painter.drawLine(left, top, left, bottom - 1);
    painter.setPen(bottomRight);
    painter.drawLine(left, bottom, right, bottom);
    painter.drawLine(right, top, right, bottom);
}

void DrawOutline(QPainter& painter, const QRect& r, const QColor& colour)
{
    DrawEdges(painter, r, colour, colour);
}

}  // namespace

void CClrButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect r = rect();
    // The focus frame sits 4 px inside the button; the label is drawn one pixel up-left, or back
    // in place while pushed.
    const QRect focusRect = r.adjusted(4, 4, -4, -4);
    const QRect textRect = r.translated(-1, -1);
    const QRect pushedTextRect = textRect.translated(1, 1);
    const bool enabled = isEnabled();
    const bool pushed = isDown();
    const bool focused = hasFocus();

    painter.fillRect(r, enabled ? color_ : disabledColor_);

    // A pushed button gets two flat outlines, dark then shadow. A raised one gets a black outline
    // when focused or default, then the highlight/dark and light/shadow edge pairs, each one pixel
    // further in.
    if (pushed) {
        DrawOutline(painter, r, darkShadowColor_);
        r.adjust(1, 1, -1, -1);
        DrawOutline(painter, r, shadowColor_);
    } else {
        if (focused || isDefault()) {
            DrawOutline(painter, r, Qt::black);
            r.adjust(1, 1, -1, -1);
        }
        DrawEdges(painter, r, highlightColor_, darkShadowColor_);
        r.adjust(1, 1, -1, -1);
        DrawEdges(painter, r, lightColor_, shadowColor_);
    }

    // At most 512 characters of the label are drawn.
    const QString label = text().left(512);
    if (!label.isEmpty()) {
        const int flags = Qt::AlignCenter | Qt::TextSingleLine;
        if (!enabled) {
            // The disabled label is embossed: a white copy one pixel down-right, under a grey
            // copy.
            painter.setPen(Qt::white);
            painter.drawText(pushedTextRect, flags, label);
            painter.setPen(QColor(0x80, 0x80, 0x80));
            painter.drawText(textRect, flags, label);
        } else {
            painter.setPen(textColor_);
            painter.drawText(pushed ? pushedTextRect : textRect, flags, label);
        }
    }

    if (focused) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = focusRect;
        // The focus frame is drawn by the widget style, over the same face colour that was filled.
        option.backgroundColor = enabled ? color_ : disabledColor_;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}
