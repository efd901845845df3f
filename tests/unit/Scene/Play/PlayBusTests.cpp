/*
 * Exercises the static play bus and the feed that attaches scenes to it. Attaching puts a scene on
 * a list shared across tests, so they compare counts before and after instead of expecting an
 * empty bus. A touch announced with local() is played by the scene whose own user is the sender.
 * bring() hands a scene the newest circle snapshot and also puts a pasture scene on the bus.
 */
#include "Scene/Play/PlayBus.h"

#include "Records/CircleFeed.h"
#include "unit/Scene/PointerSupport.h"
#include "Scene/Factory/SceneFactory.h"
#include "Scene/Factory/SceneFeed.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fernlow::scene {
namespace {

using namespace pointer_tests;

bool attached(const PlayListener* scene) {
    const std::vector<PlayListener*> scenes = PlayBus::scenes();
    return std::find(scenes.begin(), scenes.end(), scene) != scenes.end();
}

circle::CircleSnapshot pair(const std::string& me) {
    circle::CircleSnapshot snapshot;
    snapshot.me = me;
    snapshot.members = {member("daisy", 1.7e9), member("iris", 1.7e9)};
    return snapshot;
}

TEST(PlayBus, HoldsItsScenesWeakly) {
    const std::size_t before = PlayBus::scenes().size();
    auto scene = std::make_unique<Simulation>(wide, Theme::golden(), 1);
    PlayBus::attach(*scene);
    // Attaching the same scene again must not add a second entry, hence before + 1 and not + 2.
    PlayBus::attach(*scene);
    EXPECT_EQ(PlayBus::scenes().size(), before + 1);
    EXPECT_TRUE(attached(scene.get()));
    // The address outlives the scene only to be compared with the list's entries; attached() never
    // dereferences it.
    const PlayListener* gone = scene.get();
    scene.reset();
    EXPECT_FALSE(attached(gone));
    EXPECT_EQ(PlayBus::scenes().size(), before);
}

TEST(PlayBus, ALocalTouchPlaysWhereTheSenderIsMe) {
    ScopedMotion motion;
    Simulation mine(wide, Theme::golden(), 1);
    Simulation theirs(wide, Theme::golden(), 2);
    for (Simulation* scene : {&mine, &theirs}) {
        scene->members().setCircleEpoch(1.7e9);
        PlayBus::attach(*scene);
    }
    mine.applyCircle(pair("daisy"));
    theirs.applyCircle(pair("iris"));
    PlayBus::local("daisy", "iris");
    ASSERT_TRUE(mine.player("daisy")->play.encounter);
    EXPECT_EQ(mine.player("daisy")->play.encounter->from, "daisy");
    EXPECT_FALSE(theirs.player("daisy")->play.encounter);
}

TEST(SceneFeed, BringsTheNewestSnapshotAndAttachesPastureScenes) {
    ScopedMotion motion;
    circle::CircleFeed::post(pair("daisy"));
    auto scene = std::make_unique<Simulation>(wide, Theme::golden(), 3);
    scene->members().setCircleEpoch(1.7e9);
    // The caller keeps the revision it last saw. bring() updates it, so the second call below
    // finds nothing new and returns false.
    std::int64_t seen = -1;
    EXPECT_TRUE(bring(*scene, seen));
    EXPECT_EQ(seen, circle::CircleFeed::revision());
    EXPECT_EQ(scene->circle.me, "daisy");
    EXPECT_TRUE(scene->player("iris"));
    EXPECT_TRUE(attached(scene.get()));
    EXPECT_FALSE(bring(*scene, seen));

    // A scene of another kind takes the snapshot but stays off the bus.
    const std::size_t before = PlayBus::scenes().size();
    std::unique_ptr<LiveScene> night = makeLiveScene(wide, Theme::night(), 3);
    std::int64_t nightSeen = -1;
    EXPECT_TRUE(bring(*night, nightSeen));
    EXPECT_EQ(PlayBus::scenes().size(), before);
}

} // namespace
} // namespace fernlow::scene
