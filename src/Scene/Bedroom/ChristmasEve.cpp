/*
 * Lays out the lights of the bedroom scene once and turns them into glow and sprite records for
 * each frame. The constructor fills the sky and field lists from a fixed random sequence and the
 * camera; draw() reads them without changing them, so flicker, procession and sparks follow from
 * the elapsed time and the pixel size alone. passage() decides when a procession is crossing, and
 * draw() uses its position both for the sprites and to brighten the field lamps below. Apart from
 * the drawing, settle() and berth() share out the four beds among the sheep.
 */
#include "Scene/Bedroom/ChristmasEve.h"

#include "Frame/FrameData.h"
#include "SceneBase/SplitMix64.h"
#include "SceneBase/Terrain.h"
#include "Scene/Live/FrameLanes.h"
#include "Scene/Sheep/Sheep.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace fernlow::scene {

namespace {

// The flicker of a light at the wrapped clock h. Its rates are whole multiples of 2π / 4096, so the flicker runs on
// without a jump when the clock wraps.
float flicker(const ChristmasEve::Light& light, float h) {
    constexpr float q = 0.0015339807f;
    // Speeds are rounded to a whole number of turns per 4096 seconds: a speed of 2 gives 1304 for
    // the sine and 2177 for the cosine. The two waves swing by 0.34 and 0.16 around 0.5, so the
    // result stays between 0 and 1.
    const float j = std::round(light.speed / q);
    const float k = std::round(1.67f * light.speed / q);
    return 0.5f + 0.34f * std::sin(light.phase + q * j * h) + 0.16f * std::cos(q * k * h - light.phase);
}

// Turns a stored light into a glow record in pixels. One size unit is a thousandth of the view
// height, 1.08 pixels at a height of 1080. Without boost the alpha runs from 0.22 to 1 times the
// light's power as the flicker goes from 0 to 1.
frame::GlowInstance lightGlow(const ChristmasEve::Light& light, float2 pixels, float h, float boost, float bloom,
                              float kind) {
    const float unit = 0.001f * pixels.y;
    const float fl = flicker(light, h);
    const float alpha = light.power * (0.22f + 0.78f * fl * fl + boost);
    // The radius is held at 0.46 pixels or more, so that small stars do not shrink away on a low
    // view: at a height of 800 a radius of 0.49 would come to only 0.35 at the dimmest flicker.
    return {{light.uv.x * pixels.x, light.uv.y * pixels.y, std::max(unit * light.radius * (0.9f + 0.18f * fl), 0.46f),
             unit * light.glow},
            lanes(light.tint, alpha),
            {0, 0, 1, bloom * alpha},
            {light.depth, light.rays * (fl + 0.58f), light.blur, kind}};
}

// The procession's height on the screen, as a fraction of the height, at x as a fraction of the width.
float pathAt(float x, float phi) {
    // Heights count down from the top, so the falling value makes the procession climb: with phi 0
    // it goes from 0.265 at the left edge to about 0.155 at the right. phi shifts the wave, giving
    // each crossing its own path.
    return 0.265f - 0.098f * x + 0.014f * std::sin(phi + 5.2f * x) + 0.01f * std::sin(phi);
}

float fract(float x) { return x - std::floor(x); }

} // namespace

