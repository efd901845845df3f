/*
 * Builds a small staged pasture and can play a nuzzle in it. make() creates a simulation from a
 * fixed size, theme and seed, then fits the clouds to set places, poses up to three sheep and
 * moves others out of two areas. Positions are given as scene points, which ground() turns into
 * places on the ground through the camera.
 */
#include "App/Welcome/DemoMeadow.h"

#include "SceneBase/Theme.h"
#include "Scene/Pasture/Simulation.h"

namespace fernlow::app {

using scene::float2;
using scene::Sheep;
using scene::Simulation;

namespace {

struct CloudPlace {
    float2 center;
    float width;
};
constexpr CloudPlace cloudPlaces[] = {
    {{14, 89}, 166}, {{107, 54}, 56}, {{282, 105}, 160}, {{441, 91}, 62}, {{568, 79}, 147}};

// Moves a sheep onto the ground under a scene point; false (and nothing changed) when the ray misses.
bool place(const Simulation& scene, Sheep& sheep, float2 point) {
    const std::optional<float2> ground = DemoMeadow::ground(scene, point);
    if (!ground) return false;
    sheep.pos = *ground;
    return true;
}

} // namespace

// Divides by the scene's size because the camera is given fractions of the view; a point at half
// the width and height becomes (0.5, 0.5). The result holds the ground's x and z, not its height.
std::optional<float2> DemoMeadow::ground(const Simulation& scene, float2 point) {
    const std::optional<scene::float3> hit = scene.camera.groundPoint(float2{point.x / width, point.y / height});
    if (!hit) return std::nullopt;
    return float2{hit->x, hit->z};
}

std::unique_ptr<Simulation> DemoMeadow::make() {
    auto scene = std::make_unique<Simulation>(float2{width, height}, scene::Theme::golden(), seed);

    // Clouds and places are paired by index, and the loop stops at the shorter list.
    for (std::size_t i = 0; i < std::size(cloudPlaces) && i < scene->sky().clouds().size(); ++i) {
        scene::Cloud& cloud = scene->sky().clouds()[i];
        cloud.center = cloudPlaces[i].center;
        if (cloud.puffs.empty()) continue;
        const scene::Cloud::Extent extent = cloud.extent();
        const float reach = extent.left + extent.right;
        // Guards the division below; the cloud has already been moved to its centre and keeps its
        // own size.
        if (!(reach > 0)) continue;
        // One factor for all the lengths keeps the cloud's shape: if cloudUnit * reach is 83 and
        // the place is 166 wide, k is 2 and every puff doubles.
        const float k = cloudPlaces[i].width / (cloudUnit * reach);
        for (scene::CloudPuff& puff : cloud.puffs) {
            puff.offset = float2{puff.offset.x * k, puff.offset.y * k};
            puff.radius *= k;
            puff.rest *= k;
            puff.target *= k;
        }
    }

    std::vector<std::shared_ptr<Sheep>>& flock = scene->flock().sheep();
    if (!flock.empty()) {
        Sheep& first = *flock[0];
        if (place(*scene, first, {406, 324})) {
            first.heading = 1.83f;
            first.mode = Sheep::Mode::alert;
            first.timer = 9;
            first.graze = 0;
            first.look = 0.32038867f;
        }
        // Applies even when the ray missed and the sheep was not moved.
        first.framingScale = 1.7f;
    }
    if (flock.size() >= 3) {
        Sheep& third = *flock[2];
        if (place(*scene, third, {102, 275})) {
            third.heading = 0.57f;
            third.timer = 9;
        }
    }
    if (flock.size() >= 2) {
        Sheep& second = *flock[1];
        if (place(*scene, second, {151, 287})) {
            second.heading = 1.1f;
            second.mode = Sheep::Mode::alert;
            second.timer = 9;
            second.graze = 0;
            second.look = -0.5669951f;
        }
    }
    // The rest keep out of the spot where the first sheep stands and of the way down from the middle cloud.
    for (std::size_t i = 3; i < flock.size(); ++i) {
        Sheep& sheep = *flock[i];
        const std::optional<Simulation::SheepSpot> spot = scene->screenSpot(sheep);
        if (!spot) continue;
        const float x = spot->feet.x, y = spot->feet.y;
        std::optional<float2> to;
        // Feet at (400, 300) go to (316, 307), and at (420, 300) to (487, 307); the split at 406
        // is the first sheep's own x. Both targets lie outside the area.
        if (x > 340 && x < 460 && y > 245) {
            to = float2{x < 406 ? 316.0f : 487.0f, y + 7};
        } else if (x > 235 && x < 300 && y > 212) {
            // Feet at (280, 230) go to (303, 207), just past the right edge at 300.
            to = float2{x < 268 ? 210.0f : 303.0f, y - 23};
        }
        if (to && place(*scene, sheep, *to)) sheep.timer = 9;
    }
    return scene;
}

// Does nothing unless the demo is on and both sheep are found. The current gesture is cancelled
// only after those checks, so a refused call leaves the scene as it was.
void DemoMeadow::rehearseNuzzle(Simulation& scene, bool reply) {
    if (!scene.nuzzleDemo() || !scene.circle.me) return;
    const std::shared_ptr<Sheep> mine = scene.player(*scene.circle.me);
    const std::shared_ptr<Sheep> may = scene.player("studio-may");
    if (!mine || !may) return;
    scene.cancelGesture();
    if (reply) {
        scene.rendezvous(*mine, *may, false, false);
    } else {
        scene.playTouch(*scene.circle.me, "studio-may", false);
    }
}

} // namespace fernlow::app
