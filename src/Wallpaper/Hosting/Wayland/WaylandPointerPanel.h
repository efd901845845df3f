#pragma once

#include "Wallpaper/Pointer/PointerTracker.h"

#include <functional>

namespace fernlow::wallpaper {

// The click-catching panel of a Wayland host. Nothing needs to be put over a target: the host's own surface gets
// the pointer wherever no window covers it. The panel only keeps the frame the tracker gives it and passes on a
// press that lands inside that frame while it is shown, with the drags and the release that follow, just as the
// X11 panel over the target would have caught them. Its look is the cursor the meadow's surface shows: the open hand
// while it is over a target, the closed hand while a press is down, the arrow otherwise. Main thread only.
class WaylandPointerPanel final : public PointerTracker::Panel {
public:
    enum class Look { arrow, openHand, closedHand };

    ScreenInfo::Rect frame() const override { return frame_; }
    void setFrame(const ScreenInfo::Rect& frame) override { frame_ = frame; }
    void orderFront() override;
    void orderOut() override;
    bool isVisible() const override { return visible_; }

    // From the host surface, in screen points.
    void pressed(ScreenInfo::Point at);
    void moved(ScreenInfo::Point to);
    void released(ScreenInfo::Point at);
    bool isPressed() const { return pressed_; }
    Look look() const { return pressed_ ? Look::closedHand : visible_ ? Look::openHand : Look::arrow; }
    // Called when the look changed.
    std::function<void()> onLook;

private:
    void lookChanged(Look before);

    ScreenInfo::Rect frame_;
    bool visible_ = false;
    bool pressed_ = false;
};

} // namespace fernlow::wallpaper
