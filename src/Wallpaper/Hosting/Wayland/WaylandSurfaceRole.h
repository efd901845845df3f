#pragma once

#include <functional>

namespace fernlow::wallpaper {

// What makes a Wayland surface a host's: the role object the compositor shows it by (a layer surface on the
// background layer, or an ordinary window in the tests), and the size the compositor gave it. The host draws once the
// role is configured, at the configured size.
class WaylandSurfaceRole {
public:
    virtual ~WaylandSurfaceRole() = default;

    virtual bool isConfigured() const = 0;
    // In surface points; 0 until configured.
    virtual int width() const = 0;
    virtual int height() const = 0;

    // The surface's buffer was taken away and committed so: the compositor unmapped it, and it must be configured
    // anew before it may show a buffer again (the layer shell and xdg-shell both say so; a buffer sooner is a
    // protocol error, which ends the connection). The next configure comes by itself; an owner that wants it sooner
    // commits again without a buffer.
    virtual void unmapped() {}

    // Called from the dispatch after each configure, acknowledged already, and when the compositor closed the role.
    std::function<void()> onConfigure;
    std::function<void()> onClosed;
};

} // namespace fernlow::wallpaper
