#pragma once

#include "Records/PlayEvent.h"
#include "Scene/Live/PastureReports.h"
#include "Scene/Play/PlayListener.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fernlow::scene {

// The process-wide meeting point of the pasture scenes and live play, on the main thread: the scenes on screen
// (held weakly, so a released scene drops out by itself) and the members whose live link is up. Every scene plays
// what its own user does as well as what the partner does, so an outgoing event is played locally before the
// sender's reports (the hub's side, see PastureReports) transmit it.
//
// One place sets what it holds: the pasture feed attaches each scene it brings a snapshot to (scene::bring), and the
// hub's play port (circle::ScenePlayPort) alone replaces the peers and hands it what the live link heard.
class PlayBus {
public:
    PlayBus() = delete;

    // Adds a pasture scene; attaching it again changes nothing.
    static void attach(PlayListener& scene);
    // The attached scenes still alive, in the order they were attached.
    static std::vector<PlayListener*> scenes();
    // Member ids of the live play peers, kept by the pasture hub.
    static std::set<std::string, std::less<>>& peers();
    // Plays a plain cheek touch from the first member's sheep to the second's in every scene whose own member is
    // the first.
    static void local(const std::string& from, const std::string& to);

    // Replaces the peers wholesale; every scene lets go of the play of each member who left.
    static void setPeers(std::set<std::string, std::less<>> ids);
    // Sends an event to a live peer: the sender's own scenes react first, then `out` transmits it (none: it stays on
    // this machine). An event for a member who is not a live peer does nothing at all.
    static void send(const circle::PlayEvent& event, PastureReports* out);
    // An event from the live link. The echo of this machine's own message is ignored; a scene that has no sheep
    // for the sender yet first takes the hub's latest snapshot when that lists the sender. The relay's stamp is
    // not used by the scenes.
    static void receive(const circle::PlayEvent& event, double stamp, bool own);
};

} // namespace fernlow::scene
