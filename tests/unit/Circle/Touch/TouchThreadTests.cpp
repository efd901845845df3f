/*
 * Checks the compact JSON form of a touch thread and the trimming that makes an encoded thread fit
 * a byte limit. Outbound, a thread becomes a Wire and then JSON. Inbound, Wire::fromJson judges
 * the shape of the JSON, and fromWire then applies the limits, refusing the whole thread for some
 * faults and dropping single entries for others. The trimming tests hand fitting an encoder and
 * take their byte limits from encoding the expected result, so they hold no fixed sizes that a
 * change of format would spoil.
 */
#include "Circle/Touch/TouchThread.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fernlow::circle {
namespace {

using Wire = TouchThread::Wire;
using WireTouch = TouchThread::WireTouch;

// With the default count and reply, and last equal to at, the touch has nothing but its id and
// time to write on the wire.
Touch touch(std::string id, double at, double last, int count = 1, std::optional<std::string> reply = std::nullopt) {
    return {std::move(id), "p-a", "p-b", at, last, count, std::move(reply)};
}

std::vector<std::uint8_t> asBytes(const std::string& text) { return {text.begin(), text.end()}; }

// Has the shape fitting expects of an encoder: bytes, or an empty optional when encoding fails.
// This one has no failing path.
std::optional<std::vector<std::uint8_t>> encodeWire(const TouchThread& thread) {
    return asBytes(thread.wire().toJson().dump());
}

TEST(TouchThreadWire, WritesOnlyWhatDiffersFromTheDefaults) {
    TouchThread thread{"p-a", "p-b", {}, {}};
    // Times are rounded before last is compared with at. For "close", 100.2 and 100.4 both become
    // 100, so "l" is left out; for "apart", 100.4 becomes 100 and 100.6 becomes 101, so "l" is
    // written. "late" is listed first here but must come out last, as entries are ordered by time.
    thread.touches = {touch("late", 300, 300, 1, "r1"), touch("single", 100, 100),
                      touch("close", 100.2, 100.4, 2), touch("apart", 100.4, 100.6)};
    // Receipts are ordered by time too, so y at 20 comes before x at 51 (50.5 rounds up). On the
    // wire, delivered is 2 and opened is 3.
    thread.receipts["x"] = {TouchState::opened, 50.5};
    thread.receipts["y"] = {TouchState::delivered, 20.4};
    const nlohmann::json json = thread.wire().toJson();
    EXPECT_EQ(json, nlohmann::json::parse(R"({
        "v": 1, "f": "p-a", "o": "p-b",
        "t": [{"i": "single", "a": 100}, {"i": "close", "a": 100, "n": 2}, {"i": "apart", "a": 100, "l": 101},
              {"i": "late", "a": 300, "r": "r1"}],
        "k": [{"i": "y", "s": 2, "a": 20}, {"i": "x", "s": 3, "a": 51}]})"));

    // Empty lists are still written out, because the reader refuses a thread that has no "k".
    const TouchThread empty{"p-a", "p-b", {}, {}};
    EXPECT_EQ(empty.wire().toJson(), nlohmann::json::parse(R"({"v":1,"f":"p-a","o":"p-b","t":[],"k":[]})"));
    EXPECT_EQ(TouchThread::fromWire(Wire::fromJson(empty.wire().toJson()).value()), empty);
}

TEST(TouchThreadWire, ReadsBackWholeSecondsAndDefaults) {
    // Version 2 is accepted as well as 1, and 5.0 counts as a whole number. An absent "l" reads
    // back as the value of "a", and an absent "n" as 1, so t1 becomes 100, 100 and a count of 1.
    const auto wire = Wire::fromJson(nlohmann::json::parse(
        R"({"v":2,"f":"p-a","o":"p-b","t":[{"i":"t1","a":100},{"i":"t2","a":5.0,"l":9,"n":999,"r":"t0"}],"k":[]})"));
    ASSERT_TRUE(wire.ok()) << wire.error().message;
    const auto thread = TouchThread::fromWire(wire.value());
    ASSERT_TRUE(thread);
    EXPECT_EQ(TouchThread::fromWireJson(wire.value().toJson()), thread);
    // fromWireJson runs both stages: this JSON has the right shape but fails the limits, as sender
    // and addressee are the same, while the bare array below already fails on shape.
    EXPECT_EQ(TouchThread::fromWireJson(nlohmann::json::parse(R"({"v":1,"f":"p-a","o":"p-a","t":[],"k":[]})")),
              std::nullopt);
    EXPECT_EQ(TouchThread::fromWireJson(nlohmann::json::array()), std::nullopt);
    ASSERT_EQ(thread->touches.size(), 2u);
    EXPECT_EQ(thread->touches[0], touch("t1", 100, 100));
    EXPECT_EQ(thread->touches[1], touch("t2", 5, 9, 999, "t0"));

    // In order: no version, no receipts, a touch without an id, a count given as text, a receipt
    // without a state, a fractional version, and a root that is not an object. One malformed entry
    // fails the whole parse, unlike the out-of-range values that fromWire drops one by one.
    for (const char* bad : {R"({"f":"p-a","o":"p-b","t":[],"k":[]})", R"({"v":1,"f":"p-a","o":"p-b","t":[]})",
                            R"({"v":1,"f":"p-a","o":"p-b","t":[{"a":1}],"k":[]})",
                            R"({"v":1,"f":"p-a","o":"p-b","t":[{"i":"x","a":1,"n":"2"}],"k":[]})",
                            R"({"v":1,"f":"p-a","o":"p-b","t":[],"k":[{"i":"x","a":1}]})",
                            R"({"v":1.5,"f":"p-a","o":"p-b","t":[],"k":[]})", R"([])"}) {
        EXPECT_FALSE(Wire::fromJson(nlohmann::json::parse(bad)).ok()) << bad;
    }
}

TEST(TouchThreadWire, ThreadLimitsRejectTheWholeThread) {
    // The baseline must pass by itself; otherwise the cases below could be refused for a reason
    // other than the one change each makes.
    const Wire good{1, "p-a", "p-b", {}, {}};
    EXPECT_TRUE(TouchThread::fromWire(good));
    struct Case {
        const char* what;
        Wire wire;
    };
    std::vector<Case> cases;
    // Each case changes its own copy of the baseline, so changes do not add up from case to case.
    auto add = [&](const char* what, auto change) {
        Wire w = good;
        change(w);
        cases.push_back({what, w});
    };
    add("version 0", [](Wire& w) { w.v = 0; });
    add("an empty sender", [](Wire& w) { w.f.clear(); });
    add("a 65-byte addressee", [](Wire& w) { w.o = std::string(65, 'o'); });
    add("sender and addressee alike", [](Wire& w) { w.o = w.f; });
    add("33 touches", [](Wire& w) { w.t.assign(33, WireTouch{"t", 1, {}, {}, {}}); });
    add("49 receipts", [](Wire& w) {
        for (int i = 0; i < 49; ++i) w.k.push_back({"r" + std::to_string(i), 2, 1});
    });
    for (const Case& c : cases) EXPECT_EQ(TouchThread::fromWire(c.wire), std::nullopt) << c.what;

    // Sits exactly on the limits that the cases above overstep by one: 64 bytes of sender, 32
    // touches and 48 receipts.
    Wire most = good;
    most.f = std::string(64, 'f');
    most.t.assign(32, WireTouch{"t", 1, {}, {}, {}});
    // The ids must differ here, since receipts that share an id collapse into one and the count
    // would fall short of 48.
    for (int i = 0; i < 48; ++i) most.k.push_back({"r" + std::to_string(i), 2, 1});
    const auto thread = TouchThread::fromWire(most);
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->touches.size(), 32u); // duplicate ids are kept
    EXPECT_EQ(thread->receipts.size(), 48u);
}

