#pragma once

#include "SceneBase/Terrain.h"
#include "Scene/Pasture/Simulation.h"

#include <gtest/gtest.h>

#include <memory>

namespace fernlow::scene::testing {

inline constexpr float2 wide{1920, 1080};
inline constexpr float frameStep = 1.0f / 30;

// A golden meadow without its first flock, so that a test places exactly the sheep it is about.
inline std::unique_ptr<Simulation> emptyMeadow(const Theme& theme = Theme::golden(), std::uint64_t seed = 3) {
    auto scene = std::make_unique<Simulation>(wide, theme, seed);
    scene->flock().sheep().clear();
    return scene;
}

// A grown sheep standing still: its grazing lasts `timer` seconds.
inline std::shared_ptr<Sheep> addSheep(Simulation& scene, float2 pos, float timer = 1000, float heading = 0,
                                       float seed = 0.3f, bool lamb = false) {
    auto sheep = scene.flock().make(pos, heading, seed, timer, -100.0, lamb);
    scene.flock().add(sheep);
    return sheep;
}

inline float depthOf(const Simulation& scene, float2 p) {
    return dot(scene.camera.forward, Terrain::point(p.x, p.y) - scene.camera.position);
}

// The ground point straight ahead at x whose depth is `depth`, found by halving along z.
inline float2 groundAtDepth(const Simulation& scene, float depth, float x = 0) {
    float nearZ = 0;
    float farZ = -200;
    for (int i = 0; i < 80; ++i) {
        const float mid = (nearZ + farZ) / 2;
        if (depthOf(scene, {x, mid}) < depth) {
            nearZ = mid;
        } else {
            farZ = mid;
        }
    }
    return {x, (nearZ + farZ) / 2};
}

// Where a ground point shows, in the view's points.
inline std::optional<float2> screenOf(const Simulation& scene, float2 ground) {
    const std::optional<Camera::Projection> seen = scene.camera.project(Terrain::point(ground.x, ground.y));
    if (!seen) {
        return std::nullopt;
    }
    return seen->uv * scene.size;
}

// A point the scene may send a sheep to: on the ground the camera sees, inside the view and off its edges.
inline ::testing::AssertionResult onScreenGround(const Simulation& scene, float2 p) {
    const float3 point = Terrain::point(p.x, p.y);
    const std::optional<Camera::Projection> seen = scene.camera.project(point);
    if (!seen) {
        return ::testing::AssertionFailure() << "(" << p.x << ", " << p.y << ") is behind the camera";
    }
    const float2 uv = seen->uv;
    if (!(uv.x > 0.03f && uv.x < 0.97f && uv.y > 0 && uv.y < 0.93f)) {
        return ::testing::AssertionFailure() << "(" << p.x << ", " << p.y << ") shows at uv " << uv.x << ", " << uv.y;
    }
    const std::optional<float3> seenGround = scene.camera.groundPoint(uv);
    if (!seenGround || distance(*seenGround, point) >= 1.5f) {
        return ::testing::AssertionFailure() << "(" << p.x << ", " << p.y << ") is hidden behind the ground";
    }
    return ::testing::AssertionSuccess();
}

inline void advance(Simulation& scene, double seconds, float dt = frameStep) {
    const double until = scene.time + seconds;
    while (scene.time < until) {
        scene.step(dt);
    }
}

} // namespace fernlow::scene::testing