ChristmasEve::ChristmasEve(const Camera& camera) : room(camera) {
    // The seed is fixed and every draw advances the same sequence, so adding, removing or
    // reordering a draw changes all the lights made after it.
    SplitMix64 rng(20261224);
    const float a = camera.aspect;
    // Wider views get more stars and clusters, up to a limit: an aspect of 1.6 gives 212 tries and
    // 36 clusters, an aspect of 2 is capped at 1.15 and gives 243 and 41.
    const float f = std::min(a / 1.6f, 1.15f);

    struct Lamp {
        float2 uv;
        float3 tint;
    };
    const std::array<Lamp, 8> garland{{{{0.1f, 0.235f}, cherry},
                                       {{0.182f, 0.204f}, pine},
                                       {{0.229f, 0.032f}, pine},
                                       {{0.541f, 0.201f}, pine},
                                       {{0.639f, 0.046f}, cherry},
                                       {{0.778f, 0.183f}, cherry},
                                       {{0.892f, 0.224f}, honey},
                                       {{0.352f, 0.164f}, honey}}};
    for (const Lamp& lamp : garland) {
        Light light;
        light.uv = lamp.uv;
        light.tint = lamp.tint;
        light.radius = rng.range(1.15f, 1.75f);
        light.glow = rng.range(5.2f, 8.1f);
        light.rays = rng.range(0.56f, 0.96f);
        light.phase = rng.range(0, 6.28f);
        light.speed = rng.range(1.18f, 2.37f);
        light.power = 1.52f;
        sky.push_back(light);
    }

    // Stars only where the sky shows: low tries must clear the hills.
    const int starTries = static_cast<int>(212 * f);
    for (int i = 0; i < starTries; ++i) {
        const float u = rng.unit();
        const float v = rng.range(0, 0.355f);
        // A rejected try has used up only two random numbers and is not repeated, so starTries is
        // an upper bound on the stars. Above this height no ray is cast.
        if (v > 0.247f && Terrain::raycast(camera.position, camera.ray({u, v}), 2800)) continue;
        const float o = rng.unit();
        const float r = rng.unit();
        Light star;
        star.uv = {u, v};
        star.phase = rng.range(0, 6.28f);
        star.speed = rng.range(0.8f, 2.9f);
        star.tint = r < 0.42f ? float3{0.79f, 0.89f, 1.0f} : float3{1.0f, 0.86f, 0.64f};
        star.radius = 0.49f + 0.5f * o;
        star.glow = 0.75f + 0.97f * o;
        // Squaring o keeps bright stars rare: 0.5 gives a power of about 0.61, while 1 gives 1.44.
        star.power = 0.33f + 1.11f * o * o;
        sky.push_back(star);
    }

    // Lamps in small clusters on grass that shows through the snow, spaced apart on the screen.
    const int clusterLimit = static_cast<int>(36 * f);
    std::vector<float2> centres;
    for (int i = 0; i < 1500; ++i) {
        // The lamp limit is tested only between clusters, so a last cluster of three can bring the
        // field to 66 lamps.
        if (static_cast<int>(centres.size()) >= clusterLimit || field.size() > 63) break;
        const float u = rng.unit();
        const float v = rng.range(0.372f, 0.998f);
        const std::optional<float3> ground = camera.groundPoint({u, v});
        if (!ground || !(Terrain::exposedGrass(*ground) > 0.56f)) continue;
        // The horizontal distance is multiplied by the aspect so that both axes count in view
        // heights; clusters keep about 0.065 of the height apart.
        const bool crowded = std::any_of(centres.begin(), centres.end(), [&](float2 c) {
            const float dx = a * (c.x - u);
            const float dy = c.y - v;
            return dx * dx + dy * dy < 0.0042f;
        });
        if (crowded) continue;
        centres.push_back({u, v});
        int count = 1;
        // About 49 in 100 clusters get one lamp, 38 get two and 13 get three, less those dropped
        // in the loop below.
        if (!(rng.unit() < 0.49f)) count = rng.unit() < 0.75f ? 2 : 3;
        for (int k = 0; k < count; ++k) {
            float3 foot = *ground;
            if (k > 0) {
                const float dx = rng.range(-0.28f, 0.28f);
                const float dz = rng.range(-0.17f, 0.17f);
                // Lamps after the first are moved sideways and set on the terrain again, since the
                // ground may be higher or lower there. They need less bare grass than the centre
                // did.
                foot = Terrain::point(ground->x + dx, ground->z + dz);
                if (Terrain::exposedGrass(foot) < 0.2f) continue;
            }
            foot.y += rng.range(0.094f, 0.162f);
            const std::optional<Camera::Projection> seen = camera.project(foot);
            if (!seen) continue;
            const float d = seen->depth;
            const float c = std::min(a * camera.cocFraction(d) * 1000, 5.4f);
            // Nearer lamps are drawn larger: at depth 17 the factor is 1, from 34 on it stays at
            // 0.52, and closer than about 11 it stays at 1.55.
            const float p = clamp(17 / d, 0.52f, 1.55f);
            const float g = rng.range(0.85f, 1.36f);
            const float h = rng.unit();
            const float gi = rng.range(6.6f, 10.8f);
            const float j = rng.range(0, 0.18f);
            Light lamp;
            lamp.phase = rng.range(0, 6.28f);
            lamp.speed = rng.range(1.18f, 2.75f);
            const float m = rng.range(1.15f, 1.89f);
            // Turns the blur circle c into 0 to 1: up to 0.8 counts as sharp, and 2.8 gives 0.6,
            // which leaves 40% of the rays and about 71% of the power.
            const float q = clamp((c - 0.8f) * 0.3f, 0, 1);
            lamp.uv = seen->uv;
            lamp.tint = h < 0.37f ? cherry : (h < 0.69f ? pine : honey);
            lamp.radius = p * g + 0.71f * c;
            lamp.glow = p * gi;
            lamp.rays = j * (1 - q);
            // Drawn a little nearer than it stands, so that only the blades before it hide it.
            lamp.depth = camera.depthValue(d - 0.28f);
            lamp.blur = q;
            lamp.power = m * (1 - 0.49f * q);
            field.push_back(lamp);
        }
    }
}