TEST(TouchThreadWire, BadEntriesAreDroppedAndBadRepliesRemoved) {
    const std::string id24(24, 'i');
    const std::string id25(25, 'i');
    Wire wire{1, "p-a", "p-b", {}, {}};
    // The first four touches go: an empty id, an id of 25 bytes, and counts of 0 and 1000. An id
    // of 24 bytes and a count of 999 are still in range. A reply id that is too long or empty
    // costs the touch its reply but not its place.
    wire.t = {{"", 1, {}, {}, {}},     {id25, 1, {}, {}, {}},   {"n0", 1, {}, 0, {}},   {"n1000", 1, {}, 1000, {}},
              {id24, 1, {}, 999, {}}, {"r25", 2, {}, {}, id25}, {"r0", 3, {}, {}, ""}};
    // States 0, 1 and 5 are dropped, as are the empty and the overlong id. The second "dup" has
    // the earlier time, 3 against 5, so the newest time does not decide which one stays.
    wire.k = {{"s0", 0, 1}, {"s1", 1, 1}, {"s5", 5, 1}, {"", 2, 1}, {id25, 2, 1}, {"dup", 2, 5}, {"dup", 4, 3}};
    const auto thread = TouchThread::fromWire(wire);
    ASSERT_TRUE(thread);
    ASSERT_EQ(thread->touches.size(), 3u);
    EXPECT_EQ(thread->touches[0], touch(id24, 1, 1, 999));
    EXPECT_EQ(thread->touches[1], touch("r25", 2, 2));
    EXPECT_EQ(thread->touches[2], touch("r0", 3, 3));
    ASSERT_EQ(thread->receipts.size(), 1u);
    EXPECT_EQ(thread->receipts.at("dup"), (TouchThread::Receipt{TouchState::replied, 3})); // the later one
}

