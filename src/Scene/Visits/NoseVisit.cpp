#include "Scene/Visits/NoseVisit.h"

#include "SceneBase/Terrain.h"
#include "Scene/Live/FrameLanes.h"
#include "Scene/Sheep/Sheep.h"
#include "Scene/Visits/GlassVisits.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fernlow::scene {

namespace {

// An eased window of the timeline: 0 before a, 1 after a + d.
float ss(double t, double a, double d) { return smoothstep(static_cast<float>((t - a) / d)); }

// Where the glass sits on the drawable: its origin and its unit, pixels. The note glass over the scene uses the
// same plane (its centre, min(width / 1.26, height)), so that ink written with the pointer is drawn under it.
struct GlassPlace {
    float2 origin;
    float unit = 0;
};

GlassPlace glassPlace(float2 pixels) {
    return {{0.5f * pixels.x, 0.5f * pixels.y}, std::min(pixels.x / 1.26f, pixels.y)};
}

// Where the nose rests on the glass when it is not writing, glass units.
constexpr float2 restingNose{0, -0.06f};
// Where it waits while the user writes: low by the paper's lower right corner, its face below the note, so that the
// user's ink stays in sight; it comes to the middle only to write a note itself.
constexpr float2 waitingNose{0.42f, 0.34f};

float2 unitOr(float2 v, float2 fallback) {
    const float l = length(v);
    return l > 0.0001f ? v / l : fallback;
}

} // namespace

void NoseVisit::finishNote(double now, const std::optional<circle::GlassDrawing>& preview) {
    if (!preview) {
        departing = true;
        start = now - departure;
        return;
    }
    writing = GlassWriting::make(circle::VisitReason::hello, preview);
    scribe = false;
    fromDraft = true;
    start = std::max(start, now - scribeHold);
}

double NoseVisit::timeline(double now) const {
    const double e = now - start;
    if (scribe && !departing) {
        return std::min(e, scribeHold);
    }
    if (!writing) {
        return e;
    }
    const double w = std::clamp(e - penDown, 0.0, static_cast<double>(writing->duration));
    return e - w;
}

bool NoseVisit::isOver(double now) const {
    if (scribe && !departing) {
        return false;
    }
    return now - start >= length + (writing ? writing->duration : 0.0);
}

