/*
 * Checks the room that holds one circle's flock: it adds and edits sheep, stamps changes, stores
 * the state and queues pulses for the scene. Rooms get a fixed writer number in these tests, so
 * the stamps they hand out can be worked out by hand. A stamp has a count in its upper 32 bits and
 * the writer in its lower 32. Where a test needs stored state, it passes a MemoryDefaults;
 * otherwise the room runs on nullptr. The revision and serial counters show whether a call had any
 * effect.
 */
#include "Records/FlockRoom.h"
#include "Records/MemberPath.h"
#include "Platform/ManualClock.h"
#include "Platform/MemoryDefaults.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fernlow::circle {
namespace {

// One step of a stamp's count: high + 7 is count 1 by writer 7. Keys below this value belong to
// natural sheep, keys from it upwards to placed ones.
constexpr std::uint64_t high = 1ull << 32;

TEST(FlockRoom, SeedAndSharedClock) {
    platform::ManualClock clock(1767139200);
    FlockRoom room("ab12", nullptr, 9, clock);
    EXPECT_EQ(room.seed(), MemberPath::hash("ab12", 7627120));
    EXPECT_EQ(room.writer(), 9u);
    EXPECT_EQ(room.now(), 1767139200);
    EXPECT_FALSE(room.online());
    // With no writer passed the room draws its own, which must not be zero.
    FlockRoom drawn("ab12", nullptr);
    EXPECT_NE(drawn.writer(), 0u);
}

TEST(FlockRoom, StampsCountAboveEverythingSeenAndNameTheWriter) {
    platform::MemoryDefaults defaults;
    FlockState stored;
    stored.changes[3] = {0x3'0000'0009ull, std::nullopt, false, std::nullopt};
    // The store has to be filled before the room is built, because nothing later in the test tells
    // the room to load.
    defaults.set("pasture.v1.room", platform::DefaultsValue(stored.bytes()));
    FlockRoom room("room", &defaults, 5);
    EXPECT_EQ(room.state(), stored);
    // The highest count seen is 3, from writer 9, so the next stamp is count 4 with this room's
    // own writer 5 in the low half.
    EXPECT_EQ(room.add({1, -20}), 0x4'0000'0005ull);
}

TEST(FlockRoom, AddPlacesRoundedSheepWithinTheBoundsAndStoresTheState) {
    platform::MemoryDefaults defaults;
    FlockRoom room("room", &defaults, 7);
    // x may not pass 160 and y has to lie from -70 to -6. A refused add, NaN included, returns no
    // key and leaves the revision at 0.
    EXPECT_EQ(room.add({161, -20}), std::nullopt);
    EXPECT_EQ(room.add({0, -5}), std::nullopt);
    EXPECT_EQ(room.add({0, -71}), std::nullopt);
    EXPECT_EQ(room.add({std::nanf(""), -20}), std::nullopt);
    EXPECT_EQ(room.revision(), 0);

    const auto key = room.add({1.234f, -6.5f});
    ASSERT_TRUE(key);
    // The key of a placed sheep is the stamp of its add: count 1, writer 7.
    EXPECT_EQ(*key, high + 7);
    EXPECT_EQ(room.state().changes.at(*key).point, (scene::float2{1.23f, -6.5f}));
    EXPECT_EQ(room.revision(), 1);
    EXPECT_TRUE(room.pending()); // offline: kept for the next publish

    // A second room with another writer reads the same state back, so the rounded point was stored
    // and not just held in memory.
    FlockRoom again("room", &defaults, 8);
    EXPECT_EQ(again.state(), room.state());
    room.erase();
    EXPECT_FALSE(defaults.object("pasture.v1.room"));
}

TEST(FlockRoom, AtMostEighteenPlacedSheepStay) {
    FlockRoom room("room", nullptr, 1);
    std::vector<std::uint64_t> keys;
    // Every x from 0 to 19 is in bounds, so each add yields a key to dereference. The counts run
    // from 1 to 20, and the two oldest sheep give way to keep 18.
    for (int i = 0; i < 20; ++i) keys.push_back(*room.add({static_cast<float>(i), -10}));
    EXPECT_EQ(room.state().changes.size(), 18u);
    EXPECT_FALSE(room.state().changes.contains(keys[0]));
    EXPECT_FALSE(room.state().changes.contains(keys[1]));
    EXPECT_TRUE(room.state().changes.contains(keys[19]));
}

TEST(FlockRoom, EditRules) {
    FlockRoom room("room", nullptr, 3);
    // A natural sheep needs no earlier entry: the first edit creates one.
    room.edit(4, CircleMember::Mood::happy, false);
    EXPECT_EQ(room.state().changes.at(4).mood, CircleMember::Mood::happy);
    EXPECT_EQ(room.revision(), 1);

    room.edit(high * 9, CircleMember::Mood::happy, false); // an unknown placed sheep
    EXPECT_EQ(room.revision(), 1);

    const auto key = *room.add({2, -12});
    // An edit must carry the point over, or changing a mood would lose the sheep's place.
    room.edit(key, CircleMember::Mood::tired, false);
    EXPECT_EQ(room.state().changes.at(key).point, (scene::float2{2, -12}));
    EXPECT_EQ(room.state().changes.at(key).mood, CircleMember::Mood::tired);
    room.edit(key, std::nullopt, true);
    EXPECT_TRUE(room.state().changes.at(key).gone);
    const auto revision = room.revision();
    room.edit(key, CircleMember::Mood::happy, false); // a removed sheep stays removed
    EXPECT_EQ(room.revision(), revision);
    EXPECT_TRUE(room.state().changes.at(key).gone);
}

TEST(FlockRoom, PulsesQueueForTheSceneNumberedAndBounded) {
    FlockRoom room("room", nullptr, 3);
    // The numbers run from 1 to 33 and the queue holds 32, so number 1 is dropped and the front is
    // number 2.
    for (int i = 0; i < 33; ++i) room.pulse(FlockRoom::Pulse::Kind::hop, static_cast<std::uint64_t>(i));
    ASSERT_EQ(room.pulses().size(), 32u);
    EXPECT_EQ(room.pulses().front().number, 2);
    EXPECT_EQ(room.pulses().back().number, 33);
    EXPECT_EQ(room.serial(), 33);
    room.pulse(FlockRoom::Pulse::Kind::check, 99);
    EXPECT_EQ(room.serial(), 33); // checks are never played
    // Disconnecting empties the queue but keeps the serial, so the numbering does not start over.
    room.disconnect();
    EXPECT_TRUE(room.pulses().empty());
    EXPECT_EQ(room.serial(), 33);
}

TEST(FlockRoom, ResetStartsANewGenerationAndSleepCountsOnce) {
    FlockRoom room("room", nullptr, 2);
    room.edit(1, CircleMember::Mood::calm, false);
    room.reset();
    // The edit took count 1, so the reset takes count 2 with writer 2, and that stamp becomes the
    // generation.
    EXPECT_EQ(room.state().generation, 2 * high + 2);
    EXPECT_TRUE(room.state().changes.empty());
    room.sleep();
    room.sleep();
    EXPECT_EQ(room.sleepRevision(), 1);
    EXPECT_TRUE(room.awaitingWake());
}

TEST(FlockRoomPulse, JsonRoundTrip) {
    FlockRoom::Pulse pulse;
    pulse.kind = FlockRoom::Pulse::Kind::cast;
    // Both values need all 64 bits. A JSON reader that went through a double would keep only 53 of
    // them.
    pulse.generation = 0xFFFF'FFFF'FFFF'FFFFull;
    pulse.key = 0x8000'0000'0000'0001ull;
    pulse.detail = -3;
    pulse.nonce = Uuid::random();
    pulse.cast = FlockRoom::Cast{Uuid::random(), {1.5f, -20}, {0.25f, 0.5f}, 2, 1};
    const auto text = pulse.toJson().dump();
    const auto back = FlockRoom::Pulse::fromJson(nlohmann::json::parse(text));
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(back.value(), pulse);
    EXPECT_NE(text.find("18446744073709551615"), std::string::npos); // every bit of a 64-bit value, exactly

    for (const char* key : {"kind", "generation", "key", "detail", "nonce"}) {
        auto j = pulse.toJson();
        j.erase(key);
        EXPECT_FALSE(FlockRoom::Pulse::fromJson(j).ok()) << key;
    }
    auto j = pulse.toJson();
    j["kind"] = "wave";
    EXPECT_FALSE(FlockRoom::Pulse::fromJson(j).ok());
}

TEST(FlockRoomCast, ValidWithinTheBounds) {
    // The point sits exactly on two bounds, which are therefore inclusive. Each bad cast below
    // starts again from this one, so a single field is at fault each time.
    const FlockRoom::Cast good{Uuid::random(), {160, -6}, {3.9f, 1.9f}, 5, 2};
    EXPECT_TRUE(good.valid());
    auto bad = good;
    bad.point.y = -5.9f;
    EXPECT_FALSE(bad.valid());
    bad = good;
    bad.origin.x = 4;
    EXPECT_FALSE(bad.valid());
    bad = good;
    bad.radius = std::nanf("");
    EXPECT_FALSE(bad.valid());
    bad = good;
    bad.scale = 0.09f;
    EXPECT_FALSE(bad.valid());
}

} // namespace
} // namespace fernlow::circle
