#pragma once

#include "Platform/Error.h"

#include <optional>
#include <string>

namespace fernlow::platform {

// The iCloud database's failures, with the codes the service gives them.
struct CloudError {
    enum Code {
        networkUnavailable = 3,
        networkFailure = 4,
        serviceUnavailable = 6,
        requestRateLimited = 7,
        notAuthenticated = 9,
        unknownItem = 11,
        serverRejectedRequest = 15,
        changeTokenExpired = 21,
        zoneNotFound = 26,
        userDeletedZone = 28,
    };

    static Error make(int code, std::string message);
    // The code of an iCloud error; none for errors of other kinds.
    static std::optional<int> code(const Error& error);
};

} // namespace fernlow::platform
