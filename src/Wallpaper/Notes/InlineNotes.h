#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace fernlow::wallpaper {

// The note bar as a screen host drives it while the user writes a note on the glass: from its frames, its pace and
// its tear-down. On the desktop the bar lives in a window of its own one level above the meadow, which takes the
// keyboard and pointer while it is lifted (see DesktopNotes); tests drive hosts with stand-ins.
class InlineNotes {
public:
    virtual ~InlineNotes() = default;

    // Per frame, with the media time: follows the scene's visit and keeps the editor in step.
    virtual void advance(double now) = 0;
    // Ends the stroke in progress and silences the note sounds; the bar stays.
    virtual void suspend() = 0;
    // Ends the stroke, settles the scene's note visit, silences the sounds unless the note was sent, removes the
    // bar and calls onClose once.
    virtual void close(bool sent, bool immediate) = 0;
    // The bar's window takes the pointer and keyboard over the meadow, or gives them back to the desktop.
    virtual void lift() = 0;
    virtual void lower() = 0;

    // Whether the bar's window needs the meadow drawn beneath it: without a compositing manager a window cannot be
    // see-through, and the glass would hide the meadow behind black. The host then hands it the frames it draws.
    virtual bool wantsBackdrop() const { return false; }
    // The meadow's latest frame as the host drew it: 8-bit BGRA rows, top row first, width x height pixels.
    virtual void showBackdrop(std::vector<std::uint8_t> bgra, int width, int height) {
        (void)bgra, (void)width, (void)height;
    }

    std::function<void()> onClose;
};

} // namespace fernlow::wallpaper