std::optional<frame::VisitUniforms> NoseVisit::pose(const Stage& scene, const Sheep& sheep,
                                                    frame::SheepInstance& instance, float& depth, float scale,
                                                    std::vector<frame::float4>& ink) const {
    const double e = scene.time - start;
    const double t = timeline(scene.time);
    const float sway = reduced ? 0.27f : 1.0f;
    const Camera& camera = scene.camera;

    // The main weights of the choreography.
    const float shown = ss(t, 0, 0.4) * (1 - ss(t, 9.54, 0.43));
    const float walking = ss(t, 0.51, 0.31) * (1 - ss(t, 2.08, 0.31)) + ss(t, 8.17, 0.3) * (1 - ss(t, 9.44, 0.24));
    const float approach = ss(t, 0.5, 1.88);
    const float leaving = ss(t, 8.05, 1.65);
    const float presence = ss(t, 1.69, 0.4) * (1 - ss(t, 8.12, 0.35));
    const float pressing = ss(t, 1.91, 0.97) * (1 - ss(t, 7.61, 0.69));
    const float close = ss(t, 2.54, 0.75) * (1 - ss(t, 7.5, 0.63));
    const float watching = scribe ? ss(t, 2.28, 0.58) * (1 - ss(t, 7.68, 0.66))
                                  : fromDraft ? ss(t, 2.28, 0.58) * (1 - ss(t, 2.86, 0.48)) : 0.0f;
    const float penPhase = writing ? ss(t, 5.14, 0.62) * (1 - ss(t, 6.2, 0.79)) : 0.0f;
    const float gait = static_cast<float>(t < 7.54 ? 14.1 * (t - 0.5) : 16.7 * (t - 8.1));

    // The walk: from where the sheep stood to a spot just inside the glass at the bottom middle, and back.
    const float2 spot = [&] {
        if (const std::optional<float3> g = camera.groundPoint({0.5f, 0.955f})) {
            return g->xz();
        }
        return float2{0, -3};
    }();
    // It walks back to where it stands now, which its own behaviour may have moved while it was away.
    const float2 home = sheep.bed ? origin : sheep.pos;
    const float2 walkedTo = mix(origin, spot, approach);
    const float2 at = mix(walkedTo, home, leaving);
    const float2 inward = unitOr(spot - origin, {0, 1});
    float2 facing{std::cos(heading), std::sin(heading)};
    facing = mix(facing, inward, ss(t, 0.3, 0.4));
    facing = mix(facing, float2{0, 1}, ss(t, 2.0, 0.5)); // towards the viewer, at the glass
    facing = mix(facing, unitOr(home - spot, -inward), ss(t, 7.7, 0.5));
    facing = unitOr(facing, {0, 1});

    // The visit's pose of the sheep's own figure, blended in from its own record over the first 0.4 s and back
    // out at the end, so that the sheep neither blinks out as the visit starts nor jumps when it ends.
    const frame::SheepInstance own = instance;
    frame::SheepInstance posed = instance;
    float posedDepth = depth;
    const float2 S = scene.size;
    if (const std::optional<Camera::Projection> p = camera.project(Terrain::point(at.x, at.y))) {
        const float young = sheep.skip.lamb ? 0.62f + 0.055f * sheep.seed : 1.0f;
        const float ppm = camera.widthFractionPerMetre(p->depth) * S.x * sheep.framingScale * young;
        const float blur = scale * camera.cocFraction(p->depth) * S.x;
        posed.place = {p->uv.x * S.x * scale, p->uv.y * S.y * scale, ppm * scale, blur};
        posed.depth = {camera.depthValue(p->depth - 0.45f), camera.depthValue(p->depth - 1.8f), 0, 0};
        posedDepth = p->depth;
    }
    const float grazing = 1 - ss(t, 0.3, 0.3) * (1 - ss(t, 9.3, 0.4));
    posed.pose = {facing.x, facing.y, own.pose.z * grazing, gait};
    posed.tint.w = std::max(own.tint.w, walking);
    posed.extra.z = 0;
    if (sheep.bed) {
        posed.lamp = {};
    }
    auto blend = [&](frame::float4 a, frame::float4 b) {
        return frame::float4{mix(a.x, b.x, shown), mix(a.y, b.y, shown), mix(a.z, b.z, shown), mix(a.w, b.w, shown)};
    };
    instance.place = blend(own.place, posed.place);
    instance.depth = blend(own.depth, posed.depth);
    instance.tint.w = mix(own.tint.w, posed.tint.w, shown);
    instance.extra.z = mix(own.extra.z, posed.extra.z, shown);
    instance.lamp = shown > 0.5f ? posed.lamp : own.lamp;
    const float2 turned = unitOr(mix(float2{own.pose.x, own.pose.y}, facing, shown), facing);
    instance.pose = {turned.x, turned.y, mix(own.pose.z, posed.pose.z, shown), shown > 0.5f ? gait : own.pose.w};
    depth = mix(depth, posedDepth, shown);
    // The close-up at the glass takes over from the sheep's own figure while it is there.
    instance.state.y *= 1 - presence;

    const bool drafting = scribe && !departing;
    const bool hasInk = drafting ? !scene.visits.draftInk().empty() : writing.has_value();
    const double inkUntil = writing ? 9.93 : 9.12;
    if (!(presence > 0 || (drafting && !scene.visits.draftInk().empty()) || (t > 5.6 && t < inkUntil))) {
        return std::nullopt;
    }

    const float2 pixels = S * scale;
    const GlassPlace glass = glassPlace(pixels);
    const float U = glass.unit;
    auto toPixels = [&](float2 g) { return glass.origin + g * U; };

    const float writingTime = static_cast<float>(e - penDown);
    float2 nose = drafting ? waitingNose : restingNose;
    float lift = 0;
    float lean = 0;
    if (writing && !drafting) {
        const GlassWriting::Sample now = writing->sample(writingTime, false);
        const GlassWriting::Sample ahead = writing->sample(writingTime + 0.062f, false);
        nose = mix(restingNose, now.tip, penPhase);
        lift = now.lift * penPhase;
        lean = clamp(2 * (ahead.tip.x - now.tip.x), -0.25f, 0.25f) * penPhase;
    }
    const float tf = static_cast<float>(t);
    nose += sway * (1 - penPhase) * float2{0.012f * std::sin(1.3f * tf), 0.006f * std::sin(0.9f * tf + 1)};

    float2 noseAt = toPixels(nose);
    // The head rises into view from below the glass as the sheep arrives, and sinks away as it leaves.
    noseAt.y += (1 - pressing) * 0.55f * pixels.y;
    const float R = 0.2f * U * (sheep.skip.lamb ? 0.8f : 1.0f);
    const float tilt = lean + sway * 0.05f * std::sin(0.7f * tf);
    const float2 up{std::sin(tilt), -std::cos(tilt)};
    const float2 head = noseAt + up * (0.62f * R);

    // What the eyes follow: the user's pen while they write, the nose's own track while it writes, else the viewer.
    float2 gaze{0, 0.15f};
    if (drafting || watching > 0) {
        const float2 c = scene.visits.writingCursor().value_or(float2{0.5f, 0.45f});
        const float2 target = toPixels(float2{circle::GlassDrawing::corner[0], circle::GlassDrawing::corner[1]} +
                                       float2{circle::GlassDrawing::span[0], circle::GlassDrawing::span[1]} * c);
        gaze = mix(gaze, (target - head) / (0.5f * U), watching);
    } else if (penPhase > 0) {
        gaze = mix(gaze, (toPixels(nose) - head) / (0.5f * U), penPhase);
    }
    gaze = {clamp(gaze.x, -1, 1), clamp(gaze.y, -1, 1)};

    const float blinkPhase = std::fmod(tf + 0.37f * sheep.seed, 3.7f);
    const float blink = blinkPhase < 0.16f ? std::sin(std::numbers::pi_v<float> * blinkPhase / 0.16f) : 0.0f;
    const float lick = writing ? ss(t, 6.25, 0.25) * (1 - ss(t, 6.8, 0.3)) : ss(t, 4.2, 0.25) * (1 - ss(t, 4.9, 0.3));
    const float inkShown = hasInk ? (drafting ? 1.0f : 1 - ss(t, inkUntil - 1.0, 0.95)) : 0.0f;
    const float fog = std::max(pressing, 0.85f * inkShown);

    float3 light{1, 1, 1};
    float dusk = 0;
    if (scene.theme.isNoel()) {
        light = {0.92f, 0.8f, 0.66f};
        dusk = 1;
    } else if (scene.theme.isDusk()) {
        light = {0.78f, 0.74f, 0.86f};
        dusk = 1;
    }
    float3 wool = sheep.wool;
    float scarf = 0;
    frame::float4 dye{};
    if (const std::optional<SheepLook>& look = scene.look) {
        wool = wool * look->woolTint();
        scarf = look->scarf ? 1.0f : 0.0f;
        dye = lanes(look->scarfDye());
    }

    frame::VisitUniforms v;
    v.head = lanes(head, R, tilt);
    v.body = {head.x + 0.1f * R * sway * std::sin(0.5f * tf), head.y + 2.3f * R, 1.7f * R, 1.3f * R};
    v.pose = {presence, pressing * (1 - lift), shown, walking};
    v.face = {std::max(0.35f * penPhase, blink), blink, sway * std::sin(1.1f * tf + sheep.seed),
              sheep.skip.lamb ? 1.0f : 0.0f};
    v.look = {gaze.x, gaze.y, std::max(watching, close), 0};
    v.tongue = {lick, static_cast<float>(std::fmod(9.0 * t, 2 * std::numbers::pi)), 0, 0};
    v.flex = {0.1f * close, static_cast<float>(std::fmod(1.6 * t, 2 * std::numbers::pi)), sway * std::sin(0.8f * tf),
              sway * std::sin(0.6f * tf + 2)};
    const bool beads =
        writing && !drafting && writing->droplets.size() == static_cast<std::size_t>(GlassWriting::dropletCount);
    v.glass = {2.5f * fog, fog, U, beads ? 1.0f : 0.0f};
    v.pen = {noseAt.x, noseAt.y, writing && !drafting ? writing->radius : 0.019f, inkShown};
    v.coat = lanes(wool * light, 0.35f);
    v.light = lanes(light, dusk);
    v.style = {glass.origin.x, glass.origin.y, scarf, sheep.skip.lamb ? 1.0f : 0.0f};
    v.step = {gait, walking, writingTime, reduced ? 1.0f : 0.0f};
    v.scarfDye = dye;

    const std::size_t before = ink.size();
    if (drafting) {
        for (const float4& segment : scene.visits.draftInk()) {
            ink.push_back(lanes(segment));
        }
    } else if (writing) {
        for (const float4& segment : writing->sample(writingTime).segments) {
            ink.push_back(lanes(segment));
        }
    }
    // Without ink the compositor binds its noise where the mask would be; nothing of it may show as writing.
    if (ink.size() == before) {
        v.pen.w = 0;
    }
    return v;
}

} // namespace fernlow::scene
