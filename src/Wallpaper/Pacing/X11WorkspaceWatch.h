#pragma once

#include "Platform/RunLoop.h"

#include <QAbstractNativeEventFilter>

#include <functional>
#include <memory>

namespace fernlow::wallpaper {

// Tells when another window became the active one or the desktop switched workspaces, from the window manager's
// _NET_ACTIVE_WINDOW and _NET_CURRENT_DESKTOP on the root window: windows are then moved, raised or uncovered, and
// the meadow's pace is worth deciding again without waiting for the next second. A burst of changes is told once,
// on a later turn of the run loop. Does nothing outside X11.
class X11WorkspaceWatch final : public QAbstractNativeEventFilter {
public:
    X11WorkspaceWatch(platform::RunLoop& loop, std::function<void()> onChange);
    ~X11WorkspaceWatch() override;
    X11WorkspaceWatch(const X11WorkspaceWatch&) = delete;
    X11WorkspaceWatch& operator=(const X11WorkspaceWatch&) = delete;

    bool isWatching() const { return root_ != 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    platform::RunLoop& loop_;
    std::function<void()> onChange_;
    unsigned long root_ = 0;
    unsigned long activeWindow_ = 0;
    unsigned long currentDesktop_ = 0;
    bool pending_ = false;
    std::shared_ptr<X11WorkspaceWatch*> self_ = std::make_shared<X11WorkspaceWatch*>(this);
};

} // namespace fernlow::wallpaper
