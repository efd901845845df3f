#pragma once

#include "Circle/Records/Touch.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fernlow::circle {

// One friend's touches that the user has not opened yet.
struct DewInfo {
    std::string friendId;
    std::vector<Touch> touches;

    // The latest tap among the touches, seconds since 1970; 0 without touches.
    double newest() const;

    friend bool operator==(const DewInfo&, const DewInfo&) = default;
};

// Something for the scenes to play once, numbered from a counter that runs for the life of the process.
struct TouchMoment {
    // The numbers of the last three are those of the matching touch states.
    enum class Kind : int { arrived = 0, arrivedReply = 1, delivered = 2, opened = 3, replied = 4 };

    std::int64_t seq = 0;
    Kind kind = Kind::arrived;
    std::string friendId;

    friend bool operator==(const TouchMoment&, const TouchMoment&) = default;
};

// The main-thread mailbox through which the pasture hub hands touches to the scenes and their labels. Readers
// compare the revision with the one they saw last and re-read when it differs; only the hub writes.
class TouchFeed {
public:
    struct Latest {
        TouchState state = TouchState::pending;
        double at = 0;      // the latest tap of the user's newest touch to that friend
        double stateAt = 0; // when it reached that state; not part of the unchanged test
    };

    // At most this many moments are kept, the newest.
    static constexpr std::size_t momentsKept = 24;

    TouchFeed() = delete;

    static std::int64_t revision();
    static const std::vector<DewInfo>& dews();
    static const std::map<std::string, Latest, std::less<>>& latest();
    static const std::vector<TouchMoment>& moments();
    static bool reconnecting();

    // Replaces the three when anything but a stateAt differs, and only then bumps the revision.
    static void post(std::vector<DewInfo> dews, std::map<std::string, Latest, std::less<>> latest,
                     bool reconnecting);
    static void moment(TouchMoment::Kind kind, std::string friendId);
    // Empties everything but the revision, which grows, and the moment counter, which runs on.
    static void reset();
};

} // namespace fernlow::circle
