#include "Scene/Snow/PastureSnow.h"

#include "Frame/FrameCapacity.h"

#include <algorithm>
#include <cmath>

namespace fernlow::scene {

namespace {

// The layer's own generators start from fixed states, so that the snowfall does not depend on the scene's seed.
constexpr std::uint64_t airSeed = 912409;
constexpr std::uint64_t powderSeed = 24351;

struct CrystalGroup {
    float depthLo, depthHi; // the depth fraction; lens crystals have a fixed one and draw none
    bool drawsDepth;
    float sizeLo, sizeHi;
    float fallLo, fallHi;
    float alphaLo, alphaHi;
    float blur;
};

constexpr CrystalGroup backGroup{0.48f, 0.76f, true, 0.65f, 1.52f, 0.033f, 0.079f, 0.47f, 0.97f, 0.4f};
constexpr CrystalGroup frontGroup{0.74f, 1.06f, true, 1.18f, 2.8f, 0.06f, 0.134f, 0.47f, 0.97f, 0.15f};
constexpr CrystalGroup lensGroup{1.05f, 1.05f, false, 4, 9.1f, 0.119f, 0.21f, 0.16f, 0.39f, 1.0f};

// Sprite kinds of the snow, as the sprite shader tells them apart.
constexpr float grainShape = 12;
constexpr float pressedShape = 13;
constexpr float breathShape = 14;
constexpr float wakeShape = 18;
constexpr float powderShape = 19;
constexpr float roomFrontShape = 20;

// Below this opacity a sprite would not show, so it is not sent.
constexpr float faintest = 0.006f;

// Every snow sprite is this white, with its own opacity.
constexpr float3 snowWhite{1.0f, 0.968f, 0.942f};

float clamp01(float x) { return clamp(x, 0, 1); }

// Positive remainder, in double precision.
double wrap(double x, double period) { return x - period * std::floor(x / period); }

// The sprites of one draw: snow stops at the limit; the room's own sprites only at the frame's capacity.
class SnowSprites {
public:
    SnowSprites(std::vector<frame::SpriteInstance>& sprites, float scale, int limit)
        : sprites(sprites), scale(scale), limit(limit) {}

    bool full() const { return static_cast<int>(sprites.size()) >= limit; }

    // pos is (x, y, width, height) in points.
    void add(float4 pos, float alpha, float4 shape, float4 extra) {
        if (full()) {
            return;
        }
        const float4 p = pos * scale;
        sprites.push_back({{p.x, p.y, p.z, p.w},
                           {snowWhite.x, snowWhite.y, snowWhite.z, alpha},
                           {shape.x, shape.y, shape.z, shape.w},
                           {extra.x, extra.y, extra.z, extra.w}});
    }

    void addRoom(const frame::SpriteInstance& sprite) {
        if (static_cast<int>(sprites.size()) < frame::FrameCapacity::sprites) {
            sprites.push_back(sprite);
        }
    }

private:
    std::vector<frame::SpriteInstance>& sprites;
    float scale;
    int limit;
};

} // namespace

PastureSnow::PastureSnow(float2 size, double start)
    : size_(size), rng_(airSeed), powderRNG_(powderSeed), start_(start) {
    const float aspectCount = 541.0f * size.x / size.y;
    const int n = std::clamp(static_cast<int>(aspectCount), 360, 905);
    behind_ = 3 * n / 4;
    air_.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const CrystalGroup& group = i < behind_ ? backGroup : (i < n - 10 ? frontGroup : lensGroup);
        const float a = group.drawsDepth ? rng_.range(group.depthLo, group.depthHi) : group.depthLo;
        const float r = rng_.range(group.sizeLo, group.sizeHi);
        const float s = rng_.range(group.fallLo, group.fallHi);
        const float x = rng_.unit();
        const float y = rng_.unit();
        const float phase = rng_.unit() * 6.28f;
        const float rate = rng_.range(0.75f, 2.3f);
        const float alpha = rng_.range(group.alphaLo, group.alphaHi);
        Crystal crystal;
        crystal.p = {size.x * x, size.y * a * y};
        crystal.speed = size.y * s;
        crystal.phase = phase;
        crystal.rate = rate;
        crystal.radius = size.y * r / 900.0f;
        crystal.alpha = alpha;
        crystal.floor = size.y * a;
        crystal.blur = group.blur;
        air_.push_back(crystal);
    }
}

