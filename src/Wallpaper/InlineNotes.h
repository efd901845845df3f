#pragma once

#include <functional>

namespace fernlow::wallpaper {

// The note bar a screen host opens over its meadow while the user writes a note on the glass. The host calls it from
// its frames and its pace; the bar itself (its glass, buttons and sounds) is made by whoever opens it.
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

    std::function<void()> onClose;
};

} // namespace fernlow::wallpaper
