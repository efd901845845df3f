/*
 * Builds seeded night scenes, steps them through a span of time and finds where things appear on
 * the screen, for the night tests.
 */
#pragma once

#include "SceneBase/Theme.h"
#include "Scene/SummerNight/NightSimulation.h"

#include <algorithm>
#include <memory>

namespace fernlow::scene::testing {

inline constexpr float2 nightView{1280, 800};

inline std::unique_ptr<NightSimulation> night(float2 size = nightView, std::uint64_t seed = 7) {
    return std::make_unique<NightSimulation>(size, Theme::night(), seed);
}

inline void run(NightSimulation& scene, double seconds, float dt = 1.0f / 60) {
    // Runs whole steps only, so the scene may go past seconds by part of one.
    for (double t = 0; t < seconds; t += dt) scene.step(dt);
}

// A firefly on the screen that the pointer can hit: old enough and in view.
inline const NightSimulation::Firefly* hittableFirefly(const NightSimulation& scene) {
    for (const auto& f : scene.fireflies) {
        const auto seen = scene.camera.project(f.pos);
        if (seen && scene.time - f.born > 0.5) {
            // Another target may win at the same spot, so the hit test decides. The pointer
            // returned is good only until the firefly list changes.
            if (scene.hitTest(scene.size * seen->uv) == HitTarget::firefly(f.id)) return &f;
        }
    }
    return nullptr;
}

inline float2 screenOf(const NightSimulation& scene, float3 p) {
    const auto seen = scene.camera.project(p);
    return seen ? scene.size * seen->uv : float2{-1, -1};
}

} // namespace fernlow::scene::testing
