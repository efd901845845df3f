/*
 * Checks how a room's sheep get their places and how each one's pose follows from the time alone.
 * The room's name and generation seed every sheep, so machines that share a room agree without
 * exchanging positions. Build lays out the natural flock, birth makes a path for a sheep placed by
 * hand, waypoint picks a point around home for a numbered leg, and pose joins two waypoints
 * according to mood and period.
 */
#include "Scene/Sheep/FlockPath.h"

#include "Records/FlockRoom.h"
#include "Records/MemberPath.h"
#include "SceneBase/SplitMix64.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fernlow::scene {
namespace {

using Mood = circle::CircleMember::Mood;

TEST(FlockPathBuild, CountFollowsTheAspectUpToTheNaturalFlock) {
    const circle::FlockRoom room("pasture-7", nullptr, 1);
    const struct {
        // The count is floor(14 × aspect), held between 1 and 56: 1.5 gives 21, 5 would give 70
        // and is capped, and 0.05 gives 0 and is raised to 1.
        float aspect;
        std::size_t count;
    } cases[] = {{1.5f, 21}, {5, 56}, {0.05f, 1}, {16.0f / 9, 24}};
    for (const auto& c : cases) {
        const std::vector<FlockPath> paths = FlockPath::build(room, c.aspect);
        ASSERT_EQ(paths.size(), c.count) << c.aspect;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(paths[i].id, i);
        }
    }
}

TEST(FlockPathBuild, LambsHomesAndRadii) {
    const circle::FlockRoom room("pasture-7", nullptr, 1);
    const std::vector<FlockPath> paths = FlockPath::build(room, 5);
    for (const FlockPath& path : paths) {
        const bool lamb = path.id == 3 || path.id == 12 || path.id % 13 == 8;
        EXPECT_EQ(path.lamb, lamb) << path.id;
        EXPECT_GE(path.radius, 0.25f);
        EXPECT_LE(path.radius, 1.22f);
        EXPECT_LT(path.home.y, -13);
        EXPECT_GE(path.variation, 0);
        EXPECT_LT(path.variation, 1);
        // Even ids stand left, odd ones right.
        if (path.id > 0) {
            EXPECT_EQ(path.home.x < 0, path.id % 2 == 0) << path.id;
        }
        // The seed hashes the id's decimal text with the room's seed and generation, so a new
        // generation gives the same id another seed.
        EXPECT_EQ(path.seed, circle::MemberPath::hash(std::to_string(path.id), room.seed() ^ room.state().generation));
    }
    // The first sheep takes its first usable spot with a clearance of 2.72 m, which the radius caps.
    EXPECT_EQ(paths[0].radius, 1.22f);
}

TEST(FlockPathBuild, TheSameRoomLaysTheSameFlockOnEveryScreen) {
    const circle::FlockRoom here("pasture-7", nullptr, 1);
    const circle::FlockRoom there("pasture-7", nullptr, 2);
    const std::vector<FlockPath> wide = FlockPath::build(here, 16.0f / 9);
    const std::vector<FlockPath> narrow = FlockPath::build(there, 1.25f);
    ASSERT_EQ(narrow.size(), 17u);
    // The narrow flock of 17 must equal the first 17 of the wide one, so a sheep's place may
    // depend neither on the aspect nor on how many follow it.
    for (std::size_t i = 0; i < narrow.size(); ++i) {
        EXPECT_EQ(wide[i], narrow[i]) << i;
    }
    const circle::FlockRoom other("pasture-8", nullptr, 1);
    EXPECT_NE(FlockPath::build(other, 1.25f)[1].home, narrow[1].home);
}

TEST(FlockPathBirth, APlacedSheepWalksCloseToWhereItWasPlaced) {
    const circle::FlockRoom room("pasture-7", nullptr, 1);
    const std::uint64_t key = (1ull << 32) + 99;
    const FlockPath path = FlockPath::birth(key, {2, -20}, room);
    EXPECT_EQ(path.id, key);
    EXPECT_EQ(path.home, (float2{2, -20}));
    EXPECT_FALSE(path.lamb);
    EXPECT_EQ(path.radius, 0.65f);
    // The text is the key in decimal, 4294967296 + 99. Variation must stay the first draw from
    // this generator, or machines would disagree on it.
    SplitMix64 draw(circle::MemberPath::hash("4294967395", room.seed() ^ room.state().generation));
    EXPECT_EQ(path.variation, draw.unit());
}

