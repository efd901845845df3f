#include "Scene/Sheep/PastureFlock.h"

#include <gtest/gtest.h>

#include <memory>

namespace fernlow::scene {
namespace {

std::shared_ptr<Sheep> grown(PastureFlock& flock, float x) {
    std::shared_ptr<Sheep> sheep = flock.make(float2{x, -20}, 0.0f, 0.3f, 5.0f, -100.0, false);
    flock.add(sheep);
    return sheep;
}

// Sheep and clouds draw from one count, so a cloud made between two sheep leaves a gap and no id comes twice.
TEST(PastureFlock, SheepAndCloudsTakeTheirIdsFromOneCount) {
    PastureFlock flock;
    const std::shared_ptr<Sheep> first = grown(flock, 0);
    const int cloud = ++flock.ids();
    const std::shared_ptr<Sheep> second = grown(flock, 3);
    EXPECT_EQ(first->id + 1, cloud);
    EXPECT_EQ(cloud + 1, second->id);
    EXPECT_EQ(flock.nextID(), second->id);
}

// Removing the companion by the flock's own reference to it takes that very sheep out, and lets go of it in the
// user's hand too, even though the reference passed is the one cleared on the way.
TEST(PastureFlock, RemovingTheCompanionByItsOwnReferenceTakesItOutEverywhere) {
    PastureFlock flock;
    const std::shared_ptr<Sheep> other = grown(flock, 0);
    const std::shared_ptr<Sheep> own = grown(flock, 3);
    flock.setCompanion(own);
    flock.setHeldSheep(own);
    flock.remove(flock.companion());
    EXPECT_FALSE(flock.companion());
    EXPECT_FALSE(flock.heldSheep());
    ASSERT_EQ(flock.sheep().size(), 1u);
    EXPECT_EQ(flock.sheep()[0], other);
    EXPECT_FALSE(flock.contains(own));
}

// A sweep out of the meadow lets go of the companion and the held sheep only when it takes them.
TEST(PastureFlock, RemovingSomeSheepKeepsTheReferencesToThoseThatStay) {
    struct Case {
        const char* name;
        bool takeCompanion;
        bool takeHeld;
    };
    for (const Case& c : {Case{"neither", false, false}, Case{"the companion", true, false},
                          Case{"the held sheep", false, true}, Case{"both", true, true}}) {
        SCOPED_TRACE(c.name);
        PastureFlock flock;
        const std::shared_ptr<Sheep> own = grown(flock, 0);
        const std::shared_ptr<Sheep> held = grown(flock, 3);
        grown(flock, 6);
        flock.setCompanion(own);
        flock.setHeldSheep(held);
        flock.removeIf([&](const std::shared_ptr<Sheep>& s) {
            return (c.takeCompanion && s == own) || (c.takeHeld && s == held);
        });
        EXPECT_EQ(flock.companion() == own, !c.takeCompanion);
        EXPECT_EQ(flock.heldSheep() == held, !c.takeHeld);
        EXPECT_EQ(flock.sheep().size(), 3u - (c.takeCompanion ? 1u : 0u) - (c.takeHeld ? 1u : 0u));
    }
}

} // namespace
} // namespace fernlow::scene
