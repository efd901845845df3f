#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

typedef struct _XDisplay Display;

namespace fernlow::platform {

// The end of a launcher's startup sequence on X11 (freedesktop.org startup notification): the launcher shows its
// busy spinner from the moment it starts the program until the program says "remove" for the DESKTOP_STARTUP_ID it
// was given, or until the launcher gives up. Qt says it when its first top-level window is mapped, so a start that
// maps none of its own must say it itself.
class X11StartupNotice {
public:
    // A launcher's identifier longer than this, or with control characters, is not answered.
    static constexpr std::size_t maxIdLength = 1024;

    // Whether the text is an identifier a launcher could have given.
    static bool isStartupId(std::string_view id);
    // The message that ends the sequence: remove: ID="…", with quotes and backslashes escaped.
    static std::string removeMessage(std::string_view startupId);
    // The message as the client messages carry it: with its terminating NUL, in chunks of 20 bytes, the last one
    // filled with NULs.
    static std::vector<std::array<char, 20>> chunks(std::string_view message);
    // Sends the message to the root window of the display's default screen, the first chunk as
    // _NET_STARTUP_INFO_BEGIN and the others as _NET_STARTUP_INFO, without waiting for the server. False without
    // a display.
    static bool broadcast(Display* display, std::string_view message);
    // Ends the sequence of the identifier on the display; false for an identifier that is not one or no display.
    static bool end(Display* display, std::string_view startupId);
    // The same on the X11 display of the running Qt application; false where Qt runs on another platform.
    static bool endOnApplicationDisplay(std::string_view startupId);
};

} // namespace fernlow::platform
