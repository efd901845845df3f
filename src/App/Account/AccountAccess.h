#pragma once

#include "Records/Uuid.h"
#include "Platform/Result.h"

#include <optional>
#include <string>
#include <string_view>

namespace fernlow::app {

// The accounts service's word on the account's access: its clock, and the pair room the account holds, if any.
struct AccessSnapshot {
    // The two-person room the service keeps for the account.
    struct Room {
        circle::Uuid secret;
        // The relay's access ticket of the room.
        std::string access;
        // This account holds the host side.
        bool host = false;
        // The partner has joined.
        bool joined = false;
        // The six-digit code of the room while it waits.
        std::optional<std::string> invite;
        // When the code runs out, milliseconds since 1970.
        std::optional<double> expires;

        friend bool operator==(const Room&, const Room&) = default;
    };

    // The longest access ticket taken from the service.
    static constexpr std::size_t maxAccessLength = 4096;

    // The service's clock, milliseconds since 1970.
    double now = 0;
    std::optional<Room> pair;

    static platform::Result<AccessSnapshot> decode(std::string_view body);

    friend bool operator==(const AccessSnapshot&, const AccessSnapshot&) = default;
};

} // namespace fernlow::app
