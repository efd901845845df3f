/*
 * Checks which sheep ChristmasEve puts to bed and in which of the four slots, 0 to 3. settle
 * shares out fresh beds for a whole flock and marks a grown sheep left over as sheltered, while
 * berth answers the slot for one more sheep. The remaining tests pin how a bed's alertness moves
 * with time and what outline the room has. Beds and rooms are built from one camera, so their
 * measures agree.
 */
#include "Scene/Bedroom/ChristmasEve.h"

#include "SceneBase/Theme.h"
#include "Scene/Sheep/Sheep.h"

#include <gtest/gtest.h>

namespace fernlow::scene {
namespace {

const Camera& camera() {
    static const Camera lens = Camera::scene(16.0f / 9.0f, Theme::noel());
    return lens;
}

std::vector<std::shared_ptr<Sheep>> flock(std::initializer_list<bool> lambs) {
    std::vector<std::shared_ptr<Sheep>> sheep;
    int id = 0;
    for (bool lamb : lambs) sheep.push_back(std::make_shared<Sheep>(id++, float2{0, -10}, 0, 0.5f, 1, id, lamb));
    return sheep;
}

// An empty answer means no bed, so a single EXPECT_EQ covers both the slot and its absence.
std::optional<int> slotOf(const Sheep& s) { return s.bed ? std::optional<int>(s.bed->slot) : std::nullopt; }

TEST(ChristmasEveSettle, OnlyOwnSheepGoToBed) {
    auto sheep = flock({false, false});
    for (auto& s : sheep) s->member = "iris";
    ChristmasEve::settle(sheep, camera());
    for (auto& s : sheep) {
        EXPECT_FALSE(s->bed);
        EXPECT_FALSE(s->sheltered);
    }
}

TEST(ChristmasEveSettle, ALoneLambTakesTheFirstBed) {
    auto sheep = flock({true});
    ChristmasEve::settle(sheep, camera());
    EXPECT_EQ(slotOf(*sheep[0]), 0);
    EXPECT_FALSE(sheep[0]->sheltered);
}

TEST(ChristmasEveSettle, FourSleepAndTheLambGetsTheSmallBed) {
    auto sheep = flock({false, false, true, false, false});
    // The bed given beforehand, slot 1 and awake, must count for nothing: the grown sheep get 0, 2
    // and 1 in flock order, the lamb gets 3, and the fifth sheep finds no slot left.
    sheep[0]->bed = ChristmasEve::Bed(1, ChristmasEve::Room(camera()));
    sheep[0]->bed->awake = true;
    ChristmasEve::settle(sheep, camera());
    EXPECT_EQ(slotOf(*sheep[0]), 0);
    EXPECT_FALSE(sheep[0]->bed->awake); // fresh beds
    EXPECT_EQ(slotOf(*sheep[1]), 2);
    EXPECT_EQ(slotOf(*sheep[2]), 3);
    EXPECT_EQ(slotOf(*sheep[3]), 1);
    EXPECT_EQ(slotOf(*sheep[4]), std::nullopt);
    EXPECT_TRUE(sheep[4]->sheltered);
}

TEST(ChristmasEveBerth, AFreeSlotElseTheEarliestSleeper) {
    const ChristmasEve eve(camera());
    auto sheep = flock({false, false, false, false});
    EXPECT_EQ(eve.berth(sheep).slot, 3);
    sheep[0]->bed = ChristmasEve::Bed(3, eve.room);
    sheep[1]->bed = ChristmasEve::Bed(0, eve.room);
    EXPECT_EQ(eve.berth(sheep).slot, 2);
    sheep[2]->bed = ChristmasEve::Bed(2, eve.room);
    sheep[3]->bed = ChristmasEve::Bed(1, eve.room);
    // With all four slots taken, the earliest born decides: -5 belongs to the sheep in slot 2, so
    // that slot is given up.
    sheep[2]->born = -5;
    EXPECT_EQ(eve.berth(sheep).slot, 2);
}

TEST(ChristmasEveBed, AlertnessFollowsWaking) {
    ChristmasEve::Bed bed(2, ChristmasEve::Room(camera()));
    EXPECT_EQ(bed.scarf, 1);
    EXPECT_EQ(bed.depth, 2);
    EXPECT_FLOAT_EQ(bed.heading, 3.1415925f - 2.9f);
    bed.awake = true;
    for (int i = 0; i < 5; ++i) bed.step(1.0f / 12); // 5/12 s = 1/2.4 s
    EXPECT_FLOAT_EQ(bed.alertness, 1);
    bed.awake = false;
    // Alertness falls more slowly than it rises, 1.35 a second against 2.4, so 1 / 1.35 s takes it
    // from 1 back to 0.
    bed.step(1 / 1.35f);
    EXPECT_FLOAT_EQ(bed.alertness, 0);
    const float4 stir = bed.motion(100, 0.5f);
    EXPECT_EQ(stir.x, 3);
    EXPECT_GE(stir.z, 0);
    EXPECT_LE(stir.z, 1);
}

TEST(ChristmasEveRoom, OutlineWithARoof) {
    const ChristmasEve::Room room(camera());
    EXPECT_FLOAT_EQ(room.span, 0.523f);
    EXPECT_TRUE(room.contains(room.center));
    EXPECT_FALSE(room.contains({0, 0}));
    EXPECT_FALSE(room.contains({1, 1}));
    EXPECT_GT(room.footing, 0);
    const auto shell = room.shell({1000, 500});
    EXPECT_FLOAT_EQ(shell.pos.x, 1000 * room.center.x);
    EXPECT_FLOAT_EQ(shell.pos.w, 0.566f * room.span * 500);
    EXPECT_EQ(shell.shape.x, 17);
    EXPECT_EQ(shell.extra.x, room.footing);
}

TEST(ChristmasEveBedDeathTest, ASlotOutsideTheFourStops) {
    // This style runs the test binary afresh for the child process instead of only forking, which
    // keeps the check dependable when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ChristmasEve::Bed(4, ChristmasEve::Room(camera())), "bed slot");
}

} // namespace
} // namespace fernlow::scene
