#pragma once

#include "Circle/Hub/SceneTouch.h"
#include "Records/CircleMember.h"
#include "Records/PlayEvent.h"

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace fernlow::circle {

// What the hub reaches of the scenes: the play bus (live peers, outgoing and incoming play events, local touches),
// the hooks through which scenes report what the user does, and the usage record that counts friend actions and
// time with friends. The program's port forwards to the scene layer; tests record what the hub asked for.
class PlayPort {
public:
    // The scenes' callbacks into the hub; each runs on the main thread.
    struct Hooks {
        std::function<void(const std::string& member)> memberTap;
        std::function<std::optional<SceneTouch>(const std::string& friendId)> touch;
        std::function<void(const std::string& friendId)> openDew;
        std::function<void(const std::string& friendId, const std::string& touch)> tapBack;
        std::function<void(CircleMember::Mood)> myMood;
    };
    using Transmit = std::function<void(const PlayEvent&)>;

    virtual ~PlayPort() = default;

    // The member ids present on the live link.
    virtual std::set<std::string> peers() const = 0;
    // Replaces them; the scenes let go of the play of every member who left.
    virtual void setPeers(std::set<std::string> ids) = 0;
    // Installs or (with none) clears the callback through which the scenes' events leave the machine.
    virtual void setTransmit(Transmit transmit) = 0;
    // Hands an event to the installed callback; nothing without one.
    virtual void transmit(const PlayEvent& event) = 0;
    // Plays an event in the sender's own scenes and transmits it; nothing for a member who is not a live peer.
    virtual void send(const PlayEvent& event) = 0;
    // An event heard on the live link.
    virtual void receive(const PlayEvent& event, double stamp, bool own) = 0;
    // A plain touch from one member's sheep to another's, in the sender's own scenes only.
    virtual void local(const std::string& from, const std::string& to) = 0;
    virtual void installHooks(Hooks hooks) = 0;
    virtual void recordFriendAction() = 0;
    // Forgets these friends in the record of days spent with friends.
    virtual void forgetCompanions(const std::set<std::string>& keys) = 0;
};

} // namespace fernlow::circle
