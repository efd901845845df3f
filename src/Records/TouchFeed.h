#pragma once

#include "Records/DewInfo.h"
#include "Records/TouchMoment.h"
#include "Records/TouchState.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace fernlow::circle {

// The main-thread mailbox through which the pasture hub hands touches to the scenes and their labels: each
// friend's unopened touches (dews), the state of the user's newest touch to each friend, a short queue of
// numbered moments to play once, and the hub's reconnecting flag. The hub is the only writer. Readers never get
// pushes: they compare the revision with the one they saw last and re-read when it differs, and play only moments
// numbered above the highest they have played, so a reset never replays old ones.
class TouchFeed {
public:
    // The user's newest touch to one friend: its state, the time of its latest tap and when it reached the state.
    struct Latest {
        TouchState state = TouchState::pending;
        double at = 0;
        double stateAt = 0;

        friend bool operator==(const Latest&, const Latest&) = default;
    };

    static constexpr std::size_t maxMoments = 24;

    TouchFeed() = delete;

    // Grows by one on every change, and at no other time.
    static std::int64_t revision();
    static const std::vector<DewInfo>& dews();
    static const std::map<std::string, Latest>& latest();
    // Oldest first, at most 24.
    static const std::deque<TouchMoment>& moments();
    static bool reconnecting();

    // Replaces the three values unless nothing a reader shows would change: equal dews, an equal flag, and the same
    // friends with equal states and tap times (a new `stateAt` alone does not count).
    static void post(std::vector<DewInfo> dews, std::map<std::string, Latest> latest, bool reconnecting);
    // Appends a numbered moment, keeping the last 24.
    static void moment(TouchMoment::Kind kind, std::string friendId);
    // Empties everything but the moment numbering, which keeps running.
    static void reset();
};

} // namespace fernlow::circle