TEST(FlockPathWaypoint, OnAnEllipseNarrowerNearTheViewer) {
    FlockPath path;
    path.home = {1, -20};
    path.radius = 1;
    path.seed = 12345;
    // Each waypoint has its own generator, offset from the seed by its index, so any leg can be
    // found without walking through the earlier ones.
    SplitMix64 draw(12345 + 4 * 0x9E3779B97F4A7C15ull);
    const float theta = draw.range(0, 6.283f);
    const float2 w = path.waypoint(4);
    // Across the view the ellipse has 0.28 of the radius here, while in depth it has the full
    // radius.
    EXPECT_EQ(w.x, 1 + std::cos(theta) * 0.28f);
    EXPECT_EQ(w.y, -20 + std::sin(theta));
}

TEST(FlockPathPose, ByMood) {
    FlockPath path;
    path.home = {0, -20};
    path.radius = 1;
    path.seed = 77;
    path.variation = 0.25f;

    const FlockPath::Pose tired = path.pose(1.7e9, Mood::tired);
    EXPECT_EQ(tired.position, path.home);
    EXPECT_EQ(tired.progress, 1);
    EXPECT_EQ(tired.direction, (float2{std::cos(0.75f), std::sin(0.75f)}));

    // A walk leaves at the start of each period and stands once the leg is done.
    const double period = 12 + 8 * 0.25;
    // Variation shifts the phase, so a leg starts where time / period + 0.25 is whole. With a
    // period of 14 s, 1.7e9 rounds up to 1700000008, less 3.5 s gives 1700000004.5.
    const double start = std::ceil(1.7e9 / period) * period - 0.25 * period;
    const FlockPath::Pose leaving = path.pose(start + 1e-4, std::nullopt);
    EXPECT_LT(leaving.progress, 0.01f);
    // The small addend keeps floor from landing one leg early when the sum comes out just under a
    // whole number.
    const float2 from = path.waypoint(static_cast<std::int64_t>(std::floor(start / period + 0.25 + 1e-9)));
    EXPECT_NEAR(leaving.position.x, from.x, 1e-4f);
    const FlockPath::Pose standing = path.pose(start + period - 0.01, std::nullopt);
    EXPECT_EQ(standing.progress, 1);
    // Direction is the whole vector from one waypoint to the next, not a unit vector, so adding it
    // to the start gives the end of the leg.
    EXPECT_NEAR(length(standing.position - (from + standing.direction)), 0, 1e-4f);

    // A busy sheep trots every 2.5 s at 1.2 m/s; a lamb's period is 8 s + 8 × variation.
    const double busyStart = std::ceil(1.7e9 / 2.5) * 2.5 - 0.25 * 2.5;
    const FlockPath::Pose trot = path.pose(busyStart + 0.3, Mood::busy);
    const float leg = length(trot.direction);
    // A leg takes its length / 1.2 seconds but at least 0.6: for 1 m that is 0.833 s, so 0.3 s in
    // the progress is 0.36; for 0.5 m the minimum applies and it is 0.5.
    EXPECT_NEAR(trot.progress, std::min(0.3 / std::max(leg / 1.2, 0.6), 1.0), 1e-5);
    path.lamb = true;
    const double lambPeriod = 8 + 8 * 0.25;
    const double lambStart = std::ceil(1.7e9 / lambPeriod) * lambPeriod - 0.25 * lambPeriod;
    EXPECT_LT(path.pose(lambStart + 1e-4, std::nullopt).progress, 0.01f);
    // Just before the lamb's start the previous leg is long finished, so progress falls from 1 to
    // nearly 0 across the boundary.
    EXPECT_EQ(path.pose(lambStart - 1e-3, std::nullopt).progress, 1);
}

} // namespace
} // namespace fernlow::scene
