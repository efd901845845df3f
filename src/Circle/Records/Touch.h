#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fernlow::circle {

// One friendly tap (or a quick series folded into one) that a member gave another member's sheep; it may answer an
// earlier touch. Times are seconds since 1970.
struct Touch {
    // A touch whose latest tap is older than this is dropped everywhere, seconds.
    static constexpr double lifetime = 86400;

    std::string id;
    std::string from;
    std::string to;
    double at = 0;   // the first tap
    double last = 0; // the latest tap folded in
    std::int64_t count = 1;
    std::optional<std::string> reply;

    friend bool operator==(const Touch&, const Touch&) = default;
};

// How far an outgoing touch has come, as its sender sees it; it only ever moves up.
enum class TouchState : int { pending = 0, sent = 1, delivered = 2, opened = 3, replied = 4 };

std::string title(TouchState state);

} // namespace fernlow::circle
