/*
 * Sets up a perspective camera above the terrain at the world origin and converts between world
 * points, screen fractions and depth-buffer values. The constructor derives the axes, lens
 * tangents and matrices once, and the methods rely on them agreeing. Depth here is measured along
 * forward, not as distance from the eye.
 */
#include "SceneBase/Camera.h"

#include "SceneBase/Terrain.h"

#include <cmath>

namespace fernlow::scene {

namespace {

// π as the single-precision constant the lens angles were tuned with.
constexpr float pi = 3.1415925f;

float radians(float degrees) { return degrees * pi / 180.0f; }

} // namespace

Camera::Camera(float aspect, float eyeHeight, float pitchDegrees, float fovYDegrees, float focusDistance,
               float apertureRadius)
    : aspect(aspect), focusDistance(focusDistance), apertureRadius(apertureRadius) {
    position = {0, Terrain::height(0, 0) + eyeHeight, 0};
    const float p = radians(pitchDegrees);
    forward = normalize(float3{0, std::sin(p), -std::cos(p)});
    // Forward must not be vertical, or this cross product is zero. up needs no normalizing, as
    // right and forward are perpendicular unit vectors.
    right = normalize(cross(forward, float3{0, 1, 0}));
    up = cross(right, forward);
    tanHalfFovY = std::tan(radians(fovYDegrees * 0.5f));
    tanHalfFovX = aspect * tanHalfFovY;
    near = 0.1f;
    far = 4000.0f;

    view = float4x4::fromRows(makeFloat4(right, -dot(right, position)), makeFloat4(up, -dot(up, position)),
                              makeFloat4(-forward, dot(forward, position)), float4{0, 0, 0, 1});
    // Maps depth near to 0 and far to 1 after the divide by w; depthValue repeats this formula and
    // must change with it.
    proj = float4x4::fromRows(float4{1.0f / tanHalfFovX, 0, 0, 0}, float4{0, 1.0f / tanHalfFovY, 0, 0},
                              float4{0, 0, far / (near - far), near * far / (near - far)}, float4{0, 0, -1, 0});
}

Camera Camera::scene(float aspect, const Theme& theme) {
    // The offered themes look from a little higher and wider, with a shallower focus.
    if (theme.usesOriginLens()) return Camera(aspect, 1.22f, 0.8f, 34.0f, 15.0f, 0.052f);
    return Camera(aspect, 0.92f, -2.0f, 32.0f, 12.0f, 0.012f);
}

std::optional<Camera::Projection> Camera::project(float3 point) const {
    const float3 d = point - position;
    const float depth = dot(forward, d);
    if (!(depth > near)) return std::nullopt; // also refuses NaN
    const float x = dot(right, d);
    const float y = dot(up, d);
    const float nx = x / (tanHalfFovX * depth);
    const float ny = y / (tanHalfFovY * depth);
    // The vertical axis flips here, since v grows downwards; ray undoes the same mapping.
    return Projection{{0.5f * nx + 0.5f, 0.5f - 0.5f * ny}, depth};
}

float Camera::depthValue(float depth) const {
    // NoseVisit::pose subtracts an offset from the depth, so it can arrive at or behind the near
    // plane; the clamp keeps the result just above 0.
    const float closest = 1.01f * near;
    const float z = depth <= closest ? closest : depth;
    return far * (z - near) / ((far - near) * z);
}

float3 Camera::ray(float2 uv) const {
    const float a = (1.0f - 2.0f * uv.y) * tanHalfFovY;
    const float b = (2.0f * uv.x - 1.0f) * tanHalfFovX;
    return normalize(forward + right * b + up * a);
}

std::optional<float3> Camera::groundPoint(float2 uv) const { return Terrain::raycast(position, ray(uv), 160.0f); }

// Limits blur beyond the focus: an aperture of 0.052 is scaled by about 0.33, one of 0.012 stays
// at 1.
float Camera::farApertureScale() const { return std::fmin(0.017f / apertureRadius, 1.0f); }

float Camera::cocFraction(float depth) const {
    const float k = depth > focusDistance ? farApertureScale() : 1.0f;
    // The floor avoids dividing by zero. At focusDistance the difference below is 0, so switching
    // k there causes no jump.
    const float atDepth = 1.0f / std::fmax(depth, 0.05f);
    return apertureRadius / tanHalfFovX * std::fabs(1.0f / focusDistance - atDepth) * 0.5f * k;
}

float Camera::widthFractionPerMetre(float depth) const { return 1.0f / (2.0f * depth * tanHalfFovX); }

} // namespace fernlow::scene
