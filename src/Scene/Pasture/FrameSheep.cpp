/*
 * Turns the flock into draw records for one frame: each sheep that shows is projected, shaded,
 * posed and dressed into an instance, while its heart and sleep strokes are gathered separately.
 * The instances are then sorted far to near and cut to capacity before they enter the frame; the
 * strokes and the members' screen places go back to the caller. Cloud shade and scarf swing read
 * the frame's uniforms, so those must be filled before the build. A sheep visiting the glass also
 * fills the frame's visit and ink data.
 */
#include "Scene/Pasture/FrameSheep.h"

#include "Frame/FrameCapacity.h"
#include "SceneBase/Terrain.h"
#include "Scene/Clouds/FrameClouds.h"
#include "Scene/Live/FrameLanes.h"
#include "Scene/Pasture/Simulation.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace fernlow::scene {

namespace {

// The sprite kind of one bar of a heart or of a sleep mark.
constexpr float strokeShape = 5;

// Hearts rise for this long, sleep marks drift up for this long, seconds.
constexpr float heartLife = 2.6f;
constexpr float zeeLife = 3.2f;

// The depth is the sorting key; it starts as the camera distance, but a glass visit can replace
// it.
struct Placed {
    float depth = 0;
    frame::SheepInstance inst;
};

// A bar's pos holds its centre and half-extents; shape holds the sprite kind, the seed, the tilt
// in radians and the softness.
frame::SpriteInstance stroke(float4 pos, float4 color, float4 shape) { return {lanes(pos), lanes(color), lanes(shape), {}}; }

// Two tilted bars rising above the sheep's back; feet and ppm in pixels.
void heart(const Sheep& q, float age, float2 feet, float ppm, float s, std::vector<frame::SpriteInstance>& into) {
    // A heart whose start is still ahead has a negative age and draws nothing; the negated test
    // turns away NaN as well.
    if (!(age > 0 && age < heartLife)) {
        return;
    }
    // The heart fades in over 0.25 s and fades out from 1.7 s to 2.6 s, which is heartLife, so it
    // has vanished when the cutoff drops it.
    const float alpha = smoothstep(4 * age) * (1 - smoothstep((age - 1.7f) / 0.9f));
    // The floor of 5 points keeps distant hearts visible: at scale 2 and 50 pixels per metre, 10
    // wins over 6.5.
    const float size = std::max(0.13f * ppm, 5 * s) * (0.75f + 0.25f * smoothstep(2 * age));
    const float x = feet.x + ppm * (0.05f * std::sin(2.4f * age) + 0.25f * std::cos(q.heading));
    const float y = feet.y - (1.05f + 0.32f * age) * ppm;
    const float soft = std::max(0.6f * s, 0.04f * size);
    const float4 color{0.96f, 0.36f, 0.48f, alpha};
    into.push_back(stroke({x - 0.37f * size, y, 0.62f * size, 0.38f * size}, color, {strokeShape, q.seed, 0.93f, soft}));
    into.push_back(stroke({x + 0.37f * size, y, 0.62f * size, 0.38f * size}, color, {strokeShape, q.seed, -0.93f, soft}));
}

// A letter Z of three bars drifting up and towards the sheep's head; feet and ppm in pixels.
void sleepMark(const Sheep& q, float d, float2 feet, float ppm, float s, std::vector<frame::SpriteInstance>& into) {
    if (!(d > 0 && d < zeeLife)) {
        return;
    }
    const float L = std::max(5.5f * s, 0.12f * ppm) * (0.7f + 0.45f * smoothstep(d / 3)); // half the letter's height
    const float T = std::max(s, 0.2f * L);
    const float soft = std::max(0.6f * s, 0.5f * T);
    // The fade-out runs from 2.2 s to 3.2 s, ending exactly at zeeLife; changing one means
    // changing the other.
    const float alpha = 0.85f * smoothstep(d / 0.3f) * (1 - smoothstep(d - 2.2f));
    const float side = std::cos(q.heading) >= 0 ? 1.0f : -1.0f;
    const float2 C{feet.x + ppm * (0.04f * std::sin(1.8f * d) + side * (0.3f + 0.1f * d)),
                   feet.y - ppm * (0.72f + 0.26f * d)};
    const float4 color{0.97f, 0.97f, 1.0f, alpha};
    into.push_back(stroke({C.x, C.y - L, L, T}, color, {strokeShape, q.seed, 0, soft}));
    // A half-length of 1.414 L at 45 degrees spans the diagonal of a box 2 L wide and high, so it
    // meets the ends of the top and bottom bars.
    into.push_back(stroke({C.x, C.y, 1.414f * L, T}, color, {strokeShape, q.seed, -0.785398f, soft}));
    into.push_back(stroke({C.x, C.y + L, L, T}, color, {strokeShape, q.seed, 0, soft}));
}

// The outfit the sheep is drawn in: the user's own look on their own sheep; a member's outfit where the snapshot
// carries it to this scene (a shared room, the nuzzle demonstration); otherwise none.
std::optional<SheepLook> lookOf(const Simulation& scene, const Sheep& q) {
    // Both ids are checked for presence before they are compared, so a sheep without a member
    // never matches a missing user.
    const bool own = scene.flock().isCompanion(q) || (q.member && scene.circle.me && *q.member == *scene.circle.me);
    if (own) {
        return scene.flock().localLook();
    }
    if ((scene.circle.flock || scene.nuzzleDemo()) && q.member) {
        if (const circle::CircleMember* member = scene.circle.member(*q.member)) {
            return member->outfit;
        }
    }
    return std::nullopt;
}

// The outfit a sheep wears at the glass: the user's own look on their own sheep, else a member's outfit wherever
// the snapshot carries it.
std::optional<SheepLook> visitorLook(const Simulation& scene, const Sheep& q) {
    const bool own = scene.flock().isCompanion(q) || (q.member && scene.circle.me && *q.member == *scene.circle.me);
    if (own) {
        return scene.flock().localLook();
    }
    if (q.member) {
        if (const circle::CircleMember* member = scene.circle.member(*q.member)) {
            return member->outfit;
        }
    }
    return std::nullopt;
}

} // namespace

