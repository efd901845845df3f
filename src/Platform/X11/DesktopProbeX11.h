#pragma once

#include "Platform/DesktopProbe.h"
#include "Platform/Result.h"

#include <memory>
#include <string>

namespace fernlow::platform {

// The desktop probe of an X11 session, on a connection of its own so that its round trips never wait behind the
// toolkit's event traffic.
//
// - The window list is the window manager's stacking list (_NET_CLIENT_LIST_STACKING) while the manager that keeps
//   it runs (its _NET_SUPPORTING_WM_CHECK window is there); otherwise, also when a manager ended and left the list
//   behind, the top-level windows of the root, each with the client window inside it. Windows that are not viewable or are hidden
//   (_NET_WM_STATE_HIDDEN: minimised, shaded away) are left out, and so are desktop windows.
// - Layers come from the window type: desktop windows are the desktop; docks and panels the dock layer; toolbars,
//   utility windows and "always on top" windows float; menus, tool tips and unmanaged windows are pop-ups;
//   notifications the status layer; drag-and-drop images the dragging layer; everything else, dialogs and splash
//   screens included, is a normal window that can hide the desktop.
// - Bounds are the window with its border, grown by the frame the window manager draws around it
//   (_NET_FRAME_EXTENTS) and shrunk by the shadow a client draws inside its own window (_GTK_FRAME_EXTENTS).
// - Opacity is _NET_WM_WINDOW_OPACITY of the client window, owners are _NET_WM_PID.
// - Screens are the XRandR monitors; the display number is the hash of the monitor's name (displayNumberFor).
//   Without XRandR 1.5 the whole root window is one screen named "default".
// - Idle time is the XScreenSaver extension's.
// - The window list and the screens are read again only after the server told of a change that could alter them
//   (windows made, mapped, moved, restacked or gone, the properties read, the stacking list, XRandR's changes). A
//   desktop where nothing moves costs no request at all, and the notices wake nobody: they wait on the connection
//   until the next question, or until takeNotices().
class DesktopProbeX11 : public DesktopProbe {
public:
    // Connects to the named X display, or to $DISPLAY when the name is empty.
    static Result<std::unique_ptr<DesktopProbeX11>> open(const std::string& displayName = {});

    ~DesktopProbeX11() override;
    DesktopProbeX11(const DesktopProbeX11&) = delete;
    DesktopProbeX11& operator=(const DesktopProbeX11&) = delete;

    std::optional<std::vector<Window>> windows() override;
    std::optional<Window> window(WindowId id) override;
    Hit windowAt(Point point, std::optional<WindowId> below) override;
    std::vector<Screen> screens() override;
    std::optional<double> idleSeconds() override;
    std::int64_t processId() const override;
    void takeNotices() override;

    // How often the window list was read from the server, for tests and measurements.
    std::int64_t listReadings() const;

private:
    struct Connection;

    explicit DesktopProbeX11(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> x_;
};

} // namespace fernlow::platform
