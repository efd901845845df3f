#include "Scene/Clouds/FrameClouds.h"

#include "Frame/FrameCapacity.h"
#include "Scene/Live/FrameLanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <set>
#include <string_view>

namespace fernlow::scene {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// A piece's neck is drawn while it is stronger than this.
constexpr float neckShown = 0.01f;

// Tags the cloud shaders tell the puffs of pieces apart by.
constexpr float neckTag = 0.2f;
constexpr float hangingTag = 0.5f;

// The sprite kind of a loose piece's ground shadow.
constexpr float pieceShadowShape = 6;

float clamp01(float x) { return clamp(x, 0, 1); }

// A well-mixed hash of a cloud's look. It only has to agree with itself within one run, so that a cloud whose
// picture did not change keeps its cached picture.
class LookHash {
public:
    void add(std::uint64_t value) {
        state ^= value + 0x9E3779B97F4A7C15ull + (state << 6) + (state >> 2);
        state = mixed(state);
    }

    // By bit pattern, with -0 taken as +0 so that equal values hash alike.
    void add(float value) { add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(value == 0 ? 0.0f : value))); }

    void add(std::string_view text) {
        add(static_cast<std::uint64_t>(text.size()));
        for (char c : text) {
            add(static_cast<std::uint64_t>(static_cast<unsigned char>(c)));
        }
    }

    std::int64_t value() const { return std::bit_cast<std::int64_t>(state); }

private:
    static std::uint64_t mixed(std::uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    std::uint64_t state = 0x6A09E667F3BCC908ull;
};

// The screen box of a run of puffs, in pixels.
struct Box {
    float2 min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    float2 max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};

    bool empty() const { return min.x > max.x; }

    void grow(float2 centre, float radius) {
        min = {std::min(min.x, centre.x - radius), std::min(min.y, centre.y - radius)};
        max = {std::max(max.x, centre.x + radius), std::max(max.y, centre.y + radius)};
    }

    void include(float2 p) { grow(p, 0); }
};

// Whether one more record with that many puffs fits the compositor's buffers.
bool fits(const frame::FrameData& frame, std::size_t puffs) {
    return frame.clouds.size() < static_cast<std::size_t>(frame::FrameCapacity::clouds) &&
           frame.puffs.size() + puffs <= static_cast<std::size_t>(frame::FrameCapacity::puffs);
}

void addPuff(frame::FrameData& frame, Box& box, float2 centre, float radius, float tag) {
    frame.puffs.push_back({{centre.x, centre.y, radius, tag}});
    box.grow(centre, radius);
}

