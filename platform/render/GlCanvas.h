#pragma once

#include <QOpenGLWidget>

#include <functional>
#include <memory>

namespace platform::render {

class GlDevice;

// The OpenGL surface of a 3D view: a child that fills its view and passes the mouse
// through to it (the view handles input), painting through the view's callback with the
// device current. Asks for OpenGL 3.3 core with a 24-bit depth buffer.
class GlCanvas : public QOpenGLWidget {
    Q_OBJECT
public:
    GlCanvas(std::shared_ptr<GlDevice> device, std::function<void()> paint, QWidget* parent);
    ~GlCanvas() override;

    // Whether the last paint had a working device.
    bool DeviceReady() const { return ready_; }

protected:
    void initializeGL() override;
    void paintGL() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnContextAboutToBeDestroyed();

    std::shared_ptr<GlDevice> device_;
    std::function<void()> paint_;
    bool ready_ = false;
    // The size of the framebuffer the window composes: the last non-empty size handed on.
    QSize framebufferSize_;
};

} // namespace platform::render
