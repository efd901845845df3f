#pragma once

#include <functional>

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

    std::function<void()> onClose;
};

} // namespace fernlow::wallpaper
