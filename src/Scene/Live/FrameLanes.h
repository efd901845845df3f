#pragma once

#include "Frame/Vectors.h"
#include "SceneBase/Vector.h"

namespace fernlow::scene {

// Scene vectors into the lanes of the GPU records, which have their own layout-checked types.
constexpr frame::float4 lanes(float4 v) { return {v.x, v.y, v.z, v.w}; }
constexpr frame::float4 lanes(float3 v, float w) { return {v.x, v.y, v.z, w}; }
constexpr frame::float4 lanes(float2 a, float2 b) { return {a.x, a.y, b.x, b.y}; }
constexpr frame::float4 lanes(float2 a, float z, float w) { return {a.x, a.y, z, w}; }

} // namespace fernlow::scene
