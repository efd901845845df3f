#pragma once

#include "SceneBase/Vector.h"

#include <memory>
#include <optional>

namespace fernlow::scene {
class Simulation;
}

namespace fernlow::app {

// The scripted scene of the welcome flow's demo meadow: an ordinary golden pasture of 560 x 386 points with a fixed
// seed, whose five clouds and first three sheep are then placed by hand and whose other sheep are moved out of the
// two spots the story needs clear. With its fixed seed the demo starts the same way every time.
struct DemoMeadow {
    static constexpr float width = 560;
    static constexpr float height = 386;
    static constexpr unsigned long long seed = 20261215;
    // Scene points per cloud unit.
    static constexpr float cloudUnit = 3.86f;

    static std::unique_ptr<scene::Simulation> make();
    // One nuzzle between the user's sheep and May's in a staged friends demo: a cheek nuzzle, or for a reply both
    // sheep meeting forehead to forehead. Nothing outside a staged demo or when either sheep is missing.
    static void rehearseNuzzle(scene::Simulation& scene, bool reply);
    // The ground position (x, z) under a scene point, or none when the camera ray misses the ground.
    static std::optional<scene::float2> ground(const scene::Simulation& scene, scene::float2 point);
};

} // namespace fernlow::app
