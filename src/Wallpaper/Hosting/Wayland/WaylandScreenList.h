#pragma once

#include "Platform/Wayland/WaylandDisplay.h"
#include "Wallpaper/Hosting/Screen/ScreenList.h"

#include <functional>
#include <vector>

namespace fernlow::wallpaper {

// The outputs of a Wayland compositor as the hosting's screens. Wayland has no primary output: the one at the
// layout's origin counts as primary (the first announced when none is there), and screen points are measured from
// its bottom-left corner, as on X11. The compositor tells clients nothing of the room its panels keep, so the visible
// frame is the whole output. Word of a change comes from the display's dispatch, which an event pump drives.
class WaylandScreenList final : public ScreenList {
public:
    explicit WaylandScreenList(platform::WaylandDisplay& display);
    ~WaylandScreenList() override;
    WaylandScreenList(const WaylandScreenList&) = delete;
    WaylandScreenList& operator=(const WaylandScreenList&) = delete;

    std::vector<ScreenInfo> screens() const override;
    void setOnChange(std::function<void()> onChange) override;

    // The outputs as screens, the primary first.
    static std::vector<ScreenInfo> screensOf(const std::vector<platform::WaylandDisplay::Output>& outputs);

private:
    platform::WaylandDisplay& display_;
    // Whether this list gave the display its one listener: a list that only reads the outputs (as one made to look
    // at them while the controller's list is listening) must not take the controller's listener away as it goes.
    bool listening_ = false;
};

} // namespace fernlow::wallpaper
