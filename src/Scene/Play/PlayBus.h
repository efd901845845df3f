#pragma once

#include "Records/PlayEvent.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fernlow::scene {

class Simulation;

// The process-wide meeting point of the pasture scenes and live play, on the main thread: the scenes on screen
// (held weakly, so a released scene drops out by itself), the members whose live link is up, and the callback through
// which events leave the machine. Every scene plays what its own user does as well as what the partner does, so an
// outgoing event is played locally before it is transmitted.
class PlayBus {
public:
    PlayBus() = delete;

    // Adds a pasture scene; attaching it again changes nothing.
    static void attach(Simulation& scene);
    // The attached scenes still alive, in the order they were attached.
    static std::vector<Simulation*> scenes();
    // Member ids of the live play peers, kept by the pasture hub.
    static std::set<std::string, std::less<>>& peers();
    // Plays a plain cheek touch from the first member's sheep to the second's in every scene whose own member is
    // the first.
    static void local(const std::string& from, const std::string& to);

    // Replaces the peers wholesale; every scene lets go of the play of each member who left.
    static void setPeers(std::set<std::string, std::less<>> ids);
    // Installed by the pasture hub while its live link is open; without it events go nowhere.
    static std::function<void(const circle::PlayEvent&)>& transmit();
    // Sends an event to a live peer: the sender's own scenes react first, then it is transmitted. An event for a
    // member who is not a live peer does nothing at all.
    static void send(const circle::PlayEvent& event);
    // An event from the live link. The echo of this machine's own message is ignored; a scene that has no sheep
    // for the sender yet first takes the hub's latest snapshot when that lists the sender. The relay's stamp is
    // not used by the scenes.
    static void receive(const circle::PlayEvent& event, double stamp, bool own);
};

} // namespace fernlow::scene
