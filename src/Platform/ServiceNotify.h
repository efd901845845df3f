#pragma once

#include "Platform/Result.h"

#include <string>
#include <string_view>

namespace fernlow::platform {

// The service manager's notification socket: a service of Type=notify tells systemd through it when it is ready and
// when it begins to stop. The socket's name comes in $NOTIFY_SOCKET, a path or, starting with "@", a name in the
// abstract namespace. A program started by hand has no such variable, and telling then does nothing.
class ServiceNotify {
public:
    ServiceNotify() = delete;

    // Sends the state ("READY=1", "STOPPING=1", lines of "KEY=value") to the socket of the environment.
    static Result<void> tell(std::string_view state);
    // The same to the named socket; an empty name does nothing.
    static Result<void> tell(std::string_view state, const std::string& socket);
};

} // namespace fernlow::platform
