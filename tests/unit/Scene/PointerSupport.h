#pragma once

#include "Records/CircleMember.h"
#include "Records/CircleSnapshot.h"
#include "Records/FlockRoom.h"
#include "Platform/ManualClock.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/ReduceMotionSource.h"
#include "SceneBase/Motion.h"
#include "SceneBase/Terrain.h"
#include "Scene/Pasture/Simulation.h"

#include <memory>
#include <string>

namespace fernlow::scene::pointer_tests {

constexpr float2 wide{1920, 1080};
constexpr float dt = 1.0f / 30;

// Installs a reduce-motion preference for the life of the test and takes it away afterwards.
class ScopedMotion {
public:
    explicit ScopedMotion(bool reduced = false) : source(reduced) { Motion::setSource(&source); }
    ~ScopedMotion() { Motion::setSource(nullptr); }
    ScopedMotion(const ScopedMotion&) = delete;
    ScopedMotion& operator=(const ScopedMotion&) = delete;
    void set(bool reduced) {
        source.set(reduced);
        Motion::setSource(&source);
    }

private:
    platform::MemoryReduceMotionSource source;
};

inline circle::CircleMember member(const std::string& id, double updated,
                                   circle::CircleMember::Mood mood = circle::CircleMember::Mood::calm,
                                   circle::CircleMember::Presence presence = circle::CircleMember::Presence::active) {
    circle::CircleMember m;
    m.id = id;
    m.name = id;
    m.mood = mood;
    m.presence = presence;
    m.timeZone = "UTC";
    m.updated = updated;
    return m;
}

// A room kept in its own memory store and read on a clock the test moves; the state can be laid down beforehand.
struct TestRoom {
    explicit TestRoom(double now, const std::string& id = "room", const circle::FlockState* state = nullptr)
        : clock(now) {
        if (state) {
            defaults.set("pasture.v1." + id, platform::DefaultsValue(state->bytes()));
        }
        room = std::make_shared<circle::FlockRoom>(id, &defaults, 7, clock);
    }

    platform::ManualClock clock;
    platform::MemoryDefaults defaults;
    std::shared_ptr<circle::FlockRoom> room;
};

// The sheep of a member, or null.
inline std::shared_ptr<Sheep> sheepOf(const Simulation& scene, const std::string& id) { return scene.player(id); }

// Where a ground point shows on the scene's screen, points.
inline float2 screenOf(const Simulation& scene, float2 ground) {
    const auto place = scene.screen(Terrain::point(ground.x, ground.y));
    return place ? place->p : float2{-1, -1};
}

} // namespace fernlow::scene::pointer_tests
