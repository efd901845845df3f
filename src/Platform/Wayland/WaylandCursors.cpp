/*
 * Sets the pointer's look from the user's cursor theme or, failing that, from a picture of the
 * program's own. One surface, made on first use, carries every cursor. The theme is loaded only
 * when a name is first asked for, and pictures are kept in shared memory by key.
 */
#include "Platform/Wayland/WaylandCursors.h"

#include "Platform/Log.h"
#include "Platform/Wayland/WaylandDisplay.h"

#include <wayland-client.h>
#include <wayland-cursor.h>

#include <cstdlib>
#include <cstring>

namespace fernlow::platform {

namespace {

// Cursor sizes beyond this are taken for a mistake in the environment.
constexpr int largestSize = 256;

} // namespace

WaylandCursors::WaylandCursors(WaylandDisplay& display) : display_(display) {
    if (const char* size = std::getenv("XCURSOR_SIZE")) {
        // Text that is no number gives 0, which leaves size_ at its default.
        const int asked = std::atoi(size);
        if (asked > 0 && asked <= largestSize) size_ = asked;
    }
}

WaylandCursors::~WaylandCursors() {
    pictures_.clear();
    if (theme_) wl_cursor_theme_destroy(theme_);
    if (surface_) wl_surface_destroy(surface_);
}

bool WaylandCursors::show(wl_pointer* pointer, std::uint32_t serial, const WaylandCursor& cursor) {
    if (!pointer || !display_.compositor() || !display_.shm()) return false;
    if (!surface_) surface_ = wl_compositor_create_surface(display_.compositor());
    if (!surface_) return false;

    wl_buffer* buffer = nullptr;
    int hotX = 0, hotY = 0, width = 0, height = 0;
    std::string shown;
    if (!cursor.names.empty()) {
        if (!theme_ && !themeTried_) {
            // Set before loading, so that a theme that fails is neither loaded nor logged again on
            // every pointer change.
            themeTried_ = true;
            theme_ = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), size_, display_.shm());
            if (!theme_) logError("wayland", "No cursor theme could be loaded; the compositor's cursor stays");
        }
        for (const std::string& name : cursor.names) {
            wl_cursor* found = theme_ ? wl_cursor_theme_get_cursor(theme_, name.c_str()) : nullptr;
            if (!found || found->image_count == 0) continue;
            // The first picture of an animated cursor stands for all of them.
            wl_cursor_image* image = found->images[0];
            // The buffer belongs to the theme and must not be destroyed here.
            buffer = wl_cursor_image_get_buffer(image);
            if (!buffer) continue;
            hotX = static_cast<int>(image->hotspot_x);
            hotY = static_cast<int>(image->hotspot_y);
            width = static_cast<int>(image->width);
            height = static_cast<int>(image->height);
            shown = name;
            break;
        }
    }
    // Reached when no name gave a buffer. The pixel count must match the size, 6 for 2 by 3, or
    // the copy below would read the wrong amount.
    if (!buffer && cursor.width > 0 && cursor.height > 0 &&
        cursor.pixels.size() == static_cast<std::size_t>(cursor.width) * cursor.height) {
        auto& picture = pictures_[cursor.key];
        // New pixels under a known key and an unchanged size are not copied, so a different
        // picture needs its own key. An entry left empty by a failed make() is tried again.
        if (!picture || picture->width() != cursor.width || picture->height() != cursor.height) {
            auto made = WaylandShmBuffer::make(display_, cursor.width, cursor.height);
            if (!made) return false;
            picture = std::move(made).value();
            std::memcpy(picture->pixels(), cursor.pixels.data(), cursor.pixels.size() * sizeof(std::uint32_t));
        }
        buffer = picture->buffer();
        hotX = cursor.hotX;
        hotY = cursor.hotY;
        width = cursor.width;
        height = cursor.height;
        shown = cursor.key;
    }
    // Nothing has been sent for the pointer yet, so the previous cursor and shown_ stay as they
    // are.
    if (!buffer) return false;
    // The compositor ignores the request unless the serial is that of the pointer's latest enter
    // event.
    wl_pointer_set_cursor(pointer, serial, surface_, hotX, hotY);
    wl_surface_attach(surface_, buffer, 0, 0);
    wl_surface_damage(surface_, 0, 0, width, height);
    // The attached buffer and the damage take effect only with this commit.
    wl_surface_commit(surface_);
    shown_ = std::move(shown);
    return true;
}

} // namespace fernlow::platform
