#pragma once

#include "platform/render/Device.h"

#include <memory>
#include <vector>

namespace view3d {

class Dispatcher;

using DevicePtr = std::shared_ptr<platform::render::Device>;

// Key flags of a mouse event, with the values of the original mouse messages.
inline constexpr unsigned keyShift = 0x0004;
inline constexpr unsigned keyControl = 0x0008;

// A node of the 3D view's scene tree: the view is the root; its components are children.
// Mouse events go to the children first (each child's subtree before the child), the first
// that consumes one ends the walk, and the node itself is asked last. Render passes walk the
// node, then its children in order. Children are not owned: they are members of the view.
class DisplayComponent {
public:
    DisplayComponent() = default;
    virtual ~DisplayComponent() = default;
    DisplayComponent(const DisplayComponent&) = delete;
    DisplayComponent& operator=(const DisplayComponent&) = delete;

    virtual bool LButtonDown(unsigned flags, int x, int y) { return false; }
    virtual bool LButtonDblClk(unsigned flags, int x, int y) { return false; }
    virtual bool LButtonUp(unsigned flags, int x, int y) { return false; }
    virtual bool RButtonDown(unsigned flags, int x, int y) { return false; }
    virtual bool RButtonDblClk(unsigned flags, int x, int y) { return false; }
    virtual bool RButtonUp(unsigned flags, int x, int y) { return false; }
    virtual bool MouseMove(unsigned flags, int x, int y) { return false; }
    virtual bool MouseWheel(unsigned flags, short delta, int x, int y) { return false; }
    virtual bool CancelMode() { return false; }
    virtual void SetRect(int left, int top, int right, int bottom) {}
    virtual void Render2D() {}
    virtual void Render3D() {}
    // Stores the device and hands it to every child.
    virtual void SetDevice(const DevicePtr& device);

    void AddChild(DisplayComponent* child);
    // A node that has a dispatcher keeps it (and so does its subtree).
    void SetDispatcher(Dispatcher* dispatcher);
    Dispatcher* GetDispatcher() const { return dispatcher; }
    const DevicePtr& GetDevice() const { return device; }
    DisplayComponent* Parent() const { return parent; }

    bool DispatchLButtonDown(unsigned flags, int x, int y);
    bool DispatchLButtonDblClk(unsigned flags, int x, int y);
    bool DispatchLButtonUp(unsigned flags, int x, int y);
    bool DispatchRButtonDown(unsigned flags, int x, int y);
    bool DispatchRButtonDblClk(unsigned flags, int x, int y);
    bool DispatchRButtonUp(unsigned flags, int x, int y);
    bool DispatchMouseMove(unsigned flags, int x, int y);
    bool DispatchMouseWheel(unsigned flags, short delta, int x, int y);
    bool DispatchCancelMode();
    void RenderTree3D();
    void RenderTree2D();

protected:
    void Invalidate() const;

    DevicePtr device;
    Dispatcher* dispatcher = nullptr;

private:
    template <typename Call>
    bool Dispatch(Call call);

    std::vector<DisplayComponent*> children;
    DisplayComponent* parent = nullptr;
};

} // namespace view3d
