#include "Scene/PlayBus.h"

#include "Scene/Simulation.h"

#include <algorithm>

namespace fernlow::scene {

namespace {

std::vector<std::weak_ptr<Simulation* const>>& attached() {
    static std::vector<std::weak_ptr<Simulation* const>> tickets;
    return tickets;
}

// Forgets the scenes that are gone, so the list never outgrows the scenes alive.
void prune() {
    auto& tickets = attached();
    tickets.erase(std::remove_if(tickets.begin(), tickets.end(), [](const auto& t) { return t.expired(); }),
                  tickets.end());
}

} // namespace

void PlayBus::attach(Simulation& scene) {
    prune();
    auto& tickets = attached();
    const bool known = std::any_of(tickets.begin(), tickets.end(), [&](const auto& t) {
        const auto held = t.lock();
        return held && *held == &scene;
    });
    if (!known) {
        tickets.push_back(scene.playBusTicket);
    }
}

std::vector<Simulation*> PlayBus::scenes() {
    prune();
    std::vector<Simulation*> alive;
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
    for (Simulation* scene : scenes()) {
        if (scene->circle.me == from) {
            scene->playTouch(from, to, false);
        }
    }
}

} // namespace fernlow::scene
