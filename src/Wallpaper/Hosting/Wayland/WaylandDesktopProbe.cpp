/*
 * Describes screens and covering windows from what the Wayland compositor tells a client, which
 * does not include where other windows lie. A covering window is therefore reported with the
 * bounds of its whole screen. windows() draws on two sources: the toplevel list, and the callbacks
 * registered through watch(), whose times show how long a screen has been waiting. Ids made from a
 * screen's display number link these records to window(), which turns an id back into a record.
 */
#include "Wallpaper/Hosting/Wayland/WaylandDesktopProbe.h"

#include "Wallpaper/Hosting/Wayland/WaylandScreenList.h"

#include <unistd.h>

namespace fernlow::wallpaper {

WaylandDesktopProbe::WaylandDesktopProbe(platform::WaylandDisplay& display, const platform::Clock& clock)
    : display_(display), clock_(clock) {}

void WaylandDesktopProbe::watch(std::uint32_t display, Waiting waiting) { watched_[display] = std::move(waiting); }

void WaylandDesktopProbe::unwatch(std::uint32_t display) { watched_.erase(display); }

std::vector<platform::DesktopProbe::Screen> WaylandDesktopProbe::screens() {
    std::vector<Screen> list;
    auto outputs = display_.outputs();
    auto screens = WaylandScreenList::screensOf(outputs);
    for (const ScreenInfo& info : screens) {
        for (const auto& output : outputs) {
            // An output without a name goes by its global number, 42 becoming "wayland-42".
            // windows() must build the name in the same way, or its ids would match no screen
            // here.
            const std::string name = output.name.empty() ? "wayland-" + std::to_string(output.global) : output.name;
            if (name != info.name) continue;
            // The order follows screensOf, while the bounds come from the output itself.
            // list.empty() is true only for the first entry.
            list.push_back({info.displayNumber,
                            Rect{static_cast<double>(output.x), static_cast<double>(output.y),
                                 static_cast<double>(output.width), static_cast<double>(output.height)},
                            list.empty(), info.name});
        }
    }
    return list;
}

bool WaylandDesktopProbe::covers(const platform::WaylandDisplay::Toplevel& toplevel) {
    // A maximized toplevel that is not activated does not count, nor does an activated one of
    // ordinary size.
    return toplevel.activated && !toplevel.minimized && (toplevel.maximized || toplevel.fullscreen);
}

std::optional<std::vector<platform::DesktopProbe::Window>> WaylandDesktopProbe::windows() {
    // Answers that arrived while the main loop was busy are read first, so that a late turn of our own loop is not
    // taken for a compositor that stopped answering.
    display_.dispatch();
    std::vector<Window> list;
    const double now = clock_.now();
    auto outputs = display_.outputs();
    for (const auto& toplevel : display_.toplevels()) {
        if (!covers(toplevel)) continue;
        // A toplevel on two outputs gives one record for each. An id that matches no listed screen
        // gives no record.
        for (std::uint32_t global : toplevel.outputs) {
            for (const auto& output : outputs) {
                if (output.global != global) continue;
                const std::string name = output.name.empty() ? "wayland-" + std::to_string(output.global) : output.name;
                if (auto record = window(toplevelOn(platform::DesktopProbe::displayNumberFor(name))))
                    list.push_back(*record);
            }
        }
    }
    for (const Screen& screen : screens()) {
        auto watched = watched_.find(screen.displayNumber);
        if (watched == watched_.end() || !watched->second) continue;
        std::optional<double> since = watched->second();
        // No time means nothing is being waited for. The limit is strict: a wait of exactly
        // hiddenAfter does not yet count as hidden.
        if (!since || now - *since <= hiddenAfter) continue;
        list.push_back(*window(coverFor(screen.displayNumber)));
    }
    return list;
}

std::optional<platform::DesktopProbe::Window> WaylandDesktopProbe::window(WindowId id) {
    Window record;
    record.id = id;
    record.layer = Layer::normal;
    // Not this process's: another program's window.
    record.ownerPid = 0;
    record.alpha = 1;
    // This id belongs to no screen, so its record leaves here without bounds being set.
    if (id == otherWindows) return record;
    for (const Screen& screen : screens()) {
        // A screen's two ids, for a cover and for a toplevel, both resolve to that screen's
        // bounds.
        if (coverFor(screen.displayNumber) == id || toplevelOn(screen.displayNumber) == id) {
            record.bounds = screen.bounds;
            return record;
        }
    }
    return std::nullopt;
}

// The point is not used; without a window to look below, the answer rests on pointerOver_ alone.
platform::DesktopProbe::Hit WaylandDesktopProbe::windowAt(Point, std::optional<WindowId> below) {
    // Under the other windows there is only the desktop.
    if (below) return Hit::nothing();
    return pointerOver_ ? Hit::nothing() : Hit::window(otherWindows);
}

std::int64_t WaylandDesktopProbe::processId() const { return ::getpid(); }

} // namespace fernlow::wallpaper