// One cloud, with the pieces still hanging from it: its puffs, the hanging pieces' necks and bodies, one instance
// and, for a cloud without hanging pieces, the key of its picture.
void emitCloud(const SkyView& scene, const Cloud& cloud, const std::vector<const Blob*>& attached,
               frame::FrameData& frame, float s, float U) {
    const std::size_t neckPuffs = 3;
    std::size_t count = cloud.puffs.size();
    for (const Blob* piece : attached) {
        count += (piece->neck > neckShown ? neckPuffs : 0) + (piece->phase.is<Blob::Phase::Attached>() ? 1 : 0);
    }
    if (!fits(frame, count)) {
        return;
    }

    const float2 C = cloud.center * s;
    const int first = static_cast<int>(frame.puffs.size());
    Box box;
    float sum = 0;
    for (const CloudPuff& puff : cloud.puffs) {
        addPuff(frame, box, {C.x + puff.offset.x * U, C.y + puff.offset.y * U}, puff.radius * U, puff.depth);
        sum += puff.radius;
    }
    const float mean = cloud.puffs.size() >= 2 ? sum / static_cast<float>(cloud.puffs.size()) : sum;
    const float R0 = U * std::max(mean, 2.4f);

    int extra = 0;
    for (const Blob* piece : attached) {
        const float2 p = piece->pos * s;
        const float R = U * piece->radius * piece->scale;
        const float2 A = C + piece->anchor * U; // where the neck leaves the cloud
        const float2 h = p - A;
        if (piece->neck > neckShown) {
            // The neck thins as it is pulled out, and slides towards the piece as it gives way.
            const float g = 1 - 0.55f * std::min(length(h) / (U * (2.4f * piece->radius + 3.5f)), 1.0f);
            for (float l : {0.25f, 0.5f, 0.75f}) {
                const float t = piece->neck >= 1 ? l : (l < 0.5f ? piece->neck * l : 1 - piece->neck * (1 - l));
                const float radius =
                    std::max(std::min(1.5f * piece->neck, 1.0f) * g * R * (0.78f - 0.3f * std::sin(pi * l)), 0.5f);
                addPuff(frame, box, A + h * t, radius, neckTag);
                extra += 1;
            }
        }
        if (piece->phase.is<Blob::Phase::Attached>()) {
            addPuff(frame, box, p, R, hangingTag);
            extra += 1;
        }
    }
    if (box.empty()) {
        box.include(C); // a cloud without puffs still has a place
    }

    const float soft = R0 * scene.cloudSoftness;
    const float m = 0.37f * R0 + 1.4f * soft;
    // A cloud alone ends on a flat base below its centre; one with a piece hanging down reaches the piece.
    const float bottom = extra > 0 ? box.max.y + m : C.y + 0.16f * R0 + 1.5f * soft;
    float top = 0;
    for (const CloudPuff& puff : cloud.puffs) {
        top = std::max(top, puff.radius - puff.offset.y);
    }

    frame::CloudInstance instance;
    instance.rect = {box.min.x - m, box.min.y - m, box.max.x + m, bottom};
    instance.shape = {static_cast<float>(first), static_cast<float>(cloud.puffs.size()), static_cast<float>(extra),
                      C.y};
    instance.look = {soft, cloud.fade, cloud.seed, R0};
    instance.anim = {scene.cloudRagged, 1, cloud.glow, 0.24f * R0};
    instance.origin = {C.x, C.y, std::max(U * top, 1.0f), 0};
    frame.clouds.push_back(instance);

    if (attached.empty()) {
        LookHash hash;
        hash.add(std::string_view(scene.theme.id));
        hash.add(static_cast<std::uint64_t>(cloud.puffs.size()));
        float shape = 0;
        for (const CloudPuff& puff : cloud.puffs) {
            shape += 0.9f * puff.depth + 3.1f * puff.radius + 1.7f * puff.offset.x + 2.3f * puff.offset.y;
        }
        hash.add(shape);
        hash.add(cloud.seed);
        hash.add(cloud.glow);
        hash.add(top);
        hash.add(U);
        frame.cloudKeys.push_back({cloud.id, hash.value()});
    }
}

// A piece torn off its cloud: a body, a puff trailing behind its motion and a wobbling crown.
void emitLoosePiece(const SkyView& scene, const Blob& piece, frame::FrameData& frame, float s, float U) {
    if (!fits(frame, 3)) {
        return;
    }
    const float2 p = piece.pos * s;
    const float R = U * piece.radius * piece.scale;
    const float speed = s * length(piece.vel);
    const float stretch = std::min(speed / (30 * U), 1.0f);
    const float2 e = speed > 1 ? piece.vel / length(piece.vel) : float2{0, -1};
    const int first = static_cast<int>(frame.puffs.size());
    const float wobble = static_cast<float>(std::sin(3 * scene.time + 9 * static_cast<double>(piece.seed)));
    frame.puffs.push_back({{p.x, p.y, R, 0.3f}});
    const float2 trail = p - e * (0.75f * R * stretch);
    frame.puffs.push_back({{trail.x, trail.y, R * (0.82f - 0.2f * stretch), -0.3f}});
    frame.puffs.push_back({{p.x + 0.18f * R * wobble, p.y - 0.32f * R, 0.74f * R, 0.1f}});

    frame::CloudInstance instance;
    instance.rect = {p.x - 2.4f * R, p.y - 2.4f * R, p.x + 2.4f * R, p.y + 2.4f * R};
    instance.shape = {static_cast<float>(first), 3, 0, p.y + R};
    instance.look = {std::max(0.2f * R, 1.2f), piece.alpha, piece.seed, std::max(R, 2.0f)};
    instance.anim = {0.4f, 0, 0.45f, std::max(0.24f * R, 1.0f)};
    instance.origin = {p.x, p.y, std::max(2 * R, 1.0f), 0};
    frame.clouds.push_back(instance);
}

