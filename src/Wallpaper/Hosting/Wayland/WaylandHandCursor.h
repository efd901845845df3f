#pragma once

#include "Platform/Wayland/WaylandCursor.h"
#include "Wallpaper/Pointer/HandCursors.h"

namespace fernlow::wallpaper {

// The meadow's own hands as Wayland cursors: the same two-ink pictures the X11 panel shows, a black outline around a
// white hand, in shared memory.
class WaylandHandCursor {
public:
    static const platform::WaylandCursor& openHand();
    static const platform::WaylandCursor& closedHand();
    // A picture of the hands as a cursor, keyed by the name given.
    static platform::WaylandCursor from(const HandCursors::Picture& picture, const char* key);
};

} // namespace fernlow::wallpaper
