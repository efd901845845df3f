#pragma once

#include "Platform/Result.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::platform {

// One running instance of the program per user. The first start claims it and becomes the running instance; a later
// start (a second launch from the desktop, or the browser opening one of the program's own URLs) hands its
// command-line arguments to the running instance and ends. Main thread only.
class UrlHandoff {
public:
    enum class Claim {
        running,    // this process is the running instance now
        handedOver, // an instance was already running and has taken the arguments
    };
    using Arguments = std::vector<std::string>;

    // What a running instance accepts from a later start. Only the same user can reach it, but a confused program
    // of that user must still not make it hold unbounded data.
    static constexpr std::size_t maxArguments = 64;
    static constexpr std::size_t maxArgumentBytes = 8192;
    static constexpr std::size_t maxMessageBytes = 64 * 1024;

    virtual ~UrlHandoff() = default;

    // Becomes the running instance, or hands the arguments (without the program's own name) to the one that runs.
    // Fails with std::errc::device_or_resource_busy when an instance runs but did not take them; any other failure
    // means that nothing could be claimed (no private folder for the socket, say), and the caller may run without
    // a single instance.
    virtual Result<Claim> claim(const Arguments& arguments) = 0;
    // After claim() answered running: called on the main thread with the arguments of each later start, in the
    // order they came. Replaces the previous callback; an empty one drops what arrives.
    virtual void setOnArguments(std::function<void(Arguments)> onArguments) = 0;

    // The message a later start sends: a header line, then every argument followed by a NUL byte.
    static std::string encode(const Arguments& arguments);
    // The arguments of a message; none when it is not one, or breaks a limit above, or holds text that is not
    // well-formed UTF-8.
    static std::optional<Arguments> decode(std::string_view message);
    // Whether arguments are within the limits above.
    static bool withinLimits(const Arguments& arguments);

    // The running instance's one-line answer once it has taken a message.
    static constexpr std::string_view accepted = "ok\n";
};

} // namespace fernlow::platform