void PastureSnow::spray(float2 at, float width, int count, bool falling) {
    const float t = std::max(width, 10.0f);
    // A shower drifts down and lives about a second; a splash is thrown up and falls back within half a second.
    const float a = falling ? 0.52f : 0.79f;
    const float b = falling ? 0.1f : -1.12f;
    const float c = falling ? 0.82f : 0.36f;
    const float d = falling ? 0.7f : 0.25f;
    const float g = falling ? 1.4f : 4.4f;
    for (int i = 0; i < count; ++i) {
        if (sprays_.size() >= static_cast<std::size_t>(maxSprays)) {
            continue;
        }
        const float u1 = rng_.unit();
        const float u2 = rng_.unit();
        const float u3 = rng_.unit();
        const float u4 = rng_.unit();
        const float side = 2.0f * u1 - 1.0f;
        Spray grain;
        grain.p = {at.x + 0.44f * t * side, at.y};
        grain.v = {t * side, t * (a * u2 + b)};
        grain.age = 0;
        grain.life = c * u3 + d;
        grain.radius = (0.85f + 1.95f * u4) * size_.y / 900.0f;
        grain.gravity = g * t;
        sprays_.push_back(grain);
    }
}

void PastureSnow::draw(frame::FrameData& frame, float scale, const std::vector<Guests::Mark>& marks, int limit,
                       const std::optional<frame::SpriteInstance>& room) const {
    const float h = size_.y;
    SnowSprites out(frame.sprites, scale, limit);

    // Behind the sheep: the furrows and powder of the sweep, the pressed snow under files and hooves, the far air.
    for (const Wake& w : wake_) {
        const float r = w.age / wakeLife;
        const float a = w.strength * (1 - r) * (1 - r);
        if (a > faintest) {
            const float k = (0.92f + 0.52f * r) * w.radius;
            out.add({w.point.x, w.point.y, k, k}, a, {wakeShape, 0, w.direction, 0}, {0, r, 0, 0});
        }
    }
    for (const Spray& grain : crystals_) {
        const float r = grain.age / grain.life;
        const float a = 0.87f * (1 - r * r);
        if (a > faintest) {
            out.add({grain.p.x, grain.p.y, grain.radius, 0.72f * grain.radius}, a, {powderShape, 0, 4 * r, 0},
                    {0, r, 0, 0});
        }
    }
    for (const Guests::Mark& mark : marks) {
        if (!(mark.press > 0)) {
            continue;
        }
        const float a = 0.46f * std::min(mark.press, 1.0f);
        if (a > faintest) {
            out.add({mark.point.x, mark.point.y, 0.044f * h, 0.54f * 0.044f * h}, a, {pressedShape, 0, 0, 0}, {});
        }
    }
    for (const Print& print : prints_) {
        const float a = 0.37f * (1 - print.age / print.life);
        if (a > faintest) {
            out.add({print.p.x, print.p.y, print.width, 0.36f * print.width}, a, {pressedShape, 0, 0, 0}, {});
        }
    }

    // The darker the light, the fewer crystals catch it.
    const float lightMode = frame.uniforms.sunRay.w;
    const std::size_t stride = lightMode > 1.5f ? 8 : (lightMode > 0.5f ? 5 : 1);
    auto flake = [&](const Crystal& c) {
        const float a = (0.9f + 0.1f * std::cos(2 * c.phase)) *
                        (0.88f + 0.15f * wind_.airflow.w - 0.12f * wind_.opening.x) * clamp01(c.p.y / (0.08f * h)) *
                        c.alpha * clamp01((c.floor - c.p.y) / (0.048f * h));
        if (!(a > faintest)) {
            return;
        }
        // Flakes that land higher on the screen are farther away; lens flakes have a cue of their own.
        const float cue = c.blur == 1 ? 3.0f : 5 / std::max(c.floor / h - 0.4f, 0.085f);
        out.add({c.p.x, c.p.y, c.radius, (0.78f + 0.21f * std::cos(c.phase)) * c.radius}, a,
                {grainShape, 0, c.phase, 0}, {0, c.blur, cue, 0});
    };
    const std::size_t back = std::min(static_cast<std::size_t>(std::max(behind_, 0)), air_.size());
    for (std::size_t i = 0; i < back && !out.full(); i += stride) {
        flake(air_[i]);
    }

    if (room) {
        out.addRoom(*room);
    }
    const int t = static_cast<int>(frame.sprites.size());
    frame.stack.push_back(frame::StackItem::sprites(frame.skySprites, t));
    frame.stack.push_back(frame::StackItem::sheep(0, static_cast<int>(frame.sheep.size())));
    if (room) {
        const float e = room->extra.y;
        frame::SpriteInstance front = *room;
        front.pos = {room->pos.x, room->pos.y, 0.41f * e, 0.25f * e};
        front.shape.x = roomFrontShape;
        front.extra.x = 0;
        out.addRoom(front);
    }

    // Before the sheep: the thrown grains, the sheep's breath, the near air.
    for (const Spray& grain : sprays_) {
        const float a = 1 - grain.age / grain.life;
        if (a > faintest) {
            out.add({grain.p.x, grain.p.y, grain.radius, 0.84f * grain.radius}, a, {grainShape, 0, 4 * grain.age, 0},
                    {0, 0.36f, 0, 0});
        }
    }
    for (const frame::SheepInstance& sheep : frame.sheep) {
        const float2 feet = float2{sheep.place.x, sheep.place.y} / scale;
        const float ppm = sheep.place.z / scale;
        // Only a near, grown, awake sheep standing still on the ground with its head up and not turned away
        // breathes visibly.
        const bool shows = ppm > 0.043f * h && sheep.pose.y > -0.18f && sheep.tint.w < 0.06f &&
                           sheep.state.x < 0.03f && sheep.extra.w < 0.02f && sheep.snow.y < 0.1f &&
                           sheep.pose.z < 0.58f;
        if (!shows) {
            continue;
        }
        const double seed = sheep.state.w;
        const double cycle = wrap(23 * seed + wind_.clock, 3.3 * seed + 3.65);
        if (cycle >= 1.52) {
            continue;
        }
        const float phi = static_cast<float>(cycle);
        const float2 mouth = feet + float2{0.54f * sheep.pose.x, sheep.state.z * (0.24f * sheep.pose.z - 0.43f)} * ppm;
        for (int i = 0; i < 3; ++i) {
            const float q = (phi - 0.135f * static_cast<float>(i)) * 0.83f;
            if (!(q > 0 && q < 1)) {
                continue;
            }
            // A gusting wind thins the breath.
            const float a = (1 - q) * std::min(9 * q, 1.0f) * (0.15f - 0.066f * wind_.opening.x);
            if (!(a > faintest)) {
                continue;
            }
            const float w = ppm * (0.035f + 0.175f * q);
            const float2 centre =
                mouth + float2{sheep.pose.x * (0.04f + 0.23f * q) - 0.27f * wind_.breeze * q * q,
                               0.035f * std::sin(4 * q) - 0.32f * q * q} *
                            ppm;
            out.add({centre.x, centre.y, w, 0.74f * w}, a, {breathShape, 0, sheep.state.w + q, 0}, {0, q, 0, 0});
        }
    }
    for (std::size_t i = back; i < air_.size() && !out.full(); i += stride) {
        flake(air_[i]);
    }
    frame.stack.push_back(frame::StackItem::sprites(t, static_cast<int>(frame.sprites.size())));
}

void PastureSnow::fillAir(std::vector<Crystal> air, int behind) {
    air_ = std::move(air);
    behind_ = behind;
}

} // namespace fernlow::scene
