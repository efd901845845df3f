#pragma once

#include "Platform/DesktopProbe.h"
#include "Platform/Result.h"
#include "Wallpaper/Geometry/ScreenInfo.h"
#include "Wallpaper/Pointer/PointerTracker.h"

#include <cstdint>
#include <memory>
#include <string>

namespace fernlow::wallpaper {

// The click-catching panel on X11: an input-only window that the window manager never sees (override-redirect), so
// it cannot take the keyboard focus, has no frame, and shows nothing at all, with or without a compositor, while
// every press on it comes to us. It sits above the desktop and its icons over the hovered target; the pointer over it
// shows our open hand, and a press holds the pointer (the server's implicit grab) so that the drag and the release
// come back to it wherever the pointer goes meanwhile.
//
// The desktop probe looks through input-only windows, so the panel never hides the desktop it stands on from the
// hover that placed it: once the pointer moves onto another program's window, hover learns so and the panel goes.
//
// Each panel has a connection of its own to the X server. Its events are handled whenever the connection has some
// while a Qt event loop runs, and by processEvents(). Main thread only.
class HitProxyPanel final : public PointerTracker::Panel {
public:
    // How one screen's points lie on the X root window's pixels; the two differ when the toolkit scales its
    // coordinates.
    struct PixelMap {
        // The screen in screen points (origin at the bottom left of the primary screen, y up).
        ScreenInfo::Rect frame;
        // The same screen in root pixels (origin at the top left of the root window, y down).
        platform::DesktopProbe::Rect pixels;

        // The map of a screen whose points are root pixels, for a primary screen with these root-pixel bounds.
        static PixelMap unscaled(const ScreenInfo::Rect& frame, const platform::DesktopProbe::Rect& primaryPixels);

        // The smallest rectangle of whole pixels that holds the rectangle of screen points, at least one pixel wide
        // and high.
        platform::DesktopProbe::Rect toPixels(const ScreenInfo::Rect& rect) const;
        // A root pixel as a screen point.
        ScreenInfo::Point toScreen(platform::DesktopProbe::Point pixel) const;
    };

    enum class Cursor { openHand, closedHand, arrow };

    // A panel on the named X display ($DISPLAY when empty), ordered out.
    static platform::Result<std::unique_ptr<HitProxyPanel>> open(const PixelMap& map,
                                                                 const std::string& displayName = {});

    ~HitProxyPanel() override;
    HitProxyPanel(const HitProxyPanel&) = delete;
    HitProxyPanel& operator=(const HitProxyPanel&) = delete;

    ScreenInfo::Rect frame() const override { return frame_; }
    void setFrame(const ScreenInfo::Rect& frame) override;
    void orderFront() override;
    void orderOut() override;
    bool isVisible() const override { return visible_; }

    // Handles every event the server has sent, calling the callbacks on the way.
    void processEvents();

    // For tests and the log: the X window, the pixels it covers, the cursor it shows and whether a press is down.
    std::uint64_t windowId() const;
    platform::DesktopProbe::Rect pixelFrame() const { return pixels_; }
    Cursor cursor() const { return cursor_; }
    bool pressed() const { return pressed_; }
    // The connection's socket, to wait on.
    int connectionNumber() const;

private:
    struct Connection;

    HitProxyPanel(std::unique_ptr<Connection> connection, const PixelMap& map);
    void show(Cursor cursor);

    std::unique_ptr<Connection> x_;
    PixelMap map_;
    ScreenInfo::Rect frame_{0, 0, 10, 10};
    platform::DesktopProbe::Rect pixels_{0, 0, 10, 10};
    bool visible_ = false;
    bool pressed_ = false;
    Cursor cursor_ = Cursor::openHand;
};

} // namespace fernlow::wallpaper
