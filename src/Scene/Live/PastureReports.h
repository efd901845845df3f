#pragma once

#include "Records/CircleMember.h"
#include "Records/PlayEvent.h"

#include <optional>
#include <string>

namespace fernlow::scene {

// What a pasture scene tells the pasture hub: what the user did to the sheep (a tap on a member's sheep, a mood chosen
// for their own, a dew opened, a touch answered) and the live play events that leave the machine. The hub's side
// implements it; the composition root hands the one it made to the scene factory, which gives it to every pasture
// scene it makes. A scene made without one tells no one. Main thread only.
class PastureReports {
public:
    // What the hub answers for a completed touch on a friend's sheep.
    struct TouchReceipt {
        std::string id;
        int count = 0;
        std::optional<std::string> reply;
    };

    virtual ~PastureReports() = default;

    virtual void myMood(circle::CircleMember::Mood mood) = 0;
    // False when no hub listens; the scene then plays the touch locally.
    virtual bool memberTap(const std::string& member) = 0;
    // None when the hub recorded no touch, and the live tap then goes without one.
    virtual std::optional<TouchReceipt> touch(const std::string& friendId) = 0;
    // A dew was opened (the friend's touches are read), or a touch was answered with the tap-back bubble.
    virtual void openDew(const std::string& friendId) = 0;
    virtual void tapBack(const std::string& friendId, const std::string& touch) = 0;
    // An event for a live peer, already played in the sender's own scenes; nothing while the live link is down.
    virtual void transmit(const circle::PlayEvent& event) = 0;
};

} // namespace fernlow::scene
