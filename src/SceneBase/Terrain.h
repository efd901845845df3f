#pragma once

#include "SceneBase/Vector.h"

#include <optional>

namespace fernlow::scene {

// The one procedural ground, an analytic height field in metres that every machine computes alike from formulas.
struct Terrain {
    Terrain() = delete;

    static float height(float x, float z);
    // (x, height(x, z), z).
    static float3 point(float x, float z);
    // The first point where a ray from origin along a unit direction goes underground, found by marching and then
    // bisecting; none when it stays above ground for maxDistance metres.
    static std::optional<float3> raycast(float3 origin, float3 direction, float maxDistance = 160);
    // How much grass shows through snow at the point's x and z: 0 snow-covered, 1 open grass.
    static float exposedGrass(float3 point);
};

} // namespace fernlow::scene
