#pragma once

#include <QPainter>
#include <QPixmap>
#include <QRect>

// Double-buffered drawing: paint on the MemDC as on the target; what was painted reaches
// the target in one copy when the MemDC goes out of scope, so custom-painted windows do
// not flicker.
//
//     void CView2D::OnDraw(QPainter& target) {
//         MemDC dc(target);
//         dc->fillRect(clientRect, background);   // the buffer is not cleared: paint it all
//         ...
//     }
//
// The buffer covers the target's clip box (the paint event's region), in the target's
// logical coordinates and transform. When the target is a printer or PDF writer, nothing
// is buffered: the MemDC paints straight to the target.
class MemDC {
public:
    explicit MemDC(QPainter& target);
    ~MemDC();
    MemDC(const MemDC&) = delete;
    MemDC& operator=(const MemDC&) = delete;

    QPainter& painter() { return isMemDC ? memory : target; }
    QPainter* operator->() { return &painter(); }
    QPainter& operator*() { return painter(); }

    // The target's clip box, in logical units.
    const QRect& Rect() const { return rect; }
    // False while printing.
    bool IsMemDC() const { return isMemDC; }

private:
    QPainter& target;
    bool isMemDC;
    QRect rect;
    QRect deviceRect;
    QPixmap bitmap;
    QPainter memory;
};
