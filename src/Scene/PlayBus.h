#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fernlow::scene {

class Simulation;

// The process-wide meeting point of the pasture scenes and live play, on the main thread: the scenes on screen
// (held weakly, so a released scene drops out by itself) and the members whose live link is up. The events of a
// live link and the transmit callback come with live play.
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
};

} // namespace fernlow::scene
