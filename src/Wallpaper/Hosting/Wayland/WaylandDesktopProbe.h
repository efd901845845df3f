#pragma once

#include "Platform/Clock.h"
#include "Platform/DesktopProbe.h"
#include "Platform/Wayland/WaylandDisplay.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace fernlow::wallpaper {

// What a Wayland client can know of the desktop, in the probe's words, so that the same coverage and pace rules run
// as on X11. A client sees no other program's windows; what it sees is whether the compositor still answers its
// surfaces' frame callbacks, which it stops doing for a surface nothing of which shows. A host whose frame has waited
// longer than hiddenAfter is reported as covered by a window the size of its screen. Where the compositor offers the
// toplevel list, the active window, when it is maximised or full screen and not minimised, covers each output it is
// on at once (only the active one: the list does not say which windows sit on a workspace that is not shown). The pointer is only ever known
// over the program's own surfaces, and there it is over the desktop: every other point belongs to some window.
//
// Window bounds and screens are in the compositor's layout (y down from the layout's origin). Main thread only.
class WaylandDesktopProbe final : public platform::DesktopProbe {
public:
    // Longer than any frame interval the pace rules ask for, and than a busy turn of the main loop, so that a slow
    // host is not taken for a hidden one.
    static constexpr double hiddenAfter = 1.5;

    WaylandDesktopProbe(platform::WaylandDisplay& display, const platform::Clock& clock);

    // A host's word on its surface: the clock time its oldest unanswered frame was presented at, or none.
    using Waiting = std::function<std::optional<double>()>;
    void watch(std::uint32_t display, Waiting waiting);
    void unwatch(std::uint32_t display);
    // Where the pointer is, by the events on the program's own surfaces: over this display's surface, or (none) off
    // all of them.
    void setPointerOver(std::optional<std::uint32_t> display) { pointerOver_ = display; }

    std::optional<std::vector<Window>> windows() override;
    std::optional<Window> window(WindowId id) override;
    Hit windowAt(Point point, std::optional<WindowId> below) override;
    std::vector<Screen> screens() override;
    std::optional<double> idleSeconds() override { return std::nullopt; }
    std::int64_t processId() const override;

    // The window that stands for what covers a display, and the one that stands for everything the pointer is over
    // when it is off the program's surfaces.
    static constexpr WindowId otherWindows = 1;
    static WindowId coverFor(std::uint32_t display) { return 0x100000000ull | display; }
    static WindowId toplevelOn(std::uint32_t display) { return 0x200000000ull | display; }
    // Whether a toplevel, as the list describes it, hides the outputs it is on.
    static bool covers(const platform::WaylandDisplay::Toplevel& toplevel);

private:
    platform::WaylandDisplay& display_;
    const platform::Clock& clock_;
    std::map<std::uint32_t, Waiting> watched_;
    std::optional<std::uint32_t> pointerOver_;
};

} // namespace fernlow::wallpaper
