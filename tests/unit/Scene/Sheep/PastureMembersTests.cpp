#include "Scene/Sheep/PastureMembers.h"

#include "Records/MemberPath.h"

#include <gtest/gtest.h>

namespace fernlow::scene {
namespace {

using Presence = circle::CircleMember::Presence;

// A member update more than 3 s of pasture clock after the last one is a jump (the machine slept); the first update,
// and the first after a change of room, never is.
TEST(PastureMembers, TheClockJumpsOnlyBetweenTwoUpdatesMoreThanThreeSecondsApart) {
    struct Case {
        const char* name;
        double gap;
        bool roomBetween;
        bool jumped;
    };
    for (const Case& c : {Case{"a step", 0.05, false, false}, Case{"three seconds", 3, false, false},
                          Case{"just over", 3.01, false, true}, Case{"an hour", 3600, false, true},
                          Case{"an hour, a new room between", 3600, true, false},
                          Case{"backwards", -3600, false, false}}) {
        SCOPED_TRACE(c.name);
        PastureMembers members;
        EXPECT_FALSE(members.clockJumped(1.7e9));
        if (c.roomBetween) {
            members.enterRoom(0, true, 0);
        }
        EXPECT_EQ(members.clockJumped(1.7e9 + c.gap), c.jumped);
    }
}

// A change of room forgets where members' sheep walked from and everything of the old room, but keeps where they
// are sent, which moods they showed, which nudges played and our own last cast.
TEST(PastureMembers, ANewRoomForgetsTheOldRoomButNotTheMembers) {
    PastureMembers members;
    const float2 spot = members.memberSpot("amy", Presence::active, 3);
    EXPECT_EQ(spot, circle::MemberPath::spot("amy", Presence::active, 3));
    EXPECT_EQ(members.priorSpot("amy", Presence::active, 3), circle::MemberPath::spot("amy", Presence::active, 2));
    EXPECT_TRUE(members.showMood("amy", circle::CircleMember::Mood::happy));
    EXPECT_FALSE(members.showMood("amy", circle::CircleMember::Mood::happy));
    EXPECT_TRUE(members.playNudge("n1"));
    EXPECT_FALSE(members.playNudge("n1"));
    const circle::Uuid cast = circle::Uuid::random();
    members.setLastCast(cast);
    members.layOut(7, {FlockPath{}});
    members.setRosterRevision(4);
    members.setArrivalsSeen(2);
    members.setLastSharedTime(10);

    members.enterRoom(41, true, 12.5);
    EXPECT_TRUE(members.priorSpots().empty());
    EXPECT_TRUE(members.routes().empty());
    EXPECT_FALSE(members.flockGeneration());
    EXPECT_EQ(members.rosterRevision(), -1);
    EXPECT_EQ(members.arrivalsSeen(), -1);
    EXPECT_FALSE(members.lastSharedTime());
    EXPECT_EQ(members.lastPulse(), 41);
    EXPECT_TRUE(members.waitingForFlock());
    EXPECT_EQ(members.landAfter(), 12.5);

    EXPECT_EQ(members.memberSpots().at("amy").spot, spot);
    EXPECT_FALSE(members.showMood("amy", circle::CircleMember::Mood::happy));
    EXPECT_FALSE(members.playNudge("n1"));
    EXPECT_EQ(members.lastCast(), cast);
}

} // namespace
} // namespace fernlow::scene
