/*
 * Shared helpers for the snow scene tests: they build a scene with a fixed seed, step it through a
 * stretch of time and turn sheep or ground points into screen points for the pointer.
 */
#pragma once

#include "SceneBase/Terrain.h"
#include "SceneBase/Theme.h"
#include "Scene/SnowScene/ChristmasSimulation.h"
#include "Scene/Pasture/Simulation.h"

#include <gtest/gtest.h>

#include <memory>

namespace fernlow::scene::snowtest {

using Snow = ChristmasSimulation;

inline std::unique_ptr<Snow> makeSnow(float2 size = {1440, 900}, std::uint64_t seed = 11) {
    return std::make_unique<Snow>(size, Theme::christmas(), seed);
}

// The middle of a sheep's hit shape on screen.
inline float2 middleOf(const Snow& scene, const Snow::Sheep& sheep) {
    const auto f = scene.sheepScreen(sheep);
    EXPECT_TRUE(f.has_value());
    if (!f) return {};
    // A hop lifts the sheep and sinking lowers it by 0.08 m at full sink. Screen y grows
    // downwards, so the lift is subtracted: at 100 pixels per metre, a hop of 0.3 moves the point
    // up by 30.
    const float lift = f->ppm * (sheep.hop - 0.08f * sheep.sink);
    return {f->point.x + 0.04f * f->ppm, f->point.y - 0.43f * f->ppm - lift};
}

inline void run(Snow& scene, float seconds, float dt = 1.0f / 60) {
    for (float t = 0; t < seconds; t += dt) scene.step(dt);
}

// A view point whose ground point lies at (x, z).
inline float2 screenOf(const Snow& scene, float2 ground) {
    const auto p = scene.camera.project(Terrain::point(ground.x, ground.y));
    EXPECT_TRUE(p.has_value());
    return p ? scene.size * p->uv : float2{};
}

} // namespace fernlow::scene::snowtest
