#include "platform/gdi/MemDC.h"

#include <QPagedPaintDevice>
#include <QPaintEngine>

namespace {

// The target's clip box in logical units: the painter's clip, else the region being
// painted (a widget's paint event), else the whole device.
QRect ClipBox(QPainter& target)
{
    if (target.hasClipping())
        return target.clipBoundingRect().toAlignedRect();
    QRect device;
    if (const QPaintEngine* engine = target.paintEngine())
        device = engine->systemClip().boundingRect();
    if (device.isEmpty())
        device = QRect(0, 0, target.device()->width(), target.device()->height());
    // Device pixels of a child widget are its window's: the device transform holds the
    // widget's offset in the window, the painter's own transform does not.
    return target.deviceTransform().inverted().mapRect(device);
}

} // namespace

MemDC::MemDC(QPainter& target)
    : target(target), isMemDC(dynamic_cast<QPagedPaintDevice*>(target.device()) == nullptr), rect(ClipBox(target))
{
    if (!isMemDC)
        return;
    deviceRect = target.transform().mapRect(rect);
    if (deviceRect.isEmpty()) {
        // Nothing to buffer: painting straight through loses nothing.
        isMemDC = false;
        return;
    }
    const qreal ratio = target.device()->devicePixelRatioF();
    bitmap = QPixmap(deviceRect.size() * ratio);
    bitmap.setDevicePixelRatio(ratio);
    memory.begin(&bitmap);
    memory.setTransform(target.transform() * QTransform::fromTranslate(-deviceRect.x(), -deviceRect.y()));
    memory.setFont(target.font());
    memory.setPen(target.pen());
    memory.setBrush(target.brush());
    memory.setRenderHints(target.renderHints());
}

MemDC::~MemDC()
{
    if (!isMemDC)
        return;
    memory.end();
    target.save();
    target.resetTransform();
    target.drawPixmap(deviceRect.topLeft(), bitmap);
    target.restore();
}
