/*
 * Takes the sheep menu through opening, listing and choosing for different kinds of sheep.
 * menu().open() names the sheep, and menuChoices() reflects that sheep's state when asked, not
 * when the menu was opened. chooseMenuItem() carries out a choice that is on offer, while one that
 * is not on offer just closes the menu. The effect depends on the sheep: a meadow sheep changes on
 * the spot, the user's own sheep reports the mood, and a flock sheep also writes to its room.
 */
#include "unit/Scene/HeardReports.h"
#include "unit/Scene/PointerSupport.h"

#include <gtest/gtest.h>

namespace fernlow::scene {
namespace {

using namespace pointer_tests;
using Mood = circle::CircleMember::Mood;

std::string items(const std::vector<SheepChoice>& choices) {
    std::string text;
    for (const SheepChoice& c : choices) {
        text += (text.empty() ? "" : " ") + describe(c);
    }
    return text;
}

class SheepMenu : public ::testing::Test {
protected:
    SheepMenu() : scene(wide, Theme::golden(), 12, reports) {
        scene.members().setCircleEpoch(1.7e9);
        meadow = scene.flock().sheep().front();
    }

    void joinCircle() {
        circle::CircleSnapshot snapshot;
        snapshot.me = "me";
        snapshot.members = {member("me", 1.7e9), member("amy", 1.7e9)};
        scene.applyCircle(snapshot);
    }

