/*
 * Reads the seat's keyboard through xkbcommon and passes what happens to the sink, together with
 * the surface that has the focus. The compositor's keymap builds keymap_ and state_, modifiers()
 * keeps state_ in step, and key() translates each code with it. enter() and leave() set and clear
 * focus_, without which send() drops events. Until a keymap has compiled, focus changes are still
 * reported but keys are not.
 */
#include "Platform/Wayland/WaylandKeyboard.h"

#include "Platform/Log.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

namespace fernlow::platform {

namespace {

// A keymap is a few dozen kilobytes; one far beyond that is not read.
constexpr std::uint32_t keymapLimit = 4u << 20;

} // namespace

WaylandKeyboard::WaylandKeyboard(wl_seat* seat, Sink sink) : keyboard_(wl_seat_get_keyboard(seat)), sink_(std::move(sink)) {
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // Static because libwayland keeps the pointer rather than a copy. It also keeps this as the
    // callbacks' data, so the object must stay at its address while the proxy lives.
    static const wl_keyboard_listener listener = {
        .keymap = &WaylandKeyboard::keymap,
        .enter = &WaylandKeyboard::enter,
        .leave = &WaylandKeyboard::leave,
        .key = &WaylandKeyboard::key,
        .modifiers = &WaylandKeyboard::modifiers,
        .repeat_info = &WaylandKeyboard::repeatInfo,
    };
    wl_keyboard_add_listener(keyboard_, &listener, this);
}

WaylandKeyboard::~WaylandKeyboard() {
    // Release, where the bound version has it, tells the compositor that the keyboard is no longer
    // used; destroy only frees the client's side.
    if (wl_keyboard_get_version(keyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) wl_keyboard_release(keyboard_);
    else wl_keyboard_destroy(keyboard_);
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (context_) xkb_context_unref(context_);
}

void WaylandKeyboard::send(WaylandKeyEvent event) {
    if (focus_ && sink_) sink_(focus_, event);
}

void WaylandKeyboard::fillModifiers(WaylandKeyEvent& event) const {
    if (!state_) return;
    auto active = [this](const char* name) {
        // The result is negative when the keymap has no modifier of that name, which counts as not
        // held.
        return xkb_state_mod_name_is_active(state_, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    event.shift = active(XKB_MOD_NAME_SHIFT);
    event.control = active(XKB_MOD_NAME_CTRL);
    event.alt = active(XKB_MOD_NAME_ALT);
    event.super = active(XKB_MOD_NAME_LOGO);
}

void WaylandKeyboard::keymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
    auto* self = static_cast<WaylandKeyboard*>(data);
    // The descriptor belongs to the receiver, so it is closed on this path too; otherwise each
    // refused keymap would leak one.
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0 || size > keymapLimit || !self->context_) {
        ::close(fd);
        return;
    }
    // The mapping stays valid after the descriptor is closed. Newer versions of the protocol
    // require it to be private.
    void* text = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (text == MAP_FAILED) {
        logError("wayland", "The compositor's keymap cannot be read");
        return;
    }
    // The text ends with its terminating zero, within the size.
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(self->context_, static_cast<const char*>(text), size - 1,
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    ::munmap(text, size);
    if (!keymap) {
        logError("wayland", "The compositor's keymap does not compile; keys are not read");
        return;
    }
    xkb_state* state = xkb_state_new(keymap);
    if (!state) {
        xkb_keymap_unref(keymap);
        return;
    }
    // The old pair is let go only now that the new keymap and state both exist, so a keymap that
    // fails leaves the former one working.
    if (self->state_) xkb_state_unref(self->state_);
    if (self->keymap_) xkb_keymap_unref(self->keymap_);
    self->keymap_ = keymap;
    self->state_ = state;
}

void WaylandKeyboard::enter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
    auto* self = static_cast<WaylandKeyboard*>(data);
    self->focus_ = surface;
    WaylandKeyEvent event;
    event.kind = WaylandKeyEvent::Kind::enter;
    self->send(event);
}

void WaylandKeyboard::leave(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface) {
    auto* self = static_cast<WaylandKeyboard*>(data);
    // A leave for a surface other than the focused one must not clear the present focus.
    if (self->focus_ != surface) return;
    WaylandKeyEvent event;
    event.kind = WaylandKeyEvent::Kind::leave;
    // Sent before focus_ is cleared, since send() needs it to name the surface.
    self->send(event);
    self->focus_ = nullptr;
}

void WaylandKeyboard::key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t time, std::uint32_t key,
                          std::uint32_t state) {
    auto* self = static_cast<WaylandKeyboard*>(data);
    if (!self->state_ || !self->focus_) return;
    // XKB numbers keys eight above the kernel's codes.
    const xkb_keycode_t code = key + 8;
    // As an example, the kernel's code 1 for Escape becomes 9 here, and the keymap turns that into
    // the symbol.
    WaylandKeyEvent event;
    event.kind = state == WL_KEYBOARD_KEY_STATE_PRESSED ? WaylandKeyEvent::Kind::press : WaylandKeyEvent::Kind::release;
    event.keysym = xkb_state_key_get_one_sym(self->state_, code);
    event.time = time;
    self->fillModifiers(event);
    char text[64] = {};
    const int length = xkb_state_key_get_utf8(self->state_, code, text, sizeof text);
    // Control characters are not text to type.
    if (length > 0 && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7f) event.text.assign(text, length);
    self->send(event);
}

void WaylandKeyboard::modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                                std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    auto* self = static_cast<WaylandKeyboard*>(data);
    // The compositor sends masks already worked out, so the state takes them whole and key() never
    // updates it. The group goes in as the locked layout, with the depressed and latched layouts
    // left at 0.
    if (self->state_) xkb_state_update_mask(self->state_, depressed, latched, locked, 0, 0, group);
}

// Repeat settings are ignored, and no repeats are made here from a held key. The entry must exist
// all the same, because libwayland aborts on an event whose listener is null.
void WaylandKeyboard::repeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

} // namespace fernlow::platform
