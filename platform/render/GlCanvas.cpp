#include "platform/render/GlCanvas.h"

#include "platform/render/GlDevice.h"

#include <QOpenGLContext>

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

void GlCanvas::paintGL()
{
    ready_ = device_->BeginFrame(*context());
    if (ready_)
        paint_();
    device_->EndFrame();
}

} // namespace platform::render
