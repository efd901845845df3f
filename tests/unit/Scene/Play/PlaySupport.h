#pragma once

#include "unit/Scene/HeardReports.h"
#include "unit/Scene/PointerSupport.h"

#include "Records/CircleFeed.h"
#include "Records/TouchFeed.h"
#include "Scene/Play/PlayBus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernlow::scene::play_tests {

using namespace pointer_tests;
using Kind = circle::PlayEvent::Kind;

constexpr double epoch = 1.7e9;

// A pasture scene of the user "me" with the friends "amy" and "bo" on screen, attached to the play bus with "amy"
// as a live peer; what the scene transmits is kept in `sent`, and what else it reports goes to `reports`. The bus is left empty again afterwards.
class PlayScene : public ::testing::Test {
protected:
    PlayScene() : scene(wide, Theme::golden(), 6, reports) {
        scene.members().setCircleEpoch(epoch);
        circle::CircleSnapshot snapshot;
        snapshot.me = "me";
        snapshot.members = {member("me", epoch), member("amy", epoch), member("bo", epoch)};
        scene.applyCircle(snapshot);
        for (const char* id : {"me", "amy", "bo"}) {
            scene.player(id)->spawn = 1;
        }
        me = scene.player("me");
        amy = scene.player("amy");
        bo = scene.player("bo");
        PlayBus::attach(scene);
        PlayBus::setPeers({"amy"});
        reports->onTransmit = [this](const circle::PlayEvent& e) { sent.push_back(e); };
    }

    ~PlayScene() override {
        PlayBus::setPeers({});
    }

    // The screen point in the middle of a sheep.
    float2 middleOf(const Sheep& s) const {
        const std::optional<ScreenRect> r = scene.rect(HitTarget::sheep(s.id));
        return r ? (r->min + r->max) * 0.5f : float2{};
    }
    float widthOf(const Sheep& s) const {
        const std::optional<ScreenRect> r = scene.rect(HitTarget::sheep(s.id));
        return r ? std::max(r->max.x - r->min.x, 18.0f) : 0;
    }

    std::vector<Kind> kinds() const {
        std::vector<Kind> k;
        for (const auto& e : sent) k.push_back(e.kind);
        return k;
    }

    ScopedMotion motion;
    std::shared_ptr<HeardReports> reports = std::make_shared<HeardReports>();
    Simulation scene;
    std::shared_ptr<Sheep> me;
    std::shared_ptr<Sheep> amy;
    std::shared_ptr<Sheep> bo;
    std::vector<circle::PlayEvent> sent;
};

// An event from one member to another, as a peer would send it.
inline circle::PlayEvent event(Kind kind, const std::string& from, const std::string& to) {
    circle::PlayEvent e;
    e.kind = kind;
    e.from = from;
    e.to = to;
    return e;
}

} // namespace fernlow::scene::play_tests
