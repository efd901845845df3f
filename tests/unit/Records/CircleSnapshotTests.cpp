/*
 * Checks how a circle snapshot finds members and chooses their flowers, when two snapshots are
 * equal, and how the feed hands the latest one to a scene. The feed is static and shared by the
 * whole process, so its test compares revisions with an earlier reading instead of fixed numbers.
 */
#include "unit/Records/FlowerMember.h"

#include "Records/CircleFeed.h"
#include "Records/CircleSnapshot.h"
#include "Records/FlockRoom.h"
#include "Records/MemberPath.h"

#include <gtest/gtest.h>

namespace fernlow::circle {
namespace {

using scene::FlowerKind;

using testing::member;

TEST(CircleSnapshotFlower, FallsThroughBookOwnChoicePairAndHash) {
    CircleSnapshot s;
    s.members = {member("ann", 2), member("bob")};
    s.flowers = {{"ann", 9}, {"bob", 4}};
    EXPECT_EQ(s.flower("ann"), FlowerKind::purpleBells); // the book's 9 is no flower: her own choice
    EXPECT_EQ(s.flower("bob"), FlowerKind::mintLeaves);  // the book
    // 12 is no flower and neither is the book's 9, so the hash of the id decides. It picks among
    // kinds 0 to 5 only, although the book can also name kind 7, as it does below.
    s.members[0].flower = 12;
    EXPECT_EQ(s.flower("ann"), static_cast<FlowerKind>(MemberPath::hash("ann", 3) % 6));
    // Neither of these two is in the book or among the members; they have fixed flowers, which
    // come before the hash.
    EXPECT_EQ(s.flower("daisy"), FlowerKind::blueStar);
    EXPECT_EQ(s.flower("iris"), FlowerKind::pinkFive);
    // An entry in the book outranks the fixed flower.
    s.flowers["daisy"] = 7;
    EXPECT_EQ(s.flower("daisy"), FlowerKind::clover);
    EXPECT_EQ(s.flower("stranger"), static_cast<FlowerKind>(MemberPath::hash("stranger", 3) % 6));
}

TEST(CircleSnapshot, MemberFindsTheFirstWithTheId) {
    CircleSnapshot s;
    s.members = {member("a", 1), member("b"), member("a", 2)};
    ASSERT_NE(s.member("a"), nullptr);
    EXPECT_EQ(s.member("a")->flower, 1);
    EXPECT_EQ(s.member("c"), nullptr);
}

TEST(CircleSnapshot, EqualityComparesTheFlockRoomByIdentity) {
    CircleSnapshot a;
    a.members = {member("a")};
    CircleSnapshot b = a;
    EXPECT_EQ(a, b);
    // Two rooms built from the same arguments are still different rooms; the snapshots are equal
    // again once both point to one object.
    a.flock = std::make_shared<FlockRoom>("room", nullptr, 1);
    b.flock = std::make_shared<FlockRoom>("room", nullptr, 1);
    EXPECT_NE(a, b);
    b.flock = a.flock;
    EXPECT_EQ(a, b);
    EXPECT_EQ(CircleSnapshot::empty(), CircleSnapshot());
}

TEST(CircleFeed, BringsOnlyTheLatestPostAndOnlyOnce) {
    // The caller owns this mark. bring compares it with the feed's revision and moves it forward,
    // which is why the second call below applies nothing.
    std::int64_t seen = -1;
    std::vector<std::optional<std::string>> applied;
    const auto apply = [&](const CircleSnapshot& s) { applied.push_back(s.me); };

    EXPECT_TRUE(CircleFeed::bring(apply, seen)); // a new scene gets the current snapshot even without a post
    EXPECT_EQ(seen, CircleFeed::revision());
    applied.clear();

    const std::int64_t before = CircleFeed::revision();
    CircleSnapshot first;
    first.me = "first";
    CircleSnapshot second;
    second.me = "second";
    CircleFeed::post(first);
    CircleFeed::post(second);
    EXPECT_EQ(CircleFeed::revision(), before + 2);
    EXPECT_TRUE(CircleFeed::bring(apply, seen));
    EXPECT_FALSE(CircleFeed::bring(apply, seen));
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], "second");
    EXPECT_EQ(CircleFeed::snapshot().me, "second");
}

} // namespace
} // namespace fernlow::circle
