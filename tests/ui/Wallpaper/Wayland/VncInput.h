#pragma once

// Keys and drags for a headless compositor's seat: Sway has no command that types, and its cursor commands move the
// pointer without telling the surface under a held press, so the test types and drags through wayvnc's virtual
// keyboard and pointer, as a VNC client on wayvnc's UNIX socket (no network, no authentication). Only the handshake
// and the key and pointer messages of the remote framebuffer protocol are spoken; the screen is never asked for.

#include <cstdint>
#include <string>

namespace fernlow::wallpaper::testing {

class VncInput {
public:
    VncInput() = default;
    ~VncInput();
    VncInput(const VncInput&) = delete;
    VncInput& operator=(const VncInput&) = delete;

    // Connects and shakes hands; false with the reason when that fails.
    bool connect(const std::string& socket, std::string& why);
    // Presses and releases an X keysym (0xff1b is Escape); with a modifier's keysym held around it when given.
    bool type(std::uint32_t keysym, std::uint32_t held = 0);
    // Moves the pointer to a point of wayvnc's output, with the left button down or up.
    bool point(int x, int y, bool leftDown);

private:
    bool send(std::uint32_t keysym, bool down);
    bool read(void* into, std::size_t size);

    int fd_ = -1;
};

} // namespace fernlow::wallpaper::testing
