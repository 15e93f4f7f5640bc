#pragma once

namespace view3d {

class DisplayComponent;

// What a component may ask of the window that hosts its tree.
class Dispatcher {
public:
    virtual ~Dispatcher() = default;
    // Repaint the host window (without erasing).
    virtual void Invalidate() = 0;
    // Route all mouse input to the host window until ReleaseCapture.
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;

    DisplayComponent* root = nullptr;
};

} // namespace view3d
