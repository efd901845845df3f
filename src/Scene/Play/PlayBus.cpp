/*
 * Keeps two process-wide statics, the tickets of the attached scenes and the ids of the live
 * peers, and passes touches and play events on to scenes. Each delivery works on the list of raw
 * pointers that scenes() builds for it, so a scene attached meanwhile waits for the next one.
 * Those pointers own nothing and are meant for use at once. Outgoing play goes to the sender's own
 * scenes, and a peer's event to all of them.
 */
#include "Scene/Play/PlayBus.h"

#include "Records/CircleFeed.h"

#include <algorithm>

namespace fernlow::scene {

namespace {

std::vector<std::weak_ptr<PlayListener* const>>& attached() {
    static std::vector<std::weak_ptr<PlayListener* const>> tickets;
    return tickets;
}

// Forgets the scenes that are gone, so the list never outgrows the scenes alive.
void prune() {
    auto& tickets = attached();
    tickets.erase(std::remove_if(tickets.begin(), tickets.end(), [](const auto& t) { return t.expired(); }),
                  tickets.end());
}

} // namespace

void PlayBus::attach(PlayListener& scene) {
    prune();
    auto& tickets = attached();
    const bool known = std::any_of(tickets.begin(), tickets.end(), [&](const auto& t) {
        // The ticket holds the scene's address, so equal addresses mean the same scene.
        const auto held = t.lock();
        return held && *held == &scene;
    });
    if (!known) {
        tickets.push_back(scene.playBusTicket);
    }
}

std::vector<PlayListener*> PlayBus::scenes() {
    prune();
    std::vector<PlayListener*> alive;
    for (const auto& ticket : attached()) {
        if (const auto held = ticket.lock()) {
            alive.push_back(*held);
        }
    }
    return alive;
}

std::set<std::string, std::less<>>& PlayBus::peers() {
    static std::set<std::string, std::less<>> members;
    return members;
}

void PlayBus::local(const std::string& from, const std::string& to) {
    // A touch may change what the scenes hold, so the list is taken before any of them plays.
    for (PlayListener* scene : scenes()) {
        if (scene->playingMember() == from) {
            scene->playTouch(from, to, false);
        }
    }
}

void PlayBus::setPeers(std::set<std::string, std::less<>> ids) {
    // Collected before the set is overwritten, as the old ids are gone afterwards. When {a, b}
    // becomes {b, c}, only a is detached, and the scenes are told once peers() already holds the
    // new set.
    std::vector<std::string> departed;
    for (const std::string& id : peers()) {
        if (!ids.contains(id)) departed.push_back(id);
    }
    peers() = std::move(ids);
    for (const std::string& id : departed) {
        for (PlayListener* scene : scenes()) {
            scene->detachPlayer(id);
        }
    }
}

void PlayBus::send(const circle::PlayEvent& event, PastureReports* out) {
    if (!peers().contains(event.to)) {
        return;
    }
    for (PlayListener* scene : scenes()) {
        if (scene->playingMember() == event.from) {
            scene->react(event);
        }
    }
    if (out) {
        out->transmit(event);
    }
}

void PlayBus::receive(const circle::PlayEvent& event, double /*stamp*/, bool own) {
    // A peer's event is checked against the agreed limits before any scene sees it.
    if (own || !event.valid()) {
        return;
    }
    for (PlayListener* scene : scenes()) {
        if (!scene->hasPlayer(event.from)) {
            const circle::CircleSnapshot& latest = circle::CircleFeed::snapshot();
            if (latest.member(event.from)) {
                // Must come before react, which drops events of members without a sheep here.
                scene->applyCircle(latest);
            }
        }
        scene->react(event);
    }
}

} // namespace fernlow::scene