    ScopedMotion motion;
    // Has to come before the scene: members are built in the order they are declared, and the
    // constructor hands this object to the scene.
    std::shared_ptr<HeardReports> reports = std::make_shared<HeardReports>();
    Simulation scene;
    std::shared_ptr<Sheep> meadow;
};

TEST_F(SheepMenu, AMeadowSheepOffersItsRing) {
    scene.menu().open(meadow);
    EXPECT_EQ(items(scene.menuChoices()), "cloud mood(happy) mood(busy) mood(tired) note mood(missing)");
    // The mood changes while the menu is open, and the next list already has wake in place of
    // mood(tired).
    meadow->mood = Mood::tired;
    EXPECT_EQ(items(scene.menuChoices()), "cloud mood(happy) mood(busy) wake note mood(missing)");
    const auto anchor = scene.menuAnchor();
    const auto area = scene.rect(HitTarget::sheep(meadow->id));
    ASSERT_TRUE(anchor && area);
    EXPECT_EQ(anchor->center, (area->min + area->max) * 0.5f);
    EXPECT_EQ(anchor->half, (area->max - area->min) * 0.5f);
    EXPECT_EQ(scene.menuTarget(), HitTarget::sheep(meadow->id));
    meadow->popping = true;
    EXPECT_TRUE(scene.menuChoices().empty());
    EXPECT_FALSE(scene.menuAnchor());
}

TEST_F(SheepMenu, MoodsAndWakingForAMeadowSheep) {
    scene.menu().open(meadow);
    // The sheep is also held, for half a second. The choice has to drop the hold and reset its
    // time as well as close the menu.
    scene.flock().setHeldSheep(meadow);
    scene.menu().hold(meadow, 0.5f);
    scene.chooseMenuItem(SheepChoice::mood(Mood::happy), nullptr);
    EXPECT_EQ(meadow->mood, Mood::happy);
    EXPECT_FALSE(scene.menu().sheep() || scene.flock().heldSheep());
    EXPECT_EQ(scene.menu().heldFor(), 0);

    meadow->mood = Mood::tired;
    scene.menu().open(meadow);
    scene.chooseMenuItem(SheepChoice::wake(), nullptr);
    EXPECT_EQ(meadow->mood, Mood::calm);

    bool wrote = false;
    scene.menu().open(meadow);
    // The callback is what a note choice runs; the other choices in these tests are made with
    // null.
    scene.chooseMenuItem(SheepChoice::note(), [&] { wrote = true; });
    EXPECT_TRUE(wrote);
    EXPECT_FALSE(scene.menu().sheep());

    // A dew choice leaves the menu open; one no longer offered only closes it.
    scene.menu().open(meadow);
    scene.chooseMenuItem(SheepChoice::dew(1, "amy"), nullptr);
    EXPECT_FALSE(scene.menu().sheep());
    scene.menu().open(meadow);
    meadow->mood = Mood::busy;
    // With the mood now busy, the ring has mood(calm) in that slot, so mood(busy) is no longer on
    // offer and the mood is left alone.
    scene.chooseMenuItem(SheepChoice::mood(Mood::busy), nullptr);
    EXPECT_FALSE(scene.menu().sheep());
    EXPECT_EQ(meadow->mood, Mood::busy);

    scene.menu().open(meadow);
    scene.chooseMenuItem(SheepChoice::cloud(), nullptr);
    EXPECT_TRUE(meadow->popping);
    EXPECT_TRUE(meadow->ascending);
}

TEST_F(SheepMenu, TheUsersOwnMemberSheepSetsTheirMood) {
    joinCircle();
    const auto mine = scene.player("me");
    scene.menu().open(mine);
    EXPECT_EQ(items(scene.menuChoices()),
              "status(calm) status(happy) status(busy) status(tired) note status(missing)");
    std::vector<Mood> told;
    reports->onMyMood = [&](Mood m) { told.push_back(m); };
    scene.chooseMenuItem(SheepChoice::status(Mood::busy), nullptr);
    EXPECT_EQ(told, std::vector<Mood>{Mood::busy});
    // The new mood goes out through onMyMood; the sheep's own mood field stays empty.
    EXPECT_FALSE(mine->mood);
    EXPECT_EQ(mine->squash, 0.9f);

    scene.menu().open(mine);
    scene.chooseMenuItem(SheepChoice::status(Mood::happy), nullptr);
    EXPECT_EQ(mine->hopsLeft, 2);
    EXPECT_EQ(mine->hopVel, 1.25f);
    scene.menu().open(mine);
    scene.chooseMenuItem(SheepChoice::status(Mood::missing), nullptr);
    EXPECT_EQ(mine->heartAt, scene.circleNow());
    EXPECT_EQ(told.size(), 3u);

    // The user's own sheep cannot be sent to the sky.
    scene.menu().open(mine);
    scene.sendMenuSheepToCloud();
    EXPECT_FALSE(mine->popping);
    // Unlike a choice that is not on offer, this refusal leaves the menu open.
    EXPECT_EQ(scene.menu().sheep(), mine);
}

TEST_F(SheepMenu, AFriendsSheepOffersNothing) {
    joinCircle();
    scene.menu().open(scene.player("amy"));
    EXPECT_TRUE(scene.menuChoices().empty());
    // With an empty ring no choice is on offer, so this only closes the menu and leaves the
    // friend's mood unset.
    scene.chooseMenuItem(SheepChoice::mood(Mood::happy), nullptr);
    EXPECT_FALSE(scene.menu().sheep());
    EXPECT_FALSE(scene.player("amy")->mood);
}

TEST_F(SheepMenu, TheCompanionStaysOnTheGround) {
    scene.setLocalLook(SheepLook());
    ASSERT_TRUE(scene.flock().companion());
    scene.menu().open(scene.flock().companion());
    EXPECT_EQ(items(scene.menuChoices()), "mood(happy) mood(busy) mood(tired) note mood(missing)");
    scene.sendMenuSheepToCloud();
    EXPECT_FALSE(scene.flock().companion()->popping);
    // The companion's ring has no cloud, so choosing it directly is turned down as well.
    scene.chooseMenuItem(SheepChoice::cloud(), nullptr);
    EXPECT_FALSE(scene.flock().companion()->popping);
    EXPECT_FALSE(scene.menu().sheep());
}

TEST_F(SheepMenu, SleepersInTheBedroom) {
    Simulation eve(wide, Theme::noel(), 12);
    std::shared_ptr<Sheep> sleeper;
    std::shared_ptr<Sheep> loose;
    for (const auto& s : eve.flock().sheep()) {
        // Takes the first bedded sheep that is not sheltered and the first sheep without a bed.
        // The loose one may turn up sheltered or not, which is why the flag is set by hand further
        // down.
        if (s->bed && !s->sheltered && !sleeper) {
            sleeper = s;
        } else if (!s->bed && !loose) {
            loose = s;
        }
    }
    ASSERT_TRUE(sleeper && loose);
    eve.menu().open(sleeper);
    EXPECT_EQ(items(eve.menuChoices()), "cloud bedsideHeart wake note");
    eve.chooseMenuItem(SheepChoice::wake(), nullptr);
    EXPECT_TRUE(sleeper->bed->awake);

    eve.menu().open(sleeper);
    // Awake in bed, the sheep is offered mood(tired) where wake stood. Choosing that puts it back
    // to sleep, with a single zee due 0.65 s later.
    EXPECT_EQ(items(eve.menuChoices()), "cloud bedsideHeart mood(tired) note");
    eve.chooseMenuItem(SheepChoice::mood(Mood::tired), nullptr);
    EXPECT_FALSE(sleeper->bed->awake);
    EXPECT_EQ(sleeper->zees, std::vector<double>{eve.time + 0.65});

    eve.menu().open(sleeper);
    eve.chooseMenuItem(SheepChoice::bedsideHeart(), nullptr);
    ASSERT_EQ(sleeper->hearts.size(), 3u);
    EXPECT_NEAR(sleeper->hearts[2] - sleeper->hearts[0], 0.7, 1e-6);

    // On Christmas Eve a meadow sheep without a shared route is offered no running.
    loose->sheltered = false;
    eve.menu().open(loose);
    EXPECT_EQ(items(eve.menuChoices()), "cloud mood(happy) mood(tired) note mood(missing)");
    // A sheltered sheep has an empty ring, even with its menu open.
    loose->sheltered = true;
    EXPECT_TRUE(eve.menuChoices().empty());
}

TEST_F(SheepMenu, FlockSheepTellTheRoom) {
    TestRoom room(1.7e9);
    scene.members().setCircleEpoch(std::nullopt);
    circle::CircleSnapshot snapshot;
    snapshot.flock = room.room;
    scene.applyCircle(snapshot);
    scene.step(dt);
    std::shared_ptr<Sheep> flock;
    for (const auto& s : scene.flock().sheep()) {
        if (s->route && s->route->id == 2) flock = s;
    }
    ASSERT_TRUE(flock);
    scene.menu().open(flock);
    scene.chooseMenuItem(SheepChoice::mood(Mood::busy), nullptr);
    // The room files changes under the route id, so the sheep on route 2 is found at key 2.
    // Sending it to the cloud later marks the same entry as gone.
    ASSERT_TRUE(room.room->state().changes.contains(2));
    EXPECT_EQ(room.room->state().changes.at(2).mood, Mood::busy);
    EXPECT_EQ(flock->mood, Mood::busy);
    scene.menu().open(flock);
    scene.sendMenuSheepToCloud();
    EXPECT_TRUE(room.room->state().changes.at(2).gone);
    EXPECT_TRUE(flock->popping);
}

} // namespace
} // namespace fernlow::scene
