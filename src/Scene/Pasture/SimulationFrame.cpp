#include "Scene/Pasture/Simulation.h"

#include "Frame/FrameCapacity.h"
#include "SceneBase/Terrain.h"
#include "Scene/Clouds/FrameClouds.h"
#include "Scene/Live/FrameLanes.h"
#include "Scene/Pasture/FrameSheep.h"
#include "Scene/Live/SceneLight.h"

#include <algorithm>
#include <cmath>

namespace fernlow::scene {

namespace {

constexpr int spriteCapacity = frame::FrameCapacity::sprites;

double fract(double x) { return x - std::floor(x); }

// The uniforms: light, wind, clocks, the pointer's stir and the cloud shadows. The desktop files' grass presses are
// written after these.
frame::FrameUniforms uniformsOf(const Simulation& scene, float scale) {
    const Theme& theme = scene.theme;
    const Camera& camera = scene.camera;
    const PastureSnow* snow = scene.snowfall();
    const float sky = scene.size.y / 100;
    // Members of a shared room animate by the room's clock, so that they see the same wind.
    const double clock = scene.circle.flock ? scene.members().sharedTime() : scene.time;
    frame::FrameUniforms u = sceneLight(scene.size * scale, clock, theme);

    // Snow blows the other way, so that the falling crystals lean against the light.
    const float2 wind = snow ? normalize(float2{-0.94f, 0.34f}) : normalize(float2{0.94f, 0.34f});
    u.gust = {static_cast<float>(fract(0.0384 * clock * wind.x)), static_cast<float>(fract(0.0384 * clock * wind.y)),
              static_cast<float>(fract(0.12936 * clock * wind.x)),
              static_cast<float>(fract(0.12936 * clock * wind.y))};
    u.wind = {wind.x, wind.y, scene.windStrength() * (snow ? snow->wind().breeze : 1.0f), 2.4f};
    const PointerTrack& pointer = scene.pointer();
    u.cursor = {pointer.cursorGround().x, pointer.cursorGround().y, 1.15f, pointer.cursorStir()};
    if (snow) {
        u.opening = lanes(snow->wind().opening);
        u.air = lanes(snow->wind().airflow);
    }
    if (snow || theme.isDusk()) {
        u.sunRay = lanes(theme.sunDir, theme.lightMode());
        u.snowLens = {camera.tanHalfFovX, camera.tanHalfFovY, camera.forward.y / -camera.forward.z,
                      camera.position.y};
    }
    const float shadowShare = snow ? 0.31f + 0.69f * snow->wind().opening.x : 1.0f;
    u.shadowTint = lanes(theme.cloudShadowTint, theme.cloudShadowStrength * shadowShare);
    const float towards = theme.lightMode() > 0 ? -0.24f : (theme.usesOriginLens() ? 0.04f : 0.55f);
    const float3 sun = normalize(float3{dot(theme.sunDir, camera.right), dot(theme.sunDir, camera.up), towards});
    const float sunKind = theme.isFirstSnow() ? 2.0f : (theme.kind == Theme::Kind::pasture ? 1.0f : 0.0f);
    u.sunScreen = lanes(sun, sunKind);

    // In a shared room only the clouds near the view cast shadows; there the sky is a long loop.
    int shadows = 0;
    const float T = camera.tanHalfFovX;
    for (const Cloud& cloud : scene.sky().clouds()) {
        if (shadows == 8) {
            break;
        }
        if (scene.circle.flock && !(cloud.center.x > -48 * sky && cloud.center.x < scene.size.x + 48 * sky)) {
            continue;
        }
        const Cloud::Extent extent = cloud.extent();
        const float lane = cloud.lane;
        float area = 0;
        for (const CloudPuff& puff : cloud.puffs) {
            area += puff.radius * puff.radius;
        }
        const float x =
            lane * T * (2 * (cloud.center.x + 0.5f * (extent.right - extent.left) * sky) / scene.size.x - 1);
        const float z = 1 / std::max(0.95f * lane * T * (extent.left + extent.right) * sky / scene.size.x, 1.0f);
        const float w = cloud.puffs.empty() ? 0.0f : std::min(area / 90, 1.0f) * cloud.fade;
        u.cloudShadow[shadows] = {x, -lane, z, w};
        shadows += 1;
    }
    u.counts = {static_cast<float>(shadows), snow ? 0.0f : scene.sky().skyLimit(), 0, 0};
    return u;
}

// Appends records while the frame has room for them; the rest are dropped in order.
void appendCapped(std::vector<frame::SpriteInstance>& sprites, const std::vector<frame::SpriteInstance>& more) {
    const std::size_t room = static_cast<std::size_t>(spriteCapacity) - std::min(sprites.size(), std::size_t{spriteCapacity});
    sprites.insert(sprites.end(), more.begin(), more.begin() + static_cast<std::ptrdiff_t>(std::min(room, more.size())));
}

// The dog's pose list, and where it falls among the sheep drawn far to near.
void addDog(const Simulation& scene, frame::FrameData& data, float scale, float3 light) {
    const Collie& dog = *scene.dog;
    const Camera& camera = scene.camera;
    const std::optional<Camera::Projection> at = camera.project(Terrain::point(dog.position.x, dog.position.y));
    if (!at) {
        return;
    }
    const float pixelsPerMetre = camera.widthFractionPerMetre(at->depth) * scene.size.x * scale;
    const float blur = camera.cocFraction(at->depth) * scene.size.x * scale;
    const float2 feet = at->uv * scene.size * scale;
    const float front = camera.depthValue(at->depth - 0.45f);
    const float4 place{feet.x, feet.y, pixelsPerMetre, blur};
    const float4 depth{front, camera.depthValue(at->depth + 0.45f), 1, std::cos(dog.heading)};
    for (const float4& v : dog.pose(place, depth, light)) {
        data.dog.push_back(lanes(v));
    }
    data.dogIndex = static_cast<int>(std::count_if(data.sheep.begin(), data.sheep.end(),
                                                   [front](const frame::SheepInstance& s) { return s.depth.x > front; }));
}

} // namespace

// Builds the frame from nothing, reading the scene only: the uniforms, the sky, the sheep, the sprites in their
// layers and the draw order of the middle of the frame.
frame::FrameData Simulation::frame(float scale) const {
    frame::FrameData data;
    data.uniforms = uniformsOf(*this, scale);
    const Guests& shown = guests();
    std::optional<std::pair<float2, float>> contact;
    if (contactBreeze_) {
        contact = std::pair{contactBreeze_->center, static_cast<float>(time - contactBreeze_->start)};
    }
    shown.fill(data.uniforms, contact);
    if (theme.isFirstSnow()) {
        data.underBlades = 0.985f;
    }

    const SkyView sky = sky_.view(camera, theme, size, time, circle.flock != nullptr);
    addClouds(sky, data, scale);
    const FrameSheep flock = FrameSheep::build(*this, data, scale);

    std::vector<frame::SpriteInstance> dews;
    if (!nuzzleDemo_ && !flock.memberScreens.empty()) {
        dewSprites(scale, dews);
    }

    // The petals and the hearts and sleep marks lie in front of every sheep, lit like the sprites.
    const float3 light = 0.65f * theme.spriteWarm + 0.35f * theme.spriteCool;
    const std::vector<float3> tints{float3{0.92f, 0.92f, 0.86f} * light, float3{0.92f, 0.92f, 0.86f} * light,
                                    float3{0.95f, 0.78f, 0.20f} * light, float3{0.62f, 0.50f, 0.85f} * light};
    std::vector<frame::SpriteInstance> front = shown.sprites(scale, tints);
    for (frame::SpriteInstance stroke : flock.hearts) {
        stroke.color = {stroke.color.x * light.x, stroke.color.y * light.y, stroke.color.z * light.z, stroke.color.w};
        front.push_back(stroke);
    }

    if (dog) {
        addDog(*this, data, scale, light);
    }

    // The bedroom's garland, stars and field lamps, and the procession crossing its sky.
    if (eve) {
        eve->draw(data, size * scale, time - flightEpoch);
    }

    addPieceShadows(sky, data, scale);

    if (snowfall_) {
        std::optional<frame::SpriteInstance> room;
        if (eve) {
            room = eve->room.shell(size * scale);
        }
        // The snow gets only what the front sprites, the dews and the bedroom's two leave over.
        const int reserved = eve ? 2 : 0;
        const int used = static_cast<int>(front.size() + dews.size() + data.sprites.size()) + reserved;
        const int spare = std::max(spriteCapacity - used, 0);
        const int limit = static_cast<int>(data.sprites.size()) + spare;
        snowfall_->draw(data, scale, shown.marks, limit, room);
        if (!front.empty() || !dews.empty()) {
            const int n1 = static_cast<int>(data.sprites.size());
            appendCapped(data.sprites, front);
            appendCapped(data.sprites, dews);
            data.stack.push_back(frame::StackItem::sprites(n1, static_cast<int>(data.sprites.size())));
        }
        return data;
    }

    // Without snow, the pieces' shadows lie behind the sheep and the front sprites before them; with none of
    // either the compositor draws the sheep its own way.
    const int n0 = static_cast<int>(data.sprites.size());
    const bool before = !front.empty() || !dews.empty();
    if (n0 > 0) {
        data.stack.push_back(frame::StackItem::sprites(0, n0));
    }
    if (n0 > 0 || before) {
        data.stack.push_back(frame::StackItem::sheep(0, static_cast<int>(data.sheep.size())));
    }
    if (before) {
        appendCapped(data.sprites, front);
        appendCapped(data.sprites, dews);
        data.stack.push_back(frame::StackItem::sprites(n0, static_cast<int>(data.sprites.size())));
    }
    return data;
}

std::optional<Simulation::SheepSpot> Simulation::screenSpot(const Sheep& sheep) const {
    if (sheep.sheltered) {
        return std::nullopt;
    }
    if (sheep.bed) {
        return SheepSpot{sheep.bed->feet * size, sheep.bed->scale * size.y, sheep.bed->depth};
    }
    const std::optional<Camera::Projection> projection = camera.project(Terrain::point(sheep.pos.x, sheep.pos.y));
    if (!projection) {
        return std::nullopt;
    }
    const float young = sheep.skip.lamb ? 0.62f + 0.055f * sheep.seed : 1.0f;
    const float ppm = camera.widthFractionPerMetre(projection->depth) * size.x * sheep.framingScale * young;
    return SheepSpot{projection->uv * size, ppm, projection->depth};
}

} // namespace fernlow::scene
