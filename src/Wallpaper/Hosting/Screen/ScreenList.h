#pragma once

#include "Wallpaper/Geometry/ScreenInfo.h"

#include <functional>
#include <vector>

namespace fernlow::wallpaper {

// The screens connected now, the primary one first, and word of every change to them (one added or removed, a
// change of resolution, scale or arrangement). Main thread only.
class ScreenList {
public:
    virtual ~ScreenList() = default;

    virtual std::vector<ScreenInfo> screens() const = 0;
    // Called on the main thread after the screens changed; a burst of changes may come as one call. Replaces the
    // previous callback; an empty one stops the calls.
    virtual void setOnChange(std::function<void()> onChange) = 0;
};

} // namespace fernlow::wallpaper