// A vapour puff: a core and four satellites that spread and thin as it rises.
void emitVapor(const Vapor& vapor, frame::FrameData& frame, float s, float U) {
    if (!fits(frame, 5)) {
        return;
    }
    const float2 p = vapor.pos * s;
    const float R = U * vapor.radius;
    const float a = vapor.age;
    const float z = 1 - smoothstep(a / 0.32f);
    const float a1 = smoothstep((a - 0.04f) / 0.91f);
    const float a2 = smoothstep(a / 2.35f);
    const int first = static_cast<int>(frame.puffs.size());
    Box box;
    addPuff(frame, box, p, R * (1 - 0.22f * a1 - 0.38f * a2), z);
    const float k1 = 1 + 0.34f * a1 - 0.47f * a2;
    const float k2 = 0.38f + 0.55f * a1 + 2.2f * a2;
    for (int k = 1; k <= 4; ++k) {
        const float fk = static_cast<float>(k);
        const float theta = 6.28f * vapor.seed + 2.39996f * fk + 0.22f * a;
        const float2 centre =
            p + float2{1.15f * std::cos(theta), 0.72f * std::sin(theta)} * R * k2 * (0.34f + 0.12f * fk);
        addPuff(frame, box, centre, R * k1 * (0.5f + 0.1f * std::cos(2 * theta)), z);
    }
    const float blur = std::max(s * vapor.coc, 0.9f) + R * (0.24f * a2 + 0.098f * std::max(1 - s * vapor.coc / 7, 0.0f));
    const float m = 0.36f * R + blur + 1;
    box.min -= float2{m, m};
    box.max += float2{m, m};
    const float2 foot = vapor.foot * s;
    if (z > 0) {
        // While it still touches the sheep's spot, the box takes in the feet.
        box.include(foot - float2{1.7f * R, 0.25f * R});
        box.include(foot + float2{1.7f * R, 0.25f * R});
    }
    const float shade = cloudShade(frame.uniforms, vapor.ground);

    frame::CloudInstance instance;
    instance.rect = {box.min.x, box.min.y, box.max.x, box.max.y};
    instance.shape = {static_cast<float>(first), 5, foot.x, foot.y};
    instance.look = {blur, 1 - smoothstep((a - 0.44f) / 1.91f), vapor.fleeceSeed, R};
    instance.anim = {a1, a2, (1 - a1) * shade, (0.1f * a1 + 0.055f) * R};
    instance.origin = {p.x, p.y, s * vapor.coc, 1};
    frame.clouds.push_back(instance);
}

// In a shared room the sky is a long loop, so only the clouds near the view are drawn behind; everywhere else every
// cloud is.
bool considered(const SkyView& scene, const Cloud& cloud) {
    if (!scene.sharedSky) {
        return true;
    }
    const float u = scene.size.y / 100;
    return cloud.center.x > -48 * u && cloud.center.x < scene.size.x + 48 * u;
}

} // namespace

float cloudShade(const frame::FrameUniforms& uniforms, float2 ground) {
    const float strength = uniforms.shadowTint.w;
    const int count = std::clamp(static_cast<int>(uniforms.counts.x), 0, 8);
    float sum = 0;
    for (int i = 0; i < count; ++i) {
        const frame::float4 c = uniforms.cloudShadow[i];
        const float2 e{c.z * (ground.x - c.x), 0.69f * c.z * (ground.y - c.y)};
        const float f = clamp01((dot(e, e) - 0.09f) / 0.91f);
        sum += (1 - smoothstep(f)) * c.w;
    }
    return strength * std::min(sum, 1.0f);
}

