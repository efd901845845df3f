#pragma once

#include <string>

namespace fernlow::circle {

// Where a live link connects and the ticket it shows there: a wss URL and the relay's access ticket.
struct LinkEndpoint {
    std::string url;
    std::string access;

    friend bool operator==(const LinkEndpoint&, const LinkEndpoint&) = default;
};

} // namespace fernlow::circle