std::optional<ChristmasEve::Passage> ChristmasEve::passage(double elapsed) {
    if (!(elapsed >= 4)) return std::nullopt;
    static constexpr std::array<double, 4> starts{0, 163, 369, 517};
    const double s = std::fmod(elapsed - 4, 704);
    // Searches from the last start back, so the first one not after s is the latest. At 170
    // seconds s is 166, which is 3 seconds into crossing 1; at 20 seconds s is 16, past the end of
    // crossing 0, so there is none. The starts have to stay in ascending order.
    for (int k = 3; k >= 0; --k) {
        const double offset = s - starts[static_cast<std::size_t>(k)];
        if (offset >= 0) {
            if (offset < 12) return Passage{static_cast<float>(offset), k};
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void ChristmasEve::draw(frame::FrameData& frame, float2 pixels, double elapsed) const {
    const float W = pixels.x;
    const float H = pixels.y;
    const std::optional<Passage> passing = passage(elapsed);
    frame.glows.reserve(frame.glows.size() + sky.size() + field.size() + 52);
    // Wrapped while still a double, so that the float keeps its fine steps however long the
    // bedroom has been up.
    const float h = static_cast<float>(elapsed - 4096 * std::trunc(elapsed / 4096));

    for (const Light& light : sky) frame.glows.push_back(lightGlow(light, pixels, h, 0, 0.066f, 1));

    // Without a passage the head is put far off to the left, where the field loop below finds no
    // lamp near enough to brighten.
    float t = -2;
    if (passing) {
        const float a = passing->age;
        // Runs from -0.105 to 1.215 of the width in 12 seconds, so the head starts and ends beyond
        // the edges.
        t = 1.32f * a / 12 - 0.105f;
        const float phi = 1.27f * static_cast<float>(passing->index);
        // The slope is taken in pixels over a short stretch of path, so the sprites tilt correctly
        // at any screen shape.
        const float theta = std::atan2(H * (pathAt(t + 0.01f, phi) - pathAt(t - 0.01f, phi)), 0.02f * W);
        const float B = 0.001f * std::min(0.88f * W, H);
        const float2 along{std::cos(theta), std::sin(theta)};
        const float2 back = 45 * B * along;
        // Full strength until 11.375 seconds, then a fade that reaches 0 at 12.
        const float C = clamp(1.6f * (12 - a), 0, 1);

        // The trail is drawn from the same offsets every frame, so its sparks drift rather than flicker.
        SplitMix64 trail(41224);
        for (int i = 0; i < 52; ++i) {
            const float gx = trail.range(-9, 9);
            const float gy = trail.range(-11, 8);
            const float gi = trail.range(0.4f, 1.65f);
            const float gj = trail.range(0.48f, 1.14f);
            const float d = fract(1.53f * a + static_cast<float>(i) / 52);
            // The head moves 0.11 of the width a second (1.32 / 12) and a spark lives 1 / 1.53
            // seconds, so e is where the head was when the spark was born. A change to the
            // crossing speed has to be made here too.
            const float e = t - 0.11f * d / 1.53f;
            // The alpha reaches 0 as d nears 1, which hides the jump when the spark starts again
            // at the head.
            const float alpha = C * gi * (1 - d) * (1 - d);
            frame.glows.push_back({{e * W + B * gx * d - back.x, pathAt(e, phi) * H + B * (gy * d + 11 * d * d + 4) - back.y,
                                    std::max(B * gj, 0.45f), 2.8f * B},
                                   lanes(honey, alpha),
                                   {-0.95f * B, 0.18f * B, 0.38f, 0.082f * alpha},
                                   {0, 0, 0, 0}});
        }

        const float x = t * W;
        const float y = pathAt(t, phi) * H + 0.95f * B * std::sin(2.6f * a);
        const frame::float4 colour{1.0f, 0.69f, 0.33f, C};
        const float gait = 8.3f * a;
        frame.sprites.push_back({{x - 33 * B * along.x, y - 33 * B * along.y, 24 * B, 24 * B},
                                 colour,
                                 {15, gait, theta, 0},
                                 {0, 0, 0, 0}});
        for (const auto& [reach, lag] : {std::pair{4.0f, 1.37f}, std::pair{35.0f, 2.74f}}) {
            const float g = 1.2f * std::sin(gait - lag);
            frame.sprites.push_back({{x + reach * B * along.x, y + reach * B * along.y + B * g, 24 * B, 24 * B},
                                     colour,
                                     {16, gait - lag, theta, 0},
                                     {0, g, 0, 0}});
        }
    }
    // Both counts take in whatever the frame held before this call, and they mark where the sky
    // part ends. They have to be set after the sparks and sprites and before the field lamps are
    // added.
    frame.skyGlows = static_cast<int>(frame.glows.size());
    frame.skySprites = static_cast<int>(frame.sprites.size());

    // The lamps under the passing head light up as it goes over.
    for (const Light& lamp : field) {
        // Brightest 0.058 of the width behind the head and gone a sixth of the width away: at a
        // distance of 0.1, s is 0.4 and the boost about 0.058.
        const float s = std::max(1 - 6 * std::fabs(lamp.uv.x - t + 0.058f), 0.0f);
        frame.glows.push_back(lightGlow(lamp, pixels, h, 0.36f * s * s, 0.106f, 2));
    }
    frame.fieldGlows = static_cast<int>(field.size());
}

// Clears the old beds and shelters every sheep without a member first, then brings the chosen ones
// back out. The raw pointers are borrowed from the list and used only during this call.
void ChristmasEve::settle(std::vector<std::shared_ptr<Sheep>>& sheep, const Camera& camera) {
    const Room room(camera);
    std::vector<Sheep*> candidates;
    for (const auto& one : sheep) {
        if (one->member) continue;
        one->sheltered = true;
        one->bed.reset();
        candidates.push_back(one.get());
    }
    for (int slot : {0, 2, 1, 3}) {
        if (candidates.empty()) break;
        const bool wantLamb = slot == 3;
        // Slot 3 looks for a lamb and the others for a grown sheep; when none is left of that
        // kind, the first remaining candidate takes the bed.
        auto chosen = std::find_if(candidates.begin(), candidates.end(),
                                   [&](const Sheep* s) { return s->skip.lamb == wantLamb; });
        if (chosen == candidates.end()) chosen = candidates.begin();
        Sheep* sleeper = *chosen;
        candidates.erase(chosen);
        sleeper->sheltered = false;
        sleeper->bed = Bed(slot, room);
    }
}

ChristmasEve::Bed ChristmasEve::berth(const std::vector<std::shared_ptr<Sheep>>& sheep) const {
    for (int slot : {3, 0, 2, 1}) {
        const bool held = std::any_of(sheep.begin(), sheep.end(),
                                      [&](const auto& s) { return s->bed && s->bed->slot == slot; });
        if (!held) return Bed(slot, room);
    }
    const Sheep* eldest = nullptr;
    for (const auto& s : sheep) {
        // Reached only with all four slots held. On equal birth times the sheep earlier in the
        // list counts as the eldest, and its own bed is left as it is.
        if (s->bed && (!eldest || s->born < eldest->born)) eldest = s.get();
    }
    return Bed(eldest ? eldest->bed->slot : 3, room);
}

} // namespace fernlow::scene
