#include "platform/render/GlCanvas.h"

#include "platform/render/GlDevice.h"

#include <QOpenGLContext>
#include <QResizeEvent>

namespace platform::render {

GlCanvas::GlCanvas(std::shared_ptr<GlDevice> device, std::function<void()> paint, QWidget* parent)
    : QOpenGLWidget(parent)
    , device_(std::move(device))
    , paint_(std::move(paint))
{
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setAlphaBufferSize(8);
    setFormat(format);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

GlCanvas::~GlCanvas()
{
    // The base destructor destroys the context, whose signal must not reach this half-gone
    // object.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
    makeCurrent();
    device_->ContextLost();
    doneCurrent();
}

void GlCanvas::initializeGL()
{
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &GlCanvas::OnContextAboutToBeDestroyed,
            Qt::DirectConnection);
}

void GlCanvas::OnContextAboutToBeDestroyed()
{
    makeCurrent();
    device_->ContextLost();
    doneCurrent();
}

void GlCanvas::resizeEvent(QResizeEvent* event)
{
    // A hidden MDI tab passes through an empty height on its way back to the size it had.
    // QOpenGLWidget (Qt 6.4) makes a new framebuffer on every non-empty resize but points
    // the texture its window composes at it only when the size differs from the last one,
    // so that round trip left the window composing the deleted framebuffer: black until
    // a resize to another size. The framebuffer of that size is still there: keep it.
    if (event->size().isEmpty() || event->size() == framebufferSize_) {
        QWidget::resizeEvent(event);
        update();
        return;
    }
    framebufferSize_ = event->size();
    QOpenGLWidget::resizeEvent(event);
}

void GlCanvas::paintGL()
{
    ready_ = device_->BeginFrame(*context());
    if (ready_)
        paint_();
    device_->EndFrame();
}

} // namespace platform::render
