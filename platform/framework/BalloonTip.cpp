/*
 * Shows one balloon at a time below a control, tracked through a guarded pointer that empties when
 * the balloon is deleted on close. Show closes the previous balloon, builds the new one, places it
 * and shows it. The balloon watches its control and the control's window through an event filter
 * and closes on their hide, close, destruction, or the window's move, resize or deactivation. A
 * timer sized to the text's length, a click, or the next Show also close it.
 */
#include "platform/framework/BalloonTip.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleOption>
#include <QStylePainter>
#include <QTextDocument>
#include <QTimerEvent>
#include <QToolTip>

#include <algorithm>

namespace platform {

namespace {

// Becomes null by itself once the balloon is deleted, which WA_DeleteOnClose makes happen on
// close.
QPointer<BalloonTip>& CurrentBalloon()
{
    static QPointer<BalloonTip> current;
    return current;
}

} // namespace

void BalloonTip::Show(QWidget* anchor, const QString& richText)
{
    // The old balloon is closed before the anchor is checked, so Show with a null anchor only
    // closes the current one.
    if (BalloonTip* old = CurrentBalloon())
        old->close();
    if (!anchor)
        return;
    auto* balloon = new BalloonTip(anchor, richText);
    CurrentBalloon() = balloon;
    balloon->Place();
    balloon->show();
}

BalloonTip* BalloonTip::Current()
{
    BalloonTip* current = CurrentBalloon();
    return current && current->isVisible() ? current : nullptr;
}

// While a window is modal, Qt gives the mouse only to it and to its own windows: the balloon is
// a window of its control's window, so over a modal dialog it still takes the click that
// closes it.
BalloonTip::BalloonTip(QWidget* anchor, const QString& richText)
    : QLabel(anchor->window(), Qt::ToolTip | Qt::BypassGraphicsProxyWidget), anchor_(anchor), window_(anchor->window())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The look of the style's tool tips.
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setPalette(QToolTip::palette());
    setFont(QToolTip::font());
    setMargin(1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this));
    setTextFormat(Qt::RichText);
    setText(richText);
    adjustSize();

    anchor->installEventFilter(this);
    // Skipped when the control is itself its window, so the filter is not installed twice.
    if (window_ && window_ != anchor)
        window_->installEventFilter(this);
    connect(anchor, &QObject::destroyed, this, &QWidget::close);

    QTextDocument plain;
    plain.setHtml(richText);
    const auto length = static_cast<int>(plain.toPlainText().size());
    // Ten seconds for up to 100 plain-text characters, plus 40 ms for each one beyond: 300
    // characters give 10000 + 40 * 200 = 18000 ms.
    timer_.start(10000 + 40 * std::max(0, length - 100), this);
}

void BalloonTip::Place()
{
    // Centred under the control with a 2-pixel gap.
    const QPoint below = anchor_->mapToGlobal(QPoint(anchor_->width() / 2, anchor_->height()));
    QPoint at(below.x() - width() / 2, below.y() + 2);
    if (const QScreen* screen = anchor_->screen()) {
        const QRect area = screen->availableGeometry();
        // The max keeps the clamp's upper bound at least the left edge when the balloon is wider
        // than the screen area, so it then sits at the left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        // No room below the control: above it.
        if (at.y() + height() > area.bottom() + 1)
            at.setY(anchor_->mapToGlobal(QPoint(0, 0)).y() - height() - 2);
    }
    move(at);
}

bool BalloonTip::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Hide:
    case QEvent::Close:
        close();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowDeactivate:
        // Moves, resizes and deactivation of the control alone do not close the balloon; only its
        // window's do.
        if (watched == window_)
            close();
        break;
    default:
        break;
    }
    // Events are never consumed here, so the watched widgets still get them.
    return QLabel::eventFilter(watched, event);
}

void BalloonTip::mousePressEvent(QMouseEvent*)
{
    close();
}

void BalloonTip::paintEvent(QPaintEvent* event)
{
    {
        // The frame's painter lives in its own block so it ends before QLabel paints the text with
        // its own painter.
        QStylePainter painter(this);
        QStyleOptionFrame frame;
        frame.initFrom(this);
        painter.drawPrimitive(QStyle::PE_PanelTipLabel, frame);
    }
    QLabel::paintEvent(event);
}

void BalloonTip::timerEvent(QTimerEvent* event)
{
    // Only the balloon's own timer closes it; other timer events go to QLabel.
    if (event->timerId() == timer_.timerId()) {
        timer_.stop();
        close();
        return;
    }
    QLabel::timerEvent(event);
}

} // namespace platform
