#include "Render/Compose/SheepPresses.h"

#include "Render/Bake/LiveBlades.h"
#include "SceneBase/Camera.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace fernlow::render {

namespace {

// A grown sheep of the usual size, in its own frame (metres along its heading): the head sits about half a metre
// ahead of the feet, further forward and lower while it grazes, with the muzzle a little before it; the body's press
// covers the four hooves. A sheep drawn larger (a framed member, the nearest of the meadow) is larger in all of it.
constexpr float headStanding = 0.47f;
constexpr float headGrazing = 0.55f;
constexpr float muzzleAhead = 0.095f;
constexpr float headRadius = 0.4f;
constexpr float grazeRadius = 0.16f;
constexpr float bodyRadius = 0.5f;
// The head turns with the look by up to this angle and swings aside with it.
constexpr float headTurn = 0.55f;
constexpr float headAside = 0.1f;
// How far before a head low in the sward the blades stand tall enough to hide it from the eye: the grass is as tall
// for every sheep, so this lane does not grow with the sheep.
constexpr float hidingLane = 1.2f;
constexpr float laneTowardEye = 0.6f;
// A sheep lifted this far off the ground (metres) leaves the grass alone.
constexpr float liftedClear = 0.25f;

// How much larger than a grown sheep of the usual size this one is drawn: its points per metre against the ground's
// where it stands.
float sizeOf(const frame::SheepInstance& q, const scene::Camera& camera, scene::float3 feet, float width) {
    const std::optional<scene::Camera::Projection> spot = camera.project(feet);
    if (!spot) return 1;
    const float ground = camera.widthFractionPerMetre(spot->depth) * width;
    if (!(ground > 0) || !std::isfinite(q.place.z) || !(q.place.z > 0)) return 1;
    return std::clamp(q.place.z / ground, 0.3f, 3.0f);
}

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
        const float size = sizeOf(q, camera, *feet, width);
        const float reach = size * (headGrazing + muzzleAhead + headRadius + grazeRadius) + hidingLane + 2.6f;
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
        // A point of the sheep's own frame (along its heading, to its left) on the ground, as the sheep is drawn.
        auto onGround = [&](float along, float aside) {
            return scene::float2{feet->x + size * (along * c - aside * s), feet->z + size * (along * s + aside * c)};
        };
        auto press = [&](scene::float2 at, float towardEye, float across, float deep, float depth) {
            uniforms.press[n] = {at.x + towardEye * toEye.x, at.y + towardEye * toEye.y, 1 / across, 1 / deep};
            uniforms.pressLook[n] = {depth * presence, 0, 0, 0};
            uniforms.pressLean[n] = {0, 0, 0, 0};
            ++n;
        };
        press(onGround(0.05f, 0), 0.3f, size * bodyRadius, size * bodyRadius + 0.3f, 0.5f);
        // The muzzle leads the head, turned with the look.
        const float turn = std::clamp(q.extra.z, -1.0f, 1.0f) * headTurn;
        const float headAlong = headStanding + (headGrazing - headStanding) * graze;
        const scene::float2 muzzle =
            onGround(headAlong + muzzleAhead * std::cos(turn), (headAside + muzzleAhead) * std::sin(turn));
        const float head = size * (headRadius + grazeRadius * graze);
        // Seen from the eye's height, grass up to two metres before a head low in the sward stands in front of
        // it: the head's press lies along the line of sight, a lane of grass bent low rather than a flat circle.
        press(muzzle, laneTowardEye, head, head + hidingLane, 0.85f + 0.15f * graze);
    }
    uniforms.pressCount.x = static_cast<float>(n);
    return n - before;
}

} // namespace fernlow::render
