#pragma once

#include "SceneBase/Theme.h"
#include "SceneBase/Vector.h"

#include <optional>

namespace fernlow::scene {

// The one camera model: a pinhole above the ground at the origin looking along -z, with a thin-lens focus model for
// depth of field. Screen uv runs from (0, 0) at the top-left to (1, 1) at the bottom-right.
struct Camera {
    struct Projection {
        float2 uv;
        float depth = 0; // along the viewing direction, metres
    };

    float3 position;
    float3 forward;
    float3 right;
    float3 up;
    float tanHalfFovY = 0;
    float tanHalfFovX = 0;
    float aspect = 0;
    float near = 0.1f;
    float far = 4000;
    float4x4 view;
    float4x4 proj;
    float focusDistance = 0;
    float apertureRadius = 0;

    // eyeHeight is measured above the ground at the origin.
    explicit Camera(float aspect, float eyeHeight = 0.92f, float pitchDegrees = -2, float fovYDegrees = 32,
                    float focusDistance = 12, float apertureRadius = 0.012f);

    // The lens of a theme's scene.
    static Camera scene(float aspect, const Theme& theme);

    // None when the point is not beyond the near plane.
    std::optional<Projection> project(float3 point) const;
    // The depth-buffer value (0 at near, 1 at far) of a view depth.
    float depthValue(float depth) const;
    // The unit world direction through a screen uv.
    float3 ray(float2 uv) const;
    // Where the ray through a screen uv first meets the ground, within 160 m.
    std::optional<float3> groundPoint(float2 uv) const;

    // Beyond the focus the blur is computed with the aperture limited to 0.017 m.
    float farApertureScale() const;
    // The depth-of-field blur at a depth, as a fraction of the view width.
    float cocFraction(float depth) const;
    // The fraction of the view width one metre covers at a depth.
    float widthFractionPerMetre(float depth) const;
};

} // namespace fernlow::scene
