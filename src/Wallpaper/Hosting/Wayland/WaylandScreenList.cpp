#include "Wallpaper/Hosting/Wayland/WaylandScreenList.h"

#include "Platform/DesktopProbe.h"

#include <algorithm>
#include <string>

namespace fernlow::wallpaper {

WaylandScreenList::WaylandScreenList(platform::WaylandDisplay& display) : display_(display) {}

WaylandScreenList::~WaylandScreenList() {
    if (listening_) display_.setOnOutputsChanged(nullptr);
}

std::vector<ScreenInfo> WaylandScreenList::screens() const { return screensOf(display_.outputs()); }

void WaylandScreenList::setOnChange(std::function<void()> onChange) {
    listening_ = static_cast<bool>(onChange);
    display_.setOnOutputsChanged(std::move(onChange));
}

std::vector<ScreenInfo> WaylandScreenList::screensOf(const std::vector<platform::WaylandDisplay::Output>& outputs) {
    std::vector<platform::WaylandDisplay::Output> shown;
    for (const auto& output : outputs) {
        if (output.width > 0 && output.height > 0) shown.push_back(output);
    }
    if (shown.empty()) return {};
    auto primary = std::find_if(shown.begin(), shown.end(), [](const auto& output) {
        return output.x == 0 && output.y == 0;
    });
    if (primary != shown.end()) std::rotate(shown.begin(), primary, primary + 1);
    const auto& origin = shown.front();
    std::vector<ScreenInfo> screens;
    for (const auto& output : shown) {
        ScreenInfo screen;
        // An unnamed output is told apart by its registry name, which lasts only as long as the connection.
        screen.name = output.name.empty() ? "wayland-" + std::to_string(output.global) : output.name;
        screen.displayNumber = platform::DesktopProbe::displayNumberFor(screen.name);
        screen.frame = {static_cast<double>(output.x - origin.x),
                        static_cast<double>(origin.y + origin.height - (output.y + output.height)),
                        static_cast<double>(output.width), static_cast<double>(output.height)};
        screen.visibleFrame = screen.frame;
        // The buffer scale the compositor asks surfaces to be drawn at (the mode's size is no measure: a rotated
        // output's mode keeps the panel's own orientation).
        screen.scale = output.scale;
        screens.push_back(std::move(screen));
    }
    return screens;
}

} // namespace fernlow::wallpaper
