#pragma once

#include <QBasicTimer>
#include <QLabel>
#include <QPointer>

namespace platform {

// The balloon tip of a control: a tool-tip-like window below it with a text (rich text),
// one at a time, owned by the control's window. Unlike a tool tip it is not closed by clicks
// and focus changes elsewhere, so a warning that answers the user's own click (a list entry,
// a tree item) outlives that click. It goes when its time is over (10 s, longer for long
// texts), when it is clicked, when another balloon replaces it, or when the control or its
// window is hidden, moved, resized, deactivated or destroyed.
class BalloonTip : public QLabel {
    Q_OBJECT
public:
    static void Show(QWidget* anchor, const QString& richText);
    // The balloon shown now, or null.
    static BalloonTip* Current();

    QWidget* anchor() const { return anchor_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    BalloonTip(QWidget* anchor, const QString& richText);
    void Place();

    QPointer<QWidget> anchor_;
    QPointer<QWidget> window_;
    QBasicTimer timer_;
};

} // namespace platform