void addClouds(const SkyView& scene, frame::FrameData& frame, float scale) {
    const float U = scene.size.y / 100 * scale;
    std::set<int> hanging;
    for (const std::shared_ptr<Blob>& piece : scene.blobs) {
        if (piece->neck > neckShown) {
            hanging.insert(piece->cloud);
        }
    }

    for (const Cloud& cloud : scene.clouds) {
        if (considered(scene, cloud) && !hanging.contains(cloud.id)) {
            emitCloud(scene, cloud, {}, frame, scale, U);
        }
    }
    frame.frontCloudStart = static_cast<int>(frame.clouds.size());

    // A cloud with a piece hanging from it is drawn live in front, wherever it is.
    for (const Cloud& cloud : scene.clouds) {
        if (!hanging.contains(cloud.id)) {
            continue;
        }
        std::vector<const Blob*> attached;
        for (const std::shared_ptr<Blob>& piece : scene.blobs) {
            if (piece->cloud == cloud.id && piece->neck > neckShown) {
                attached.push_back(piece.get());
            }
        }
        emitCloud(scene, cloud, attached, frame, scale, U);
    }

    for (const std::shared_ptr<Blob>& piece : scene.blobs) {
        if (!piece->phase.is<Blob::Phase::Attached>()) {
            emitLoosePiece(scene, *piece, frame, scale, U);
        }
    }
    for (const Vapor& vapor : scene.vapors) {
        emitVapor(vapor, frame, scale, U);
    }
}

void addPieceShadows(const SkyView& scene, frame::FrameData& frame, float scale) {
    if (scene.theme.kind != Theme::Kind::pasture) {
        return;
    }
    const float2 S = scene.size;
    const float u = S.y / 100;
    const float sunX = frame.uniforms.sunScreen.x;
    // Straight below the piece, kept within the meadow's band of the screen.
    auto below = [&](float2 at, float R) {
        return float2{at.x, std::min(0.976f * S.y, std::max(0.675f * S.y, at.y + 1.65f * R))};
    };
    for (const std::shared_ptr<Blob>& shared : scene.blobs) {
        const Blob& piece = *shared;
        if (!piece.detached) {
            continue;
        }
        const float R = u * piece.radius * piece.scale;
        float2 m = below(piece.pos, R);
        float f = smoothstep(clamp01((1 - piece.neck) / 0.85f));
        if (const auto* dissolving = piece.phase.as<Blob::Phase::Dissolving>()) {
            m = piece.pos + float2{0, 1.25f * R};
            f *= 1 - smoothstep(0.24f * dissolving->t / 0.1375f);
        } else if (const auto* falling = piece.phase.as<Blob::Phase::Falling>()) {
            const std::optional<Camera::Projection> landing = scene.camera.project(falling->ground);
            if (!landing) {
                continue;
            }
            const float2 start = below(falling->from, u * piece.radius * falling->scale);
            m = start + (S * landing->uv - start) * smoothstep(falling->t);
        } else {
            f *= smoothstep((piece.pos.y / S.y - 0.16f) / 0.21f); // no shadow while the piece is high in the sky
        }
        if (!(f > 0.001f)) {
            continue;
        }
        if (frame.sprites.size() >= static_cast<std::size_t>(frame::FrameCapacity::sprites)) {
            return;
        }
        const float h = std::max(m.y - piece.pos.y - 1.25f * R, 0.0f);
        const float a = smoothstep(h / (0.25f * S.y));
        const float g1 = std::min(1.1f * R, 0.25f * h);
        const float g2 = std::min(1.35f * R, 0.9f * h);
        const float x = m.x - sunX * (0.35f * R + g2); // the shadow slides away from the sun
        const float4 pos = float4{x, m.y, 2.08f * (R + g1), (0.56f + 0.14f * a) * (R + g1)} * scale;
        frame.sprites.push_back(
            {lanes(pos), {0.003f, 0.002f, 0.009f, f * (0.74f - 0.32f * a)}, {pieceShadowShape, piece.seed, 0, 0}, {}});
    }
}

} // namespace fernlow::scene
