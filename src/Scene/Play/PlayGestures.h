#pragma once

#include "Records/PlayEvent.h"
#include "SceneBase/Vector.h"
#include "Scene/Live/PastureReports.h"
#include "Scene/Play/PlayGesture.h"

#include <functional>
#include <optional>
#include <string>

namespace fernlow::scene {

// The user's own play on a friend's sheep: the gesture while a press lasts and the last tap sent, which times a
// quick series of taps. It makes the play events; the scene sends them, so that its own sheep play them too.
class PlayGestures {
public:
    // The last tap sent to a friend.
    struct OutgoingTap {
        std::string to;
        double at = 0; // scene time
    };
    // What the hub recorded for a tap on the friend's sheep, or none.
    using Receipt = std::function<std::optional<PastureReports::TouchReceipt>(const std::string& friendId)>;

    const std::optional<PlayGesture>& gesture() const { return gesture_; }
    const std::optional<OutgoingTap>& lastTap() const { return lastTap_; }
    bool isActive() const { return gesture_.has_value(); }

    // A press at a point on a friend's sheep that shows `width` points wide: the down event to send.
    circle::PlayEvent begin(const std::string& me, const std::string& member, float2 at, float width, double now);
    // The event to send as the pointer moves (to is none while it rests), or as it lets go when up; none while
    // the moves go out no faster than the link wants them.
    std::optional<circle::PlayEvent> move(std::optional<float2> to, bool up, double now, const Receipt& receipt);
    // The cancel event of a gesture in progress, or none.
    std::optional<circle::PlayEvent> cancel();
    // Forgets the gesture without an event, for when the meadow is rebuilt.
    void drop() { gesture_.reset(); }

private:
    std::optional<PlayGesture> gesture_;
    std::optional<OutgoingTap> lastTap_;
};

} // namespace fernlow::scene
