#pragma once

#include "Scene/Live/ScreenRect.h"
#include "Wallpaper/Geometry/ScreenInfo.h"

#include <optional>

namespace fernlow::wallpaper {

// Where the click-catching panel goes for a hovered target. The panel is a little larger than the target, so that a
// click on the target's very edge still lands on it, and it never reaches past its own screen: a panel that strays
// onto the next screen would swallow clicks meant for that screen's desktop.
class PanelRect {
public:
    // Points added on every side of the target.
    static constexpr double margin = 4;

    // The panel's frame in screen points for a target's rectangle in the scene points of a screen with the given
    // frame: grown by the margin, widened to whole points, clipped to the screen. None when nothing of it is left on
    // the screen, or the target's rectangle is not made of finite numbers.
    static std::optional<ScreenInfo::Rect> around(const scene::ScreenRect& target, const ScreenInfo::Rect& screen);

    // The smallest rectangle with whole-numbered edges that holds the given one; the empty rectangle at the origin
    // for one without area.
    static ScreenInfo::Rect integral(const ScreenInfo::Rect& rect);
};

} // namespace fernlow::wallpaper
