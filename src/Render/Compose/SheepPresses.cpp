#include "Render/Compose/SheepPresses.h"

#include "Render/Bake/LiveBlades.h"
#include "SceneBase/Camera.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace fernlow::render {

namespace {

// In the sheep's own frame its head sits about half a metre ahead of its feet (further forward and lower while it
// grazes); the body's press covers the four hooves.
constexpr float headAhead = 0.5f;
constexpr float headRadius = 0.4f;
constexpr float grazeRadius = 0.16f;
constexpr float bodyRadius = 0.5f;
// A sheep lifted this far off the ground (metres) leaves the grass alone.
constexpr float liftedClear = 0.25f;

} // namespace

int SheepPresses::add(frame::FrameUniforms& uniforms, std::span<const frame::SheepInstance> sheep,
                      const LiveBlades& blades) {
    int n = std::clamp(static_cast<int>(std::floor(std::isfinite(uniforms.pressCount.x) ? uniforms.pressCount.x : 0)),
                       0, capacity);
    const int before = n;
    const float width = uniforms.viewport.x;
    const float height = uniforms.viewport.y;
    if (!(width > 0) || !(height > 0)) return 0;
    const scene::Camera& camera = blades.camera();
    const scene::float4 ground = blades.ground();
    // Nearest first: the sheep arrive sorted farthest first.
    for (auto it = sheep.rbegin(); it != sheep.rend() && n + perSheep <= capacity; ++it) {
        const frame::SheepInstance& q = *it;
        const bool bedded = q.depth.x == 0 && q.depth.y == 0;
        if (bedded || q.state.y < 0.05f || q.extra.w > liftedClear) continue;
        if (!std::isfinite(q.place.x) || !std::isfinite(q.place.y)) continue;
        const std::optional<scene::float3> feet = camera.groundPoint({q.place.x / width, q.place.y / height});
        if (!feet) continue;
        const float reach = headAhead + headRadius + grazeRadius + 2.6f;
        if (feet->x < ground.x - reach || feet->x > ground.x + ground.z + reach || feet->z < ground.y - reach ||
            feet->z > ground.y + ground.w + reach) {
            continue;
        }
        float c = q.pose.x;
        float s = q.pose.y;
        const float length = std::sqrt(c * c + s * s);
        if (!(length > 1e-4f)) continue;
        c /= length;
        s /= length;
        const float graze = std::clamp(q.pose.z, 0.0f, 1.0f);
        const float presence = std::clamp(q.state.y, 0.0f, 1.0f);
        // The blades that hide a head stand between it and the eye: each press reaches further towards the camera
        // (along z, which the camera looks down) than to the sides.
        scene::float2 toEye{camera.position.x - feet->x, camera.position.z - feet->z};
        const float eyeDistance = std::sqrt(toEye.x * toEye.x + toEye.y * toEye.y);
        toEye = eyeDistance > 1e-3f ? scene::float2{toEye.x / eyeDistance, toEye.y / eyeDistance} : scene::float2{0, 1};
        auto press = [&](float ahead, float towardEye, float across, float along, float depth) {
            uniforms.press[n] = {feet->x + ahead * c + towardEye * toEye.x, feet->z + ahead * s + towardEye * toEye.y,
                                 1 / across, 1 / along};
            uniforms.pressLook[n] = {depth * presence, 0, 0, 0};
            uniforms.pressLean[n] = {0, 0, 0, 0};
            ++n;
        };
        press(0.05f, 0.3f, bodyRadius, bodyRadius + 0.3f, 0.5f);
        const float head = headRadius + grazeRadius * graze;
        // Seen from the eye's height, grass up to two metres before a head low in the sward stands in front of
        // it: the head's press lies along the line of sight, a lane of grass bent low rather than a flat circle.
        press(headAhead + 0.05f * graze, 0.6f, head, head + 1.2f, 0.85f + 0.15f * graze);
    }
    uniforms.pressCount.x = static_cast<float>(n);
    return n - before;
}

} // namespace fernlow::render
