#pragma once

#include "Platform/Wayland/WaylandCursor.h"
#include "Platform/Wayland/WaylandShmBuffer.h"

#include <map>
#include <memory>
#include <string>

struct wl_cursor_theme;
struct wl_pointer;
struct wl_surface;

namespace fernlow::platform {

class WaylandDisplay;

// What shows the pointer's cursor for the program's surfaces: one cursor surface, the user's cursor theme (as
// $XCURSOR_THEME and $XCURSOR_SIZE name it, libwayland-cursor's own small theme where none is installed) and the
// program's own pictures in shared memory. Main thread only.
class WaylandCursors {
public:
    explicit WaylandCursors(WaylandDisplay& display);
    ~WaylandCursors();
    WaylandCursors(const WaylandCursors&) = delete;
    WaylandCursors& operator=(const WaylandCursors&) = delete;

    // Shows the cursor for the pointer that entered one of the program's surfaces with that serial. False when it
    // could show none of it (the compositor keeps what it showed).
    bool show(wl_pointer* pointer, std::uint32_t serial, const WaylandCursor& cursor);
    // The key or theme name of what shows now; empty before anything showed.
    const std::string& shown() const { return shown_; }

private:
    WaylandDisplay& display_;
    wl_surface* surface_ = nullptr;
    wl_cursor_theme* theme_ = nullptr;
    bool themeTried_ = false;
    int size_ = 24;
    std::map<std::string, std::unique_ptr<WaylandShmBuffer>> pictures_;
    std::string shown_;
};

} // namespace fernlow::platform
