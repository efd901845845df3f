#pragma once

#include "Records/Uuid.h"

#include <optional>
#include <string>

namespace fernlow::circle {

// The signed-in account's pair room as the accounts service reports it.
struct AccessRoom {
    Uuid secret;
    std::string access; // the relay's access ticket
    bool host = false;   // this account made the room
    bool joined = false; // the partner has joined
    std::optional<std::string> invite;
    std::optional<double> expires; // milliseconds since 1970

    friend bool operator==(const AccessRoom&, const AccessRoom&) = default;
};

} // namespace fernlow::circle
