#pragma once

#include "Wallpaper/Geometry/ScreenInfo.h"

#include <functional>

class QWidget;

namespace fernlow::wallpaper {

// The see-through window, as large as its screen, that a screen host shows the sheep ring in. The meadow's window
// lets the pointer through, so the ring cannot live there. While passive the panel only shows and every click goes
// through to the desktop and the click-catching panel; while it catches clicks it takes every move, press and
// release on its screen and reports them, in screen points, to the callbacks. Main thread only.
class RingPanel {
public:
    using Point = ScreenInfo::Point;
    enum class Cursor { arrow, pointingHand, closedHand };

    virtual ~RingPanel() = default;

    // Its frame in screen points.
    virtual ScreenInfo::Rect frame() const = 0;
    virtual void setFrame(const ScreenInfo::Rect& frame) = 0;
    // Shows it above the desktop without activating the program.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
    // Setting the value it has already does nothing.
    virtual bool catchesClicks() const = 0;
    virtual void setCatchesClicks(bool catches) = 0;
    // The pointer's look over the panel.
    virtual void setCursor(Cursor cursor) = 0;
    // The view the ring is added to; none when the panel has no content.
    virtual QWidget* contentView() const = 0;

    // The pointer moved (or was dragged), a left press and a left release on the panel, in screen points.
    std::function<void(Point)> onMove;
    std::function<void(Point)> onDown;
    std::function<void(Point)> onUp;
    // A right press on the panel.
    std::function<void()> onElsewhere;
};

} // namespace fernlow::wallpaper