TEST(TouchThreadFitting, DropsTheOldestFirstUntilTheEncodingFits) {
    TouchThread thread{"p-a", "p-b", {}, {}};
    // A touch's age goes by its last time, which gives the removal order t1 (20), k1 (20), k2
    // (30), t2 (40), t3 (60). The list itself is out of order, so trimming cannot simply cut from
    // the front.
    thread.touches = {touch("t2", 10, 40), touch("t1", 5, 20), touch("t3", 50, 60)};
    thread.receipts["k1"] = {TouchState::delivered, 20}; // as old as t1: the touch goes first
    thread.receipts["k2"] = {TouchState::opened, 30};

    int encodings = 0;
    const auto count = [&encodings](const TouchThread& t) {
        ++encodings;
        return encodeWire(t);
    };
    const auto whole = thread.fitting(10000, count);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->thread, thread);
    EXPECT_EQ(whole->bytes, *encodeWire(thread));
    // A thread that fits at once is encoded a single time, and those bytes are the ones returned.
    EXPECT_EQ(encodings, 1);

    // Fits once two items are gone: t1, then k1.
    TouchThread expected = thread;
    expected.touches.erase(expected.touches.begin() + 1);
    expected.receipts.erase("k1");
    // The limit equals the size of the expected encoding, so a result of exactly the limit has to
    // count as fitting.
    const auto trimmed = thread.fitting(encodeWire(expected)->size(), encodeWire);
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(trimmed->thread, expected);

    EXPECT_EQ(thread.fitting(10, encodeWire), std::nullopt); // nothing left to drop
    // An encoder that fails ends the attempt, however generous the limit.
    EXPECT_EQ(thread.fitting(10000, [](const TouchThread&) { return std::optional<std::vector<std::uint8_t>>(); }),
              std::nullopt);
}

TEST(TouchThreadFitting, RemovesEveryCopyOfAnIdAndGivesUpAfterEightyRemovals) {
    TouchThread thread{"p-a", "p-b", {}, {}};
    thread.touches = {touch("dup", 1, 1), touch("keep", 2, 2), touch("dup", 3, 3)};
    // The oldest item is the first "dup", and removing it by id also takes the copy at 3, which is
    // newer than "keep". Were one copy removed at a time, "keep" would go next and the wrong touch
    // would be left.
    const auto fitted = thread.fitting(encodeWire(TouchThread{"p-a", "p-b", {touch("keep", 2, 2)}, {}})->size(),
                                       encodeWire);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->thread.touches, std::vector<Touch>{touch("keep", 2, 2)});

    TouchThread big{"p-a", "p-b", {}, {}};
    // The times rise with the index, so r0 is removed first and r79 would be the eightieth to go.
    for (int i = 0; i < 90; ++i) big.receipts["r" + std::to_string(i)] = {TouchState::delivered, double(i)};
    // 80 removals leave ten receipts; the encoding of exactly ten does not count, since the 80th removal ends it.
    TouchThread ten = big;
    for (int i = 0; i < 80; ++i) ten.receipts.erase("r" + std::to_string(i));
    EXPECT_EQ(big.fitting(encodeWire(ten)->size(), encodeWire), std::nullopt);
    TouchThread eleven = big;
    for (int i = 0; i < 79; ++i) eleven.receipts.erase("r" + std::to_string(i));
    // Removal 79 leaves r79 to r89, eleven receipts that match the limit exactly, so the search
    // succeeds one step before it would give up.
    const auto after79 = big.fitting(encodeWire(eleven)->size(), encodeWire);
    ASSERT_TRUE(after79);
    EXPECT_EQ(after79->thread.receipts.size(), 11u);
}

} // namespace
} // namespace fernlow::circle
