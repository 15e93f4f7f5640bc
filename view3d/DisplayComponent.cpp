/*
 * Walks the scene tree to hand out the device and the dispatcher, to dispatch mouse events and to
 * render. Device and dispatcher flow down from a node to its subtree. A child added to a node that
 * already has a dispatcher receives it at once, so AddChild and SetDispatcher can come in either
 * order. Mouse events use a post-order walk that stops at the first node returning true. Render
 * passes use a pre-order walk, so a parent renders before its children.
 */
#include "view3d/DisplayComponent.h"

#include "view3d/Dispatcher.h"

namespace view3d {

void DisplayComponent::SetDevice(const DevicePtr& newDevice)
{
    device = newDevice;
    for (DisplayComponent* child : children)
        child->SetDevice(newDevice);
}

void DisplayComponent::AddChild(DisplayComponent* child)
{
    children.push_back(child);
    child->parent = this;
    if (dispatcher)
        child->SetDispatcher(dispatcher);
}

void DisplayComponent::SetDispatcher(Dispatcher* newDispatcher)
{
    // The walk stops at a node that already has a dispatcher, so that node and its whole subtree
    // keep the one they had.
    if (dispatcher)
        return;
    dispatcher = newDispatcher;
    for (DisplayComponent* child : children)
        child->SetDispatcher(newDispatcher);
}

void DisplayComponent::Invalidate() const
{
    if (dispatcher)
        dispatcher->Invalidate();
}

template <typename Call>
bool DisplayComponent::Dispatch(Call call)
{
    // Each child's whole subtree is tried before the next child, in the order the children were
    // added. A true result returns at once, so later children and this node never see the event.
    for (DisplayComponent* child : children)
        if (child->Dispatch(call))
            return true;
    return call(*this);
}

bool DisplayComponent::DispatchLButtonDown(unsigned flags, int x, int y)
{
    return Dispatch([&](DisplayComponent& c) { return c.LButtonDown(flags, x, y); });
}

bool DisplayComponent::DispatchLButtonDblClk(unsigned flags, int x, int y)
{
    return Dispatch([&](DisplayComponent& c) { return c.LButtonDblClk(flags, x, y); });
}

bool DisplayComponent::DispatchLButtonUp(unsigned flags, int x, int y)
{
    return Dispatch([&](DisplayComponent& c) { return c.LButtonUp(flags, x, y); });
}

bool DisplayComponent::DispatchRButtonDown(unsigned flags, int x, int y)
{
    return Dispatch([&](DisplayComponent& c) { return c.RButtonDown(flags, x, y); });
}

bool DisplayComponent::DispatchRButtonDblClk(unsigned flags, int x, int y)
{
    return Dispatch([&](DisplayComponent& c) { return c.RButtonDblClk(flags, x, y); });
}

bool DisplayComponent::DispatchRButtonUp(unsigned flags, int x, int y)
{
    return Dispatch([&](DisplayComponent& c) { return c.RButtonUp(flags, x, y); });
}

bool DisplayComponent::DispatchMouseMove(unsigned flags, int x, int y)
{
    return Dispatch([&](DisplayComponent& c) { return c.MouseMove(flags, x, y); });
}

bool DisplayComponent::DispatchMouseWheel(unsigned flags, short delta, int x, int y)
{
    return Dispatch([&](DisplayComponent& c) { return c.MouseWheel(flags, delta, x, y); });
}

bool DisplayComponent::DispatchCancelMode()
{
    return Dispatch([](DisplayComponent& c) { return c.CancelMode(); });
}

void DisplayComponent::RenderTree3D()
{
    Render3D();
    for (DisplayComponent* child : children)
        child->RenderTree3D();
}

void DisplayComponent::RenderTree2D()
{
    Render2D();
    for (DisplayComponent* child : children)
        child->RenderTree2D();
}

} // namespace view3d
