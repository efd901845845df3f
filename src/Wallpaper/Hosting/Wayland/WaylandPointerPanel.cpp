/*
 * Carries a press from its start inside the frame through drags to its release, and reports a look
 * only when a state change alters it.
 */
#include "Wallpaper/Hosting/Wayland/WaylandPointerPanel.h"

namespace fernlow::wallpaper {

void WaylandPointerPanel::lookChanged(Look before) {
    if (look() != before && onLook) onLook();
}

void WaylandPointerPanel::orderFront() {
    const Look before = look();
    visible_ = true;
    lookChanged(before);
}

void WaylandPointerPanel::orderOut() {
    const Look before = look();
    visible_ = false;
    lookChanged(before);
}

void WaylandPointerPanel::pressed(ScreenInfo::Point at) {
    if (pressed_ || !visible_ || !frame_.contains(at)) return;
    pressed_ = true;
    // The guard above leaves a shown panel without a press, so the look before was the open hand.
    lookChanged(Look::openHand);
    if (onDown) onDown(at);
}

void WaylandPointerPanel::moved(ScreenInfo::Point to) {
    if (pressed_ && onDrag) onDrag(to);
}

void WaylandPointerPanel::released(ScreenInfo::Point at) {
    // A press ends wherever it is released, even after the panel was ordered out, when the look
    // falls back to the arrow.
    if (!pressed_) return;
    pressed_ = false;
    lookChanged(Look::closedHand);
    if (onUp) onUp(at);
}

} // namespace fernlow::wallpaper
