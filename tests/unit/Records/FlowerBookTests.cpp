/*
 * Checks how a circle's members are given flowers and how the result is kept. settle() records a
 * flower for each member, honouring a valid choice first and deriving the rest from the ids, so
 * that clients agree without talking to each other. save(), load() and erase() keep one book per
 * id in the defaults store, and unreadable data loads as an empty book.
 */
#include "unit/Records/FlowerMember.h"

#include "Records/FlowerBook.h"
#include "Records/MemberPath.h"
#include "Platform/MemoryDefaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace fernlow::circle {
namespace {

using testing::member;

TEST(FlowerBookSettle, OwnRoomFlowersAreRecordedAsChosen) {
    FlowerBook book;
    // a and b may share flower 1 because both chose it. 7 lies outside 0 to 5, so c is given a
    // flower that is still free.
    EXPECT_TRUE(book.settle({member("a", 1), member("b", 1), member("c", 7)}));
    EXPECT_EQ(book.kinds.at("a"), 1);
    EXPECT_EQ(book.kinds.at("b"), 1);
    const auto c = book.kinds.at("c");
    EXPECT_GE(c, 0);
    EXPECT_LT(c, 6);
    EXPECT_NE(c, 1);
    // The same members change nothing the second time, and false reports that.
    EXPECT_FALSE(book.settle({member("a", 1), member("b", 1), member("c", 7)}));
}

TEST(FlowerBookSettle, UpToSixMembersGetDifferentFlowersAndAgreeInAnyOrder) {
    std::vector<CircleMember> members;
    for (std::string id : {"zoe", "amy", "kai", "ben", "lu", "mo"}) members.push_back(member(id));
    FlowerBook first;
    first.settle(members);
    std::set<std::int64_t> values;
    for (const auto& [id, kind] : first.kinds) values.insert(kind);
    EXPECT_EQ(values.size(), 6u);

    std::vector<CircleMember> shuffled = members;
    // Reversing and then rotating moves the members around, so a result that depended on their
    // order would differ.
    std::reverse(shuffled.begin(), shuffled.end());
    std::rotate(shuffled.begin(), shuffled.begin() + 2, shuffled.end());
    FlowerBook second;
    second.settle(shuffled);
    EXPECT_EQ(first, second);
}

TEST(FlowerBookSettle, TheFirstMemberByIdGetsTheFlowerItsIdPrefers) {
    FlowerBook book;
    book.settle({member("kai"), member("amy")});
    // amy sorts before kai and picks first, although she is passed second.
    EXPECT_EQ(book.kinds.at("amy"), static_cast<std::int64_t>(MemberPath::hash("amy", 3) % 6));
    FlowerBook kept;
    kept.kinds["gone"] = 2;
    kept.settle({member("x")});
    // A member who is no longer present keeps the recorded flower.
    EXPECT_EQ(kept.kinds.at("gone"), 2);
}

TEST(FlowerBookStore, SaveLoadAndErase) {
    platform::MemoryDefaults defaults;
    FlowerBook book;
    book.settle({member("a"), member("b", 4)});
    book.save("relay:123", defaults);
    EXPECT_TRUE(defaults.data("flowers.v1.relay:123"));
    EXPECT_EQ(FlowerBook::load("relay:123", defaults), book);
    EXPECT_EQ(FlowerBook::load("other", defaults), FlowerBook());
    FlowerBook::erase("relay:123", defaults);
    EXPECT_EQ(FlowerBook::load("relay:123", defaults), FlowerBook());

    // In turn: no JSON at all, a flower that isn't a number, no "kinds", and "kinds" as an array
    // where an object is needed.
    for (const char* bad : {"not json", R"({"kinds":{"a":"x"}})", R"({"other":{}})", R"({"kinds":[1]})"}) {
        const std::string text = bad;
        defaults.set("flowers.v1.s", platform::DefaultsValue(platform::Data(text.begin(), text.end())));
        EXPECT_EQ(FlowerBook::load("s", defaults), FlowerBook()) << bad;
    }
}

TEST(FlowerBookStore, AnUnwritableIdWritesNothing) {
    platform::MemoryDefaults defaults;
    FlowerBook book;
    // These bytes aren't valid UTF-8, which JSON text requires. save() has to return normally and
    // leave the store untouched.
    book.kinds["\xff\xfe"] = 1;
    book.save("s", defaults);
    EXPECT_FALSE(defaults.object("flowers.v1.s"));
}

} // namespace
} // namespace fernlow::circle
