/*
 * Follows cloud pieces, clouds and vapours through Simulation::step. A piece starts attached under
 * the pointer, is carried once pulled beyond its reach, and after the release either falls and
 * lands as a sheep or returns to its cloud. pressCloud and release stand in for the pointer
 * handling, and the landing tests skip ahead by placing a piece at 0.999 of its fall. The cloud
 * tests check drift, renewal and the shared loop. Scenes start from fixed seeds, and several
 * expectations depend on the order of draws and on the order of work within one step.
 */
#include "Scene/Pasture/Simulation.h"

#include "Records/FlockRoom.h"
#include "SceneBase/Terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace fernlow::scene {
namespace {

constexpr float2 wide{1920, 1080};
constexpr float sky = 10.8f; // a hundredth of the view height, points
// Thirty of these steps make one second, so the loops of at most 30 steps below give a pulled
// piece one second to tear off.
constexpr float dt = 1.0f / 30;

// What the pointer handling does on a press on a cloud's core puff: a piece held by the pointer.
std::shared_ptr<Blob> pressCloud(Simulation& scene, std::size_t index) {
    const Cloud& cloud = scene.sky().clouds()[index];
    const CloudPuff& core = cloud.puffs[0];
    const float2 at = cloud.center + core.offset * sky;
    // The piece has 0.6 of the core's radius, within 2.7 to 4 sky units: a core of 6 gives 3.6,
    // and a core of 7 would give 4.2 and is held at 4. The anchor is kept in sky units from the
    // cloud's centre, so it stays right while the cloud drifts.
    auto piece = std::make_shared<Blob>(at, std::clamp(core.radius * 0.6f, 2.7f, 4.0f), cloud.id,
                                        (at - cloud.center) / sky, 0, 0.5f);
    scene.sky().blobs().push_back(piece);
    scene.sky().setDragging(piece);
    scene.pointer().setCursor(at);
    return piece;
}

// What it does on the release: a torn piece let go well below its cloud falls to where it may land; any other goes
// home.
void release(Simulation& scene, float2 at) {
    scene.pointer().setCursor(at);
    std::shared_ptr<Blob> piece = scene.sky().dragging();
    Cloud* cloud = nullptr;
    for (Cloud& c : scene.sky().clouds()) {
        if (c.id == piece->cloud) cloud = &c;
    }
    ASSERT_NE(cloud, nullptr);
    // A piece still attached gets one more check at the release point, so a pull made since the
    // last step still counts.
    if (piece->phase.is<Blob::Phase::Attached>()) {
        scene.detachIfPulled(*piece, *cloud, at);
    }
    const std::optional<float3> ground = scene.landingPoint(at);
    // All three conditions are needed for a fall: torn off, more than 6 sky units (64.8 points)
    // below the anchor, and a place to land. The height is measured from the anchor, not from
    // where the pointer went down.
    if (piece->detached && at.y - (cloud->center.y + sky * piece->anchor.y) > 6 * sky && ground) {
        piece->phase = Blob::Phase::falling(*ground, piece->pos, piece->scale, 0);
        piece->vel = {0, 0};
    } else {
        piece->phase = Blob::Phase::returning(piece->cloud);
    }
    // The hold ends whichever way the piece goes; the phase set above now decides where it moves.
    scene.sky().setDragging(nullptr);
}

// Steps until no piece is left, at most the given seconds; answers the seconds taken.
double stepUntilPiecesAreGone(Simulation& scene, double most = 5) {
    // Counts in scene time. The limit keeps a piece that never finishes from hanging the test, so
    // callers check for themselves that the result is what they expect.
    const double start = scene.time;
    while (!scene.sky().blobs().empty() && scene.time - start < most) scene.step(dt);
    return scene.time - start;
}

TEST(SimulationCloudPiece, PulledDownItTearsOffFallsAndBecomesASheep) {
    Simulation scene(wide, Theme::golden(), 7);
    const std::size_t flock = scene.flock().sheep().size();
    std::shared_ptr<Blob> piece = pressCloud(scene, 3);
    // Read before the pull, because tearing off gives this puff a new target and its radius then
    // moves towards it.
    const float sourceRadius = scene.sky().clouds()[3].puffs[0].radius;
    const std::size_t puffs = scene.sky().clouds()[3].puffs.size();
    scene.step(dt);
    EXPECT_TRUE(piece->phase.is<Blob::Phase::Attached>());
    EXPECT_TRUE(scene.isDragging());

    const float2 down{1150, 820};
    scene.pointer().setCursor(down);
    for (int i = 0; i < 30 && !piece->detached; ++i) scene.step(dt);
    ASSERT_TRUE(piece->detached);
    EXPECT_TRUE(piece->phase.is<Blob::Phase::Carried>());
    const CloudPuff& source = scene.sky().clouds()[3].puffs[0];
    // The puff gives up 0.8 of the piece's area but keeps a radius of at least 1.6. A core of 6
    // and a piece of 3.6 leave sqrt(36 - 0.8 × 12.96) = 5.06. Only the target is set at once, and
    // the number of puffs stays the same.
    EXPECT_FLOAT_EQ(source.target,
                    std::max(std::sqrt(sourceRadius * sourceRadius - 0.8f * piece->radius * piece->radius), 1.6f));
    EXPECT_EQ(scene.sky().clouds()[3].puffs.size(), puffs);

    // Carried, it follows the pointer, held a quarter of its radius above it, and grows low over the meadow.
    for (int i = 0; i < 40; ++i) scene.step(dt);
    EXPECT_NEAR(piece->pos.x, down.x, 1);
    EXPECT_NEAR(piece->pos.y, down.y - 0.25f * piece->radius * sky, 1);
    EXPECT_GT(piece->scale, 0.9f);
    EXPECT_LT(piece->neck, 0.01f);

    const int idBefore = scene.flock().nextID();
    release(scene, down);
    const std::optional<float3> ground = scene.landingPoint(down);
    ASSERT_TRUE(ground);
    ASSERT_TRUE(piece->phase.is<Blob::Phase::Falling>());
    const float from = piece->pos.y;
    const double releasedAt = scene.time;

    double landedAt = -1;
    float spawnAtLanding = -1;
    while (!scene.sky().blobs().empty() && scene.time < 20) {
        scene.step(dt);
        // The loop runs on until the piece has dissolved, and the sheep keeps growing meanwhile.
        // Its size and the landing time must therefore be taken in the very step it appears.
        if (landedAt < 0 && scene.flock().sheep().size() > flock) {
            landedAt = scene.time;
            spawnAtLanding = scene.flock().sheep().back()->spawn;
        }
    }
    ASSERT_EQ(scene.flock().sheep().size(), flock + 1);
    const Sheep& born = *scene.flock().sheep().back();
    EXPECT_EQ(born.id, idBefore + 1);
    EXPECT_EQ(born.pos, (float2{ground->x, ground->z}));
    EXPECT_EQ(born.born, landedAt);
    // Born at 0, it grows once in the sheep pass of the step it landed in.
    EXPECT_EQ(spawnAtLanding, dt / 0.55f);
    EXPECT_EQ(born.graze, 0);
    EXPECT_EQ(born.mode, Sheep::Mode::alert);
    EXPECT_FALSE(born.skip.lamb);
    // The heading is drawn at least 0.1 away from both 0 and pi, since 3.0416 = 3.1416 - 0.1.
    EXPECT_GE(born.heading, 0.1f);
    EXPECT_LE(born.heading, 3.0416f);
    // Half a metre above the ground point on screen lies a little below where the piece was let go; the fall takes
    // 0.36 s plus 0.92 s for the square root of its height in screens.
    const std::optional<Camera::Projection> seen = scene.camera.project(*ground);
    ASSERT_TRUE(seen);
    const float ppm = scene.camera.widthFractionPerMetre(seen->depth) * wide.x;
    // A release below the end of the fall counts as height 0, which leaves the fixed 0.36 s and
    // keeps the square root defined.
    const float height = std::max((seen->uv.y * wide.y - 0.5f * ppm - from) / wide.y, 0.0f);
    // A landing shows only at the end of a step, so it may be seen up to one step late.
    EXPECT_NEAR(landedAt - releasedAt, 0.36 + 0.92 * std::sqrt(height), dt + 1e-6);
    EXPECT_FALSE(scene.sky().dragging());
}

TEST(SimulationCloudPiece, FallTakesLongerFromHigherUpAndArcs) {
    Simulation scene(wide, Theme::golden(), 7);
    const std::optional<float3> ground = scene.landingPoint({960, 860});
    ASSERT_TRUE(ground);
    const std::optional<Camera::Projection> seen = scene.camera.project(*ground);
    const float ppm = scene.camera.widthFractionPerMetre(seen->depth) * wide.x;
    // The fall ends half a metre above the ground point, so a start a quarter of the view above
    // this spot has a height of exactly 0.25.
    const float2 spot{seen->uv.x * wide.x, seen->uv.y * wide.y - 0.5f * ppm};
    const float2 from{spot.x, spot.y - 0.25f * wide.y}; // a quarter of the screen above
    auto piece = std::make_shared<Blob>(from, 3, scene.sky().clouds()[0].id, float2{0, 0}, 0, 0.3f);
    piece->detached = true;
    piece->phase = Blob::Phase::falling(*ground, from, 1, 0);
    scene.sky().blobs().push_back(piece);

    const double expected = 0.36 + 0.92 * std::sqrt(0.25);
    float highest = from.y;
    double elapsed = 0;
    while (piece->phase.is<Blob::Phase::Falling>()) {
        scene.step(0.01f);
        // At 0.01 s a step, the expected 0.36 + 0.92 × 0.5 = 0.82 s takes about 82 steps. The
        // tolerance below is one step and a little for rounding.
        elapsed += 0.01f;
        highest = std::min(highest, piece->pos.y);
    }
    EXPECT_NEAR(elapsed, expected, 0.011);
    // It first rises, on an arc (4.5 × 0.25 + 3) sky units above its accelerating path at the middle.
    EXPECT_LT(highest, from.y - sky);
    EXPECT_TRUE(piece->phase.is<Blob::Phase::Dissolving>());
}

TEST(SimulationCloudPiece, LetGoBeforeItToreOffItDriftsBack) {
    Simulation scene(wide, Theme::golden(), 7);
    const std::size_t flock = scene.flock().sheep().size();
    const std::vector<CloudPuff> puffsBefore = scene.sky().clouds()[3].puffs;
    std::shared_ptr<Blob> piece = pressCloud(scene, 3);
    // Four sky units are well short of tearing: even the smallest piece, of radius 2.7, has a
    // reach of 2.4 × 2.7 + 3.5 = 9.98.
    const float2 nudged = piece->pos + float2{0, 4 * sky};
    scene.pointer().setCursor(nudged);
    for (int i = 0; i < 5; ++i) scene.step(dt);
    EXPECT_TRUE(piece->phase.is<Blob::Phase::Attached>());
    EXPECT_LT(piece->scale, 1);
    release(scene, nudged);
    EXPECT_TRUE(piece->phase.is<Blob::Phase::Returning>());
    stepUntilPiecesAreGone(scene);
    EXPECT_TRUE(scene.sky().blobs().empty());
    EXPECT_EQ(scene.flock().sheep().size(), flock);
    // It never tore off, so it only disappears into the cloud: no new puff, no shrunk one.
    ASSERT_EQ(scene.sky().clouds()[3].puffs.size(), puffsBefore.size());
    for (std::size_t i = 0; i < puffsBefore.size(); ++i) {
        EXPECT_EQ(scene.sky().clouds()[3].puffs[i].rest, puffsBefore[i].rest);
        EXPECT_EQ(scene.sky().clouds()[3].puffs[i].target, puffsBefore[i].target);
    }
}

TEST(SimulationCloudPiece, TornOffAndLetGoHighItMergesBackIntoItsCloud) {
    Simulation scene(wide, Theme::golden(), 7);
    std::shared_ptr<Blob> piece = pressCloud(scene, 3);
    const std::size_t puffs = scene.sky().clouds()[3].puffs.size();
    ASSERT_LE(puffs, 10u);
    // Thirty sky units are beyond any reach pressCloud can give, at most 2.4 × 4 + 3.5 = 13.1. The
    // pull is level, so the piece tears off without ending up below its cloud.
    const float2 aside = piece->pos + float2{30 * sky, 0};
    scene.pointer().setCursor(aside);
    for (int i = 0; i < 30 && !piece->detached; ++i) scene.step(dt);
    ASSERT_TRUE(piece->detached);
    release(scene, aside); // not 6 sky units below the cloud: it goes home
    EXPECT_TRUE(piece->phase.is<Blob::Phase::Returning>());
    stepUntilPiecesAreGone(scene);
    ASSERT_EQ(scene.sky().clouds()[3].puffs.size(), puffs + 1);
    const CloudPuff& added = scene.sky().clouds()[3].puffs.back();
    // The cloud gets the piece back as a puff of the same radius, placed at least 0.55 of that
    // radius above its centre; negative offsets point up. A piece of 3.6 ends 1.98 sky units up or
    // higher.
    EXPECT_EQ(added.rest, piece->radius);
    EXPECT_LE(added.offset.y, -0.55f * piece->radius);
}

TEST(SimulationCloudPiece, TearsOffOnlyBeyondItsReach) {
    Simulation scene(wide, Theme::golden(), 7);
    Cloud& cloud = scene.sky().clouds()[2];
    cloud.center = {1000, 200};
    cloud.puffs[1].radius = 2; // too small to give up a piece's area: it keeps 1.6
    Blob piece({1000, 200}, 4, cloud.id, {0, 0}, 1, 0.2f);
    // This is 13.1 sky units, or 141.48 points. The anchor is {0, 0}, so the reach is measured
    // from the cloud's centre, and the two pulls lie 0.01 points either side of it.
    const float reach = (2.4f * 4 + 3.5f) * sky;
    std::vector<float> vel;
    for (const CloudPuff& p : cloud.puffs) vel.push_back(p.vel);

    scene.detachIfPulled(piece, cloud, {1000 + reach - 0.01f, 200});
    EXPECT_TRUE(piece.phase.is<Blob::Phase::Attached>());
    EXPECT_FALSE(piece.detached);

    scene.detachIfPulled(piece, cloud, {1000 + reach + 0.01f, 200});
    EXPECT_TRUE(piece.phase.is<Blob::Phase::Carried>());
    EXPECT_TRUE(piece.detached);
    EXPECT_EQ(piece.scale, 1);
    EXPECT_EQ(cloud.puffs[1].target, 1.6f);
    // No step runs in this test, so a changed speed can only come from the tear. It shakes the
    // whole cloud, not just the puff that lost the piece, by at most 5 for a puff.
    for (std::size_t i = 0; i < cloud.puffs.size(); ++i) {
        EXPECT_NE(cloud.puffs[i].vel, vel[i]) << i;
        EXPECT_LE(std::fabs(cloud.puffs[i].vel - vel[i]), 5);
    }
}

TEST(SimulationCloudPiece, InASharedRoomTearingTellsTheRoomInstead) {
    Simulation scene(wide, Theme::golden(), 7);
    auto room = std::make_shared<circle::FlockRoom>("room", nullptr, 1);
    scene.circle.flock = room;
    Cloud& cloud = scene.sky().clouds()[2];
    const std::vector<CloudPuff> before = cloud.puffs;
    Blob piece(cloud.center, 3, cloud.id, {0, 0}, 2, 0.2f);
    scene.detachIfPulled(piece, cloud, cloud.center + float2{0, 60 * sky});
    EXPECT_TRUE(piece.detached);
    // In a room the tear leaves the local puffs untouched and is reported as a pulse instead.
    EXPECT_EQ(cloud.puffs, before);
    ASSERT_EQ(room->pulses().size(), 1u);
    EXPECT_EQ(room->pulses().back().pulse.kind, circle::FlockRoom::Pulse::Kind::pluck);
    // The cloud at index 2 is reported under key 2, and the detail carries the puff index 2 the
    // piece was made with.
    EXPECT_EQ(room->pulses().back().pulse.key, 2u);
    EXPECT_EQ(room->pulses().back().pulse.detail, 2);
}

TEST(SimulationCloudPiece, LandingInASharedRoomAddsToTheRoom) {
    Simulation scene(wide, Theme::golden(), 7);
    auto room = std::make_shared<circle::FlockRoom>("room", nullptr, 1);
    scene.circle.flock = room;
    // The first step in the room lays its flock and sky out.
    scene.step(dt);
    // Counted after the first step, since laying out the room's flock may change how many sheep
    // there are.
    const std::size_t flock = scene.flock().sheep().size();
    const std::optional<float3> ground = scene.landingPoint({960, 860});
    ASSERT_TRUE(ground);
    for (const bool mirrored : {true, false}) {
        auto piece = std::make_shared<Blob>(float2{960, 700}, 3, scene.sky().clouds()[0].id, float2{0, 0}, 0, 0.3f);
        piece->mirrored = mirrored;
        // At 0.999 of the fall a single step is enough to land. The mirrored piece goes first: it
        // dissolves like the other but must add no sheep.
        piece->phase = Blob::Phase::falling(*ground, {960, 700}, 1, 0.999f);
        scene.sky().blobs().push_back(piece);
        scene.step(dt);
        EXPECT_TRUE(piece->phase.is<Blob::Phase::Dissolving>());
    }
    // Only the piece cast here placed a sheep: it went to the room, and this meadow shows it as the room's sheep.
    ASSERT_EQ(room->state().changes.size(), 1u);
    const std::uint64_t key = room->state().changes.begin()->first;
    ASSERT_EQ(scene.flock().sheep().size(), flock + 1);
    ASSERT_TRUE(scene.flock().sheep().back()->route);
    // The sheep shown here carries the key of the room's change, which ties the two together.
    EXPECT_EQ(scene.flock().sheep().back()->route->id, key);
}

TEST(SimulationLanding, TheMeadowKeepsAtMostMaxSheep) {
    Simulation scene(wide, Theme::golden(), 7);
    // The meadow is full from the start, so one landing has to push a sheep out.
    scene.flock().setMaxSheep(static_cast<int>(scene.flock().sheep().size()));
    // All of the first flock were born at the same time; the first of them that is free to go leaves.
    scene.flock().setCompanion(scene.flock().sheep()[0]);
    scene.flock().setHeldSheep(scene.flock().sheep()[1]);
    scene.menu().open(scene.flock().sheep()[2]);
    scene.flock().sheep()[3]->member = "iris";
    const std::optional<float3> ground = scene.landingPoint({960, 860});
    ASSERT_TRUE(ground);
    auto piece = std::make_shared<Blob>(float2{960, 700}, 3, scene.sky().clouds()[0].id, float2{0, 0}, 0, 0.3f);
    piece->phase = Blob::Phase::falling(*ground, {960, 700}, 1, 0.999f);
    scene.sky().blobs().push_back(piece);
    scene.step(dt);
    // The leaving sheep is only marked as popping and still stands in the list, so the count is
    // one over the limit for now.
    ASSERT_EQ(scene.flock().sheep().size(), static_cast<std::size_t>(scene.flock().maxSheep()) + 1);
    for (std::size_t i = 0; i < scene.flock().sheep().size(); ++i) {
        EXPECT_EQ(scene.flock().sheep()[i]->popping, i == 4) << i;
    }
    // Landed with squash 0.62 and squash speed 2.5, its spring has run once in the sheep pass of the same step.
    const float squashVel = 2.5f + dt * ((1 - 0.62f) * 150 - 11 * 2.5f);
    EXPECT_EQ(scene.flock().sheep().back()->squashVel, squashVel);
    EXPECT_EQ(scene.flock().sheep().back()->squash, 0.62f + dt * squashVel);

    // Grazing sheep near the landing look up at it.
    for (const auto& s : scene.flock().sheep()) {
        if (s != scene.flock().sheep().back() && distance(s->pos, {ground->x, ground->z}) < 7) {
            EXPECT_NE(s->mode, Sheep::Mode::grazing);
        }
    }
}

TEST(SimulationLanding, InTheBedroomTheNewSheepTakesABed) {
    Simulation scene(wide, Theme::noel(), 7);
    ASSERT_TRUE(scene.eve);
    // Asked before the landing, because the new sheep changes who lies where. The sheep found in
    // that slot is the one that has to get up; if the slot is free, sleeper stays null and the
    // last check is skipped.
    const ChristmasEve::Bed bed = scene.eve->berth(scene.flock().sheep());
    std::shared_ptr<Sheep> sleeper;
    for (const auto& s : scene.flock().sheep()) {
        if (s->bed && s->bed->slot == bed.slot) sleeper = s;
    }
    const std::optional<float3> ground = scene.landingPoint({960, 860});
    ASSERT_TRUE(ground);
    auto piece = std::make_shared<Blob>(float2{960, 700}, 3, scene.sky().clouds()[0].id, float2{0, 0}, 0, 0.3f);
    piece->phase = Blob::Phase::falling(*ground, {960, 700}, 1, 0.999f);
    scene.sky().blobs().push_back(piece);
    scene.step(dt);
    ASSERT_TRUE(scene.flock().sheep().back()->bed);
    EXPECT_EQ(scene.flock().sheep().back()->bed->slot, bed.slot);
    if (sleeper) {
        EXPECT_FALSE(sleeper->bed);
        EXPECT_TRUE(sleeper->sheltered);
    }
}

TEST(SimulationLanding, InSnowItThrowsASprayAndLeavesADent) {
    Simulation scene(wide, Theme::firstSnow(), 7);
    const std::optional<float3> ground = scene.landingPoint({960, 860});
    ASSERT_TRUE(ground);
    auto piece = std::make_shared<Blob>(float2{960, 700}, 3, scene.sky().clouds()[0].id, float2{0, 0}, 0, 0.3f);
    piece->phase = Blob::Phase::falling(*ground, {960, 700}, 1, 0.999f);
    scene.sky().blobs().push_back(piece);
    scene.step(dt);
    EXPECT_EQ(scene.snowfall()->sprays().size(), 26u);
    ASSERT_EQ(scene.snowfall()->prints().size(), 1u);
    EXPECT_EQ(scene.snowfall()->prints()[0].life, 4);
    // The dent is sized by the distance of the snow surface at this place: 0.62 m across, turned
    // into points at that depth.
    const std::optional<Camera::Projection> seen = scene.camera.project(Terrain::point(ground->x, ground->z));
    ASSERT_TRUE(seen);
    EXPECT_FLOAT_EQ(scene.snowfall()->prints()[0].width,
                    0.62f * scene.camera.widthFractionPerMetre(seen->depth) * wide.x);
}

TEST(SimulationLandingPoint, ClampsToTheViewAndSearchesTheMeadow) {
    const Simulation scene(wide, Theme::golden(), 7);
    EXPECT_FALSE(scene.landingPoint({-1, 500}));
    // One point past the bottom edge of 1080 is already outside and gives no landing point,
    // whereas the edge itself is clamped.
    EXPECT_FALSE(scene.landingPoint({960, 1081}));
    // The top 4 % of the view, the bottom 11 % and 6 % at the sides count as the clamped point.
    EXPECT_EQ(scene.landingPoint({960, 0}), scene.landingPoint({960, 0.04f * wide.y}));
    EXPECT_EQ(scene.landingPoint({960, 1080}), scene.landingPoint({960, 0.89f * wide.y}));
    EXPECT_EQ(scene.landingPoint({0, 800}), scene.landingPoint({0.06f * wide.x, 800}));
    // Over the sky the first good row of the column is taken.
    const std::optional<float3> fromSky = scene.landingPoint({960, 50});
    ASSERT_TRUE(fromSky);
    // The column is kept and only the row moves: x stays at half the width while the row becomes
    // 0.72 of the height. The point found lies 8 to 66 m along the view direction.
    EXPECT_EQ(fromSky, scene.camera.groundPoint({0.5f, 0.72f}));
    const float depth = dot(scene.camera.forward, *fromSky - scene.camera.position);
    EXPECT_GE(depth, 8);
    EXPECT_LE(depth, 66);
}

struct RenewGolden {
    float firstRadius, cx, cy, speed, lane, seed;
};

// A cloud that left on the left comes back off the right edge. Worked out with the independent reference from the
// generator state 12345: the renewal's scale, then every draw of a new cloud, then the offset in [2, 14).
TEST(SimulationClouds, RenewedCloudKeepsItsIdAndDrawsInOrder) {
    Simulation scene(wide, Theme::golden(), 7);
    Cloud& cloud = scene.sky().clouds()[0];
    cloud.center.x = -2000;
    cloud.glow = 0.5f;
    cloud.fade = 0.25f;
    // Set right before the step, so the draws counted below are those of this step alone.
    scene.rng = SplitMix64(12345);
    const int id = cloud.id;
    const int nextID = scene.flock().nextID();
    scene.step(0.05f);
    EXPECT_EQ(cloud.id, id);
    // The renewal makes a whole new cloud, which takes an id from the counter, but the cloud in
    // the sky keeps its old one. Pieces find their cloud by that id.
    EXPECT_EQ(scene.flock().nextID(), nextID + 1);
    ASSERT_EQ(cloud.puffs.size(), 7u);
    EXPECT_FLOAT_EQ(cloud.puffs[0].radius, 6.52036095f);
    EXPECT_FLOAT_EQ(cloud.puffs.back().offset.x, -4.82173014f);
    EXPECT_FLOAT_EQ(cloud.puffs.back().radius, 3.47499323f);
    EXPECT_FLOAT_EQ(cloud.center.x, 2183.90234f);
    EXPECT_FLOAT_EQ(cloud.center.y, 246.835785f);
    EXPECT_FLOAT_EQ(cloud.speed, -0.320964247f);
    EXPECT_FLOAT_EQ(cloud.lane, 45.09832f);
    EXPECT_FLOAT_EQ(cloud.seed, 0.198385358f);
    EXPECT_GT(cloud.glow, 0.25f); // kept, then eased as every step does
    SplitMix64 expected(12345);
    // The renewal takes exactly 35 draws. One draw more or less shifts whatever the scene draws
    // afterwards, even if this cloud still looks right.
    for (int i = 0; i < 35; ++i) expected.next();
    EXPECT_EQ(scene.rng.state, expected.state);
}

TEST(SimulationClouds, ACloudWithAPieceOutWaitsToBeRenewed) {
    Simulation scene(wide, Theme::golden(), 7);
    Cloud& cloud = scene.sky().clouds()[0];
    cloud.center.x = -2000;
    auto piece = std::make_shared<Blob>(float2{100, 100}, 3, cloud.id, float2{0, 0}, 0, 0.3f);
    // A dissolving piece still names its cloud, and that alone holds the renewal back. The first
    // step ends the piece, the second moves the cloud past the right edge.
    piece->phase = Blob::Phase::dissolving(0.9f);
    scene.sky().blobs().push_back(piece);
    scene.step(0.05f); // the piece dissolves at the end of this step
    EXPECT_LT(cloud.center.x, -1999);
    EXPECT_TRUE(scene.sky().blobs().empty());
    scene.step(0.05f);
    EXPECT_GT(cloud.center.x, wide.x);
}

TEST(SimulationClouds, DriftSpringsGlowAndFade) {
    Simulation scene(wide, Theme::golden(), 7);
    Cloud& cloud = scene.sky().clouds()[1];
    const float x = cloud.center.x;
    cloud.fade = 0.5f;
    cloud.blown = 2;
    cloud.puffs[0].target = cloud.puffs[0].rest - 1;
    scene.pointer().setHovered(HitTarget::cloud(cloud.id));
    scene.step(0.05f);
    // The drift uses the full 2 of the gust; its decay to 2 × exp(-0.065) = 1.87 takes effect from
    // the next step.
    EXPECT_FLOAT_EQ(cloud.center.x, x + 0.05f * (cloud.speed + 2) * sky);
    EXPECT_FLOAT_EQ(cloud.blown, 2 * std::exp(-1.3f * 0.05f));
    EXPECT_FLOAT_EQ(cloud.fade, 0.53f);
    EXPECT_FLOAT_EQ(cloud.glow, 0.4f);
    // The target creeps back towards the rest radius by 0.045 a second, 0.00225 in this step. The
    // puff itself is still larger than its target, so its spring pulls it inwards.
    EXPECT_FLOAT_EQ(cloud.puffs[0].target, cloud.puffs[0].rest - 1 + 0.045f * 0.05f);
    EXPECT_LT(cloud.puffs[0].vel, 0);
    // The glow belongs to the hovered cloud alone.
    EXPECT_EQ(scene.sky().clouds()[0].glow, 0);
}

TEST(SimulationClouds, SharedSkyLoopsWithTheSharedClock) {
    Simulation scene(wide, Theme::golden(), 7);
    scene.circle.flock = std::make_shared<circle::FlockRoom>("room", nullptr, 1);
    scene.sky().skyOffsets().assign(scene.sky().clouds().size(), 0);
    for (std::size_t i = 0; i < scene.sky().skyOffsets().size(); ++i) scene.sky().skyOffsets()[i] = 32.5f * static_cast<float>(i);
    scene.members().setSharedTime(1000);
    scene.updateClouds(0.05f, true);
    // The sky moves 0.29 units a second on a loop of 520, so 1000 s give 290. The cloud with
    // offset 0 is at 230 - 260 = -30 units from the middle, x = 636; the next, at 32.5, is at 2.5
    // units, x = 987. Adding 520 first keeps the fmod argument from going negative.
    const float loop = static_cast<float>(std::fmod(0.29 * 1000, 520.0));
    for (std::size_t i = 0; i < scene.sky().clouds().size(); ++i) {
        const float expected =
            wide.x * 0.5f + (std::fmod(scene.sky().skyOffsets()[i] + 520 - loop, 520.0f) - 260) * sky;
        EXPECT_FLOAT_EQ(scene.sky().clouds()[i].center.x, expected) << i;
    }
}

TEST(SimulationClouds, RestyleSpreadsTheSkyEvenly) {
    Simulation scene(wide, Theme::golden(), 7);
    scene.restyleClouds(5);
    ASSERT_EQ(scene.sky().clouds().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        // Each cloud stays in the middle two fifths of its own fifth of the view. The first lies
        // between 115.2 and 268.8, so neighbours can't swap places or share a centre.
        EXPECT_GE(scene.sky().clouds()[i].center.x, (static_cast<float>(i) + 0.3f) / 5 * wide.x);
        EXPECT_LE(scene.sky().clouds()[i].center.x, (static_cast<float>(i) + 0.7f) / 5 * wide.x);
    }
    scene.restyleClouds(0);
    EXPECT_TRUE(scene.sky().clouds().empty());

    scene.setLocalLook(SheepLook());
    scene.dropSheep();
    EXPECT_TRUE(scene.flock().sheep().empty());
    // The companion has to go with the flock, or it would name a sheep that is no longer in it.
    EXPECT_FALSE(scene.flock().companion());
}

TEST(SimulationClouds, MakingACloudIsRepeatableAndTakesOneId) {
    Simulation a(wide, Theme::golden(), 7);
    Simulation b(wide, Theme::golden(), 7);
    const int id = a.flock().nextID();
    const Cloud ca = a.makeCloud(300, 1);
    // Made in a second scene with the same seed, because the first cloud has already moved its own
    // scene's generator on.
    const Cloud cb = b.makeCloud(300, 1);
    EXPECT_EQ(a.flock().nextID(), id + 1);
    EXPECT_EQ(ca.id, id + 1);
    EXPECT_EQ(ca.puffs, cb.puffs);
    EXPECT_EQ(ca.center, cb.center);
    EXPECT_EQ(ca.speed, cb.speed);
    EXPECT_GE(ca.puffs.size(), 6u);
    EXPECT_LE(ca.puffs.size(), 9u);
}

TEST(SimulationClouds, CompactSkySpreadsWiderAndSitsLower) {
    Simulation compact(wide, Theme::golden(), 7);
    Simulation plain(wide, Theme::golden(), 7);
    compact.sky().setStyle({.cloudScale = 0.76f});
    // The same draws, without the compact layout.
    plain.sky().setStyle({.cloudScale = std::nextafter(0.76f, 1.0f)});
    const Cloud c = compact.makeCloud(300, 1);
    const Cloud p = plain.makeCloud(300, 1);
    ASSERT_EQ(c.puffs.size(), p.puffs.size());
    for (std::size_t i = 0; i < c.puffs.size(); ++i) {
        EXPECT_NEAR(c.puffs[i].offset.x, p.puffs[i].offset.x * 1.35f, 1e-4f);
        EXPECT_NEAR(c.puffs[i].offset.y, p.puffs[i].offset.y, 1e-4f);
    }
    EXPECT_NEAR(c.center.y, (0.48f * (p.center.y / sky) + 4.9f) * sky, 1e-3f);
}

TEST(SimulationVapors, RiseDriftAndLiveTwoPointThreeFiveSeconds) {
    Simulation scene(wide, Theme::golden(), 7);
    const Sheep& sheep = *scene.flock().sheep()[0];
    scene.sky().vapors().emplace_back(float2{500, 500}, float2{500, 540}, 2, 0.5f, sheep, 0);
    scene.sky().vapors().emplace_back(float2{500, 500}, float2{500, 540}, 2, 0.5f, sheep, 0);
    // The two vapours are alike but for this value, so the second one's being higher and further
    // right comes from rise alone.
    scene.sky().vapors()[1].rise = 2.4f;
    EXPECT_EQ(scene.sky().vapors()[0].fleeceSeed, sheep.seed);
    EXPECT_EQ(scene.sky().vapors()[0].ground, sheep.pos);
    scene.step(0.05f);
    EXPECT_LT(scene.sky().vapors()[0].pos.x, 500);
    EXPECT_LT(scene.sky().vapors()[0].pos.y, 500);
    EXPECT_LT(scene.sky().vapors()[1].pos.y, scene.sky().vapors()[0].pos.y);
    EXPECT_GT(scene.sky().vapors()[1].pos.x, scene.sky().vapors()[0].pos.x);
    float age = scene.sky().vapors()[0].age;
    while (!scene.sky().vapors().empty()) {
        // Read before each step, so that after the loop it holds the last age the vapour was seen
        // at: below 2.35, with one more step reaching it.
        age = scene.sky().vapors()[0].age;
        scene.step(0.05f);
    }
    EXPECT_LT(age, 2.35f);
    EXPECT_GE(age + 0.05f, 2.35f);
}

} // namespace
} // namespace fernlow::scene
