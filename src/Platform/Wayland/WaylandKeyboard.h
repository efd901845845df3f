#pragma once

#include "Platform/Wayland/WaylandKeyEvent.h"

#include <functional>

struct wl_array;
struct wl_keyboard;
struct wl_seat;
struct wl_surface;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace fernlow::platform {

// The seat's keyboard as the program's surfaces see it: the keymap the compositor sends (read with xkbcommon, so
// that the user's layout holds), the modifiers, and the keys, each passed on with the surface that has the
// keyboard. A compositor gives a layer surface the keyboard only while that surface asks for it. Key repeat is not
// made: nothing the program types into is held down. Main thread only.
class WaylandKeyboard {
public:
    // Called from the dispatch with the surface that has the keyboard.
    using Sink = std::function<void(wl_surface* focus, const WaylandKeyEvent&)>;

    WaylandKeyboard(wl_seat* seat, Sink sink);
    ~WaylandKeyboard();
    WaylandKeyboard(const WaylandKeyboard&) = delete;
    WaylandKeyboard& operator=(const WaylandKeyboard&) = delete;

    // The surface that has the keyboard; null when none of the program's has.
    wl_surface* focus() const { return focus_; }
    // A surface that goes is forgotten, so that nothing is sent for it.
    void forget(wl_surface* surface) {
        if (focus_ == surface) focus_ = nullptr;
    }

private:
    static void keymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size);
    static void enter(void* data, wl_keyboard*, std::uint32_t serial, wl_surface* surface, wl_array* keys);
    static void leave(void* data, wl_keyboard*, std::uint32_t serial, wl_surface* surface);
    static void key(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t time, std::uint32_t key,
                    std::uint32_t state);
    static void modifiers(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t depressed,
                          std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
    static void repeatInfo(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay);

    void send(WaylandKeyEvent event);
    void fillModifiers(WaylandKeyEvent& event) const;

    wl_keyboard* keyboard_ = nullptr;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    wl_surface* focus_ = nullptr;
    Sink sink_;
};

} // namespace fernlow::platform