// Sheep are appended to the frame, not replaced, so its sheep list must arrive empty for the
// capacity limit to hold.
FrameSheep FrameSheep::build(const Simulation& scene, frame::FrameData& frame, float scale) {
    FrameSheep result;
    const float s = scale;
    const float2 S = scene.size;
    const Camera& camera = scene.camera;
    const Theme& theme = scene.theme;
    const bool lit = scene.snowfall() != nullptr || theme.isDusk();
    const float3 shadowTint = theme.cloudShadowTint;
    // The pasture clock is read once per frame, and only when some heart needs it.
    std::optional<double> pastureNow;
    auto now = [&] {
        if (!pastureNow) {
            pastureNow = scene.circleNow();
        }
        return *pastureNow;
    };

    std::vector<Placed> placed;
    for (const std::shared_ptr<Sheep>& shared : scene.flock().sheep()) {
        const Sheep& q = *shared;
        // A sheep with a drop time still ahead is left out until the scene clock reaches it.
        if (q.sheltered || scene.members().waitingForFlock() || (q.dropAt && *q.dropAt > scene.time)) {
            continue;
        }
        const std::optional<Simulation::SheepSpot> spot = scene.screenSpot(q);
        if (!spot) {
            continue;
        }
        // F and P are in pixels, while spot stays in points; later steps that read spot directly
        // must pair it with other values in points.
        const float2 F = spot->feet * s;
        const float P = spot->ppm * s;
        const float delta = spot->depth;
        const float3 G = Terrain::point(q.pos.x, q.pos.y);
        const bool bedded = q.bed.has_value();
        const float sleep = bedded ? 1 - q.bed->alertness : q.asleep;
        const float h = bedded ? q.bed->heading : q.heading;
        const float shade = bedded ? 0.0f : cloudShade(frame.uniforms, q.pos);
        // This ramps up over the first fifth of a skip and down over the last: phase 0.1 gives
        // 0.5, and 0.2 to 0.8 give 1. The squash term e * (1 - e) thus peaks at phases 0.1 and
        // 0.9, where it takes off 4.5 %, and is zero at 0.5.
        const float e = std::min(5 * std::min(q.skip.phase, 1 - q.skip.phase), 1.0f);
        // A skip flattens the sheep most in mid-skip; a sleeping sheep sinks by up to 17 %.
        const float squashY =
            std::max((1 - q.play.press) * (1 - 0.17f * sleep) * q.squash * (1 - 0.18f * e * (1 - e)), 0.29f);
        // Until a sheep has grown past this point, and again once it pops, it gets no member
        // place, outfit, hearts or sleep marks.
        const bool present = q.spawn > 0.3f && !q.popping;

        frame::SheepInstance inst;
        const float blur =
            bedded ? 0.0f : s * camera.cocFraction(delta) * S.x * (theme.isNoel() ? 0.4f : 1.0f);
        inst.place = {F.x, F.y, P, blur};
        inst.pose = {std::cos(h), std::sin(h), bedded ? 0.48f : q.graze, q.walkPhase};
        // The first lane takes the stronger of the growing-in and inflating effects; the fleece
        // step below reads it back to hold off the resting look.
        inst.state = {std::max(0.65f * (1 - smoothstep((q.spawn - 0.15f) / 0.85f)),
                               smoothstep((q.inflate - 0.05f) / 0.95f)),
                      smoothstep(4 * q.spawn), squashY, q.seed};
        inst.snow = {q.dusting, std::max(sleep, q.play.eyelids), q.skip.lamb ? 1.0f : 0.0f, q.skip.phase};

        // Shade blends from white to the theme's shadow tint, so an unshaded sheep keeps a neutral
        // factor of 1.
        float3 T = float3{1, 1, 1} + (shadowTint - float3{1, 1, 1}) * shade;
        if (q.member || q.mood) {
            T = T * q.wool;
        }

        if (q.member && present) {
            result.memberScreens[*q.member] = MemberScreen{F, P, squashY, q.hop, q.heading, delta};
            inst.nuzzle = lanes(q.play.nuzzle);
            if ((q.play.nuzzle.z > 0 || q.play.nuzzle.y > 0) && q.play.partner) {
                if (const std::shared_ptr<Sheep> partner = scene.player(*q.play.partner)) {
                    if (const std::optional<Simulation::SheepSpot> other = scene.screenSpot(*partner)) {
                        const float2 d = spot->feet - other->feet;
                        // Feet and ppm are both in points here, so the quotient is in metres: 30
                        // points at 60 per metre give 0.5. The floor keeps the division finite for
                        // a tiny ppm.
                        const float m = std::max(spot->ppm, 0.01f);
                        inst.nuzzleGround = {std::fabs(d.x) / m, d.y / m}; // metres between the two
                    }
                }
            }
            // In a shared flock this stays false even for the user's own sheep, whose outfit then
            // comes from the look step below.
            const bool mine = !scene.circle.flock && scene.circle.me && *scene.circle.me == *q.member;
            const int flower = rawValue(scene.circle.flower(*q.member));
            inst.deco = {mine ? 1.0f : 0.0f, static_cast<float>(flower + 1), q.wear.open, q.wear.swing};
            inst.deco2 = {q.wear.tilt, q.wear.lag, 0, 0};
        }

        const std::optional<SheepLook> look = lookOf(scene, q);
        // This must follow the member step, because the outfit overwrites the deco lanes written
        // there.
        if (look && present) {
            T = T * look->woolTint();
            inst.scarfDye = lanes(look->scarfDye());
            inst.snow.z = 1;
            inst.deco = {look->scarf ? 1.0f : 0.0f, static_cast<float>(look->flowerIndex()),
                         std::max(q.wear.open, 0.8f), q.wear.swing};
            inst.deco2 = {q.wear.tilt, q.wear.lag, 0, 0};
        }
        if (bedded && !look && q.bed->scarf > 0) {
            // The bed's scarf goes in negated, which keeps it apart from the positive value a worn
            // outfit writes to the same lane.
            inst.deco.x = -q.bed->scarf;
            inst.deco.w = 0.35f * std::sin(frame.uniforms.time.z + 6 * q.seed) + 0.5f * q.walkAmp * std::cos(q.walkPhase);
        }

        if (present && !q.play.busy()) {
            if (q.heartAt) {
                heart(q, static_cast<float>(now() - *q.heartAt), F, P, s, result.hearts);
            }
            for (double t : q.hearts) {
                heart(q, static_cast<float>(now() - t), F, P, s, result.hearts);
            }
            // Sleep marks are timed by the scene clock but hearts by the pasture clock, so their
            // start times can't be mixed.
            for (double t : q.zees) {
                sleepMark(q, static_cast<float>(scene.time - t), F, P, s, result.hearts);
            }
        }

        // For a dropped sheep this weakens with height: a hop of 0.5 gives 0.24, and 1 or more
        // gives 0. It is back at 0.48 on the ground.
        const float settle = q.dropAt ? 0.48f * std::max(1 - q.hop, 0.0f) : 0.48f;
        inst.extra = {theme.isFirstSnow() ? 0.066f : 0.115f, (1 - 0.6f * shade) * settle, q.look, q.elevation()};
        if (lit) {
            inst.pasture = {G.x, G.z, G.y, shade};
        }

        inst.tint = lanes(T, q.walkAmp);
        if (q.walkAmp > 0.001f) {
            // How the walk turns and climbs on screen, from a point 15 cm ahead.
            const float2 ahead = q.pos + 0.15f * float2{std::cos(h), std::sin(h)};
            if (const std::optional<Simulation::ScreenPlace> p = scene.screen(Terrain::point(ahead.x, ahead.y))) {
                // The divisor is the width in points of 15 cm at this depth, so k turns a screen
                // offset into a share of that step. Subtracting the heading's cosine leaves only
                // what perspective adds, and the minus on y makes climbing positive. The member
                // and outfit steps zero these lanes, so this comes after them.
                const float k = 1 / (camera.widthFractionPerMetre(delta) * S.x * 0.15f);
                inst.deco2.z = clamp(k * (p->p.x - spot->feet.x) - std::cos(h), -0.45f, 0.45f);
                inst.deco2.w = clamp(-k * (p->p.y - spot->feet.y), -0.2f, 0.2f);
            }
        }

        // Both depths are taken nearer the camera than the feet, by 0.45 m and 1.8 m.
        inst.depth = {camera.depthValue(delta - 0.45f), camera.depthValue(delta - 1.8f), q.play.roll, q.play.slide};

        if (bedded || sleep > 0.3f) {
            // A loose sheep's resting look starts at sleep 0.3 and is complete at 0.93; at 0.615
            // it is half there.
            const float a = bedded ? 1.0f : smoothstep((sleep - 0.3f) / 0.63f);
            const float rest = (1 - smoothstep(inst.state.x / 0.45f)) * a;
            q.sleepingFleece.apply(inst, rest, scene.time, q.pos, frame.uniforms, false);
        }

        // A bedded sheep's overrides come after the general steps, since they replace the depth,
        // lamb and fleece lanes that those may have set.
        if (bedded) {
            inst.lamp = lanes(q.bed->motion(scene.time - scene.flightEpoch, q.seed));
            inst.depth = {};
            inst.snow.z = q.bed->slot == 3 ? 1.0f : 0.0f;
            inst.fleece.z = 0;
            inst.fleece.w = 0;
        }

        float order = delta;
        if (const std::optional<NoseVisit>& showing = scene.visits.visit(); showing && showing->actor == q.id) {
            const NoseVisit::Stage stage{scene.time, scene.size, scene.camera, scene.theme, scene.visits,
                                         visitorLook(scene, q)};
            // The pose receives the finished instance and the sorting key, so it can change both;
            // lanes written after it would undo its work.
            frame.visit = showing->pose(stage, q, inst, order, s, frame.ink);
            if (showing->writing) {
                std::vector<frame::float4> drops;
                for (const float4& d : showing->writing->droplets) {
                    drops.push_back(lanes(d));
                }
                frame.inkDrops = std::move(drops);
            }
            // A visitor that has shrunk to nothing is not drawn, yet the visit and ink data set
            // above stay in the frame.
            if (inst.state.y < 0.001f) {
                continue;
            }
        }
        placed.push_back({order, inst});
    }

    // Far sheep come first so that near ones draw over them; the stable sort keeps flock order at
    // equal depth, which avoids flicker between frames.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.depth > b.depth; });
    // Past the compositor's capacity the farthest sheep are the ones left out: near sheep stay drawn, as they are the
    // ones the pointer finds first.
    const std::size_t capacity = frame::FrameCapacity::sheep;
    // The sizes are unsigned, so the comparison must guard the subtraction from wrapping. With a
    // capacity of 100, 103 sheep would drop the first 3, the farthest after the sort.
    const std::size_t dropped = placed.size() > capacity ? placed.size() - capacity : 0;
    frame.sheep.reserve(placed.size() - dropped);
    for (std::size_t i = dropped; i < placed.size(); ++i) {
        frame.sheep.push_back(placed[i].inst);
    }
    return result;
}

} // namespace fernlow::scene
