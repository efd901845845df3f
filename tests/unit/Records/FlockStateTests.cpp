/*
 * Pins down the byte form of the flock state and the rules for merging two states. The small
 * writers below build byte strings by hand, so that bytes() and parse() are checked against the
 * layout and not merely against each other. They check nothing themselves, which lets the
 * rejection test write faulty input with them. The merge tests work on FlockState values directly
 * and look at removal, stamps, generations and the limit of 18 placed sheep. A fixed hex string at
 * the end ties the format to bytes made outside this program.
 */
#include "Records/FlockState.h"

#include <gtest/gtest.h>

namespace fernlow::circle {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Mood = CircleMember::Mood;
// One step of the count in a stamp's upper half, and also the lowest key a placed sheep may have.
constexpr std::uint64_t high = 1ull << 32;

// The defaults give an entry with a stamp only: no mood, not gone and no point, as for a natural
// sheep with nothing set.
FlockState::Entry entry(std::uint64_t stamp, std::optional<Mood> mood = std::nullopt, bool gone = false,
                        std::optional<scene::float2> point = std::nullopt) {
    return {stamp, mood, gone, point};
}

void put64(Bytes& b, std::uint64_t v) {
    // Lowest byte first: high + 9 becomes 09 00 00 00 01 00 00 00.
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put16(Bytes& b, std::int16_t v) {
    // Going through the unsigned type keeps the bit pattern of a negative number: -3025 is 0xF42F
    // and is written as 2F F4.
    b.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) & 0xFF));
    b.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
}

Bytes header(std::uint64_t generation = 0, std::uint8_t theme = 0) {
    // Two letters and the version make 3 bytes; generation and landscape take 8 each and the theme
    // 1, which gives 20. The landscape is left at 0 here.
    Bytes b{'F', 'L', 1};
    put64(b, generation);
    put64(b, 0);
    b.push_back(theme);
    return b;
}

void natural(Bytes& b, std::uint8_t key, std::uint64_t stamp, std::uint8_t mood = 0) {
    // A natural entry takes 10 bytes: 1 for the key, 8 for the stamp and 1 for the mood. The key
    // byte also serves as the lead byte that tells the two entry kinds apart.
    b.push_back(key);
    put64(b, stamp);
    b.push_back(mood);
}

void placed(Bytes& b, std::uint64_t key, std::int16_t x, std::int16_t y, std::uint64_t stamp, std::uint8_t mood = 0) {
    // 0xFF can't be a natural key, so it marks a placed entry. With the 8-byte key, two 2-byte
    // coordinates in hundredths, the stamp and the mood, the entry takes 22 bytes.
    b.push_back(0xFF);
    put64(b, key);
    put16(b, x);
    put16(b, y);
    put64(b, stamp);
    b.push_back(mood);
}

TEST(FlockStateBytes, InitialStateIsTwentyBytes) {
    const Bytes expected = header();
    EXPECT_EQ(FlockState().bytes(), expected);
    EXPECT_EQ(expected.size(), 20u);
    EXPECT_EQ(FlockState::parse(expected), FlockState());
}

TEST(FlockStateBytes, NaturalEntryLayout) {
    FlockState s;
    s.changes[7] = entry(high + 9, Mood::happy);
    Bytes expected = header();
    // Key 7, then the stamp with writer 9 in its low half and count 1 in its high half, then 2 for
    // happy.
    for (std::uint8_t b : {0x07, 0x09, 0, 0, 0, 0x01, 0, 0, 0, 0x02}) expected.push_back(b);
    EXPECT_EQ(s.bytes(), expected);
    EXPECT_EQ(FlockState::parse(expected), s);
}

TEST(FlockStateBytes, PlacedEntryLayout) {
    FlockState s;
    s.generation = 3;
    s.landscape = high + 2;
    s.theme = 3;
    s.changes[high + 1] = entry(high + 1, Mood::calm, false, scene::float2{12.5f, -30.25f});
    // 12.5 is stored as 1250, bytes E2 04, and -30.25 as -3025, bytes 2F F4. The whole is the
    // 20-byte header plus one entry of 22.
    const Bytes expected{'F', 'L', 1,    3,    0,    0,    0,    0,    0,    0,    0,    2,    0,    0,    0,
                         1,   0,   0,    0,    3,    0xFF, 1,    0,    0,    0,    1,    0,    0,    0,    0xE2,
                         0x04, 0x2F, 0xF4, 1,   0,    0,    0,    1,    0,    0,    0,    1};
    EXPECT_EQ(s.bytes(), expected);
    EXPECT_EQ(FlockState::parse(expected), s);
}

TEST(FlockStateBytes, PointsKeepHundredths) {
    FlockState s;
    s.changes[high + 1] = entry(high + 1, std::nullopt, false, scene::float2{12.5f, -30.25f});
    // 1.234 is stored as 123 hundredths and comes back as 1.23. The mood byte has room for either
    // a mood or the removal mark 255, so busy is lost.
    s.changes[high + 2] = entry(high + 2, Mood::busy, true, scene::float2{1.234f, -6.5f});
    const auto back = FlockState::parse(s.bytes());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->changes.at(high + 1).point, (scene::float2{12.5f, -30.25f}));
    EXPECT_EQ(back->changes.at(high + 2).point, (scene::float2{1.23f, -6.5f}));
    EXPECT_TRUE(back->changes.at(high + 2).gone);
    EXPECT_EQ(back->changes.at(high + 2).mood, std::nullopt); // a removed sheep keeps no mood
}

TEST(FlockStateBytes, TheLargestValidStateFits) {
    FlockState s;
    for (std::uint64_t k = 0; k < FlockState::natural; ++k) s.changes[k] = entry(high + k, Mood::calm);
    for (std::uint64_t k = 0; k < 18; ++k) {
        // Stamps equal to their keys are the lowest a placed entry may have, and the point is the
        // far corner of the allowed area.
        s.changes[high * 2 + k] = entry(high * 2 + k, std::nullopt, false, scene::float2{-160, -70});
    }
    const auto bytes = s.bytes();
    // 20 for the header, 56 natural entries of 10 bytes and 18 placed ones of 22: 20 + 560 + 396 =
    // 976.
    EXPECT_EQ(bytes.size(), 976u);
    EXPECT_EQ(FlockState::parse(bytes), s);
}

TEST(FlockStateBytes, RejectsEveryFault) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    {
        Bytes b = header();
        b.resize(1125, 0);
        cases.push_back({"1125 bytes", b});
    }
    cases.push_back({"theme 4", header(0, 4)});
    {
        Bytes b = header();
        b[0] = 'X';
        cases.push_back({"bad magic", b});
    }
    {
        Bytes b = header();
        b[2] = 2;
        cases.push_back({"version 2", b});
    }
    {
        Bytes b = header();
        // The natural keys are 0 to 55, so 56 is the first one past the end.
        natural(b, 56, high);
        cases.push_back({"natural key 56", b});
    }
    {
        Bytes b = header();
        // The stamp is above the key and the point is in bounds, so only the key is at fault.
        placed(b, high - 1, 0, -1000, high);
        cases.push_back({"placed key below 2^32", b});
    }
    {
        Bytes b = header();
        // -500 is y = -5, above the upper bound of -6. In the next case 16001 is x = 160.01, one
        // hundredth too far.
        placed(b, high, 0, -500, high);
        cases.push_back({"y -500", b});
    }
    {
        Bytes b = header();
        placed(b, high, 16001, -1000, high);
        cases.push_back({"x 16001", b});
    }
    {
        Bytes b = header();
        for (std::uint64_t k = 0; k < 19; ++k) placed(b, high + k, 0, -1000, high + k);
        cases.push_back({"a 19th placed entry", b});
    }
    {
        Bytes b = header();
        natural(b, 3, high);
        // The second entry has a newer stamp, yet parse refuses the whole input and does not pick
        // a winner as merge would.
        natural(b, 3, high + 1);
        cases.push_back({"a repeated key", b});
    }
    {
        // A stamp has to be greater than the generation, since entries belong to what came after
        // the reset.
        Bytes b = header(high);
        natural(b, 3, high);
        cases.push_back({"a stamp equal to the generation", b});
    }
    {
        Bytes b = header();
        // The key is the stamp of the add, so no later change to that sheep can have a lower
        // stamp.
        placed(b, high + 5, 0, -1000, high + 4);
        cases.push_back({"a stamp below its key", b});
    }
    {
        Bytes b = header();
        natural(b, 3, FlockState::maxStamp + 1);
        cases.push_back({"a stamp beyond the limit", b});
    }
    {
        Bytes b = header();
        natural(b, 3, high, 6);
        cases.push_back({"mood byte 6", b});
    }
    {
        Bytes b = header();
        // A lead byte of 3 promises nine more bytes, and none follow.
        b.push_back(3);
        cases.push_back({"ends after the lead byte", b});
    }
    {
        Bytes b = header();
        natural(b, 3, high);
        b.pop_back();
        cases.push_back({"ends inside an entry", b});
    }
    cases.push_back({"shorter than the header", Bytes{'F', 'L', 1, 0}});
    for (const Case& c : cases) EXPECT_EQ(FlockState::parse(c.bytes), std::nullopt) << c.what;

    Bytes limit = header();
    // Counterpart to the cases above: 18 placed entries, x on its bound, y starting on its own,
    // stamps equal to keys and the removal mark as mood. All of these limits are inclusive.
    for (std::uint64_t k = 0; k < 18; ++k) placed(limit, high + k, -16000, -7000 + static_cast<int>(k), high + k, 255);
    EXPECT_TRUE(FlockState::parse(limit));
}

TEST(FlockStateMerge, RemovalWinsOtherwiseTheNewerStamp) {
    FlockState local;
    local.changes[1] = entry(high * 5, Mood::happy);     // not gone, larger stamp
    local.changes[2] = entry(high * 2, std::nullopt, true); // gone
    local.changes[3] = entry(high * 3, Mood::calm);
    local.changes[4] = entry(high * 3, Mood::calm);
    FlockState other;
    // Count 1 is older than the local count 5, but a removal beats any stamp. Key 2 shows the same
    // the other way round: the local removal outlasts a newer mood.
    other.changes[1] = entry(high * 1, std::nullopt, true);
    other.changes[2] = entry(high * 9, Mood::busy);
    other.changes[3] = entry(high * 4, Mood::tired);
    other.changes[4] = entry(high * 3, Mood::busy);
    other.changes[5] = entry(high * 1, Mood::missing);
    local.merge(other);
    EXPECT_TRUE(local.changes.at(1).gone);
    EXPECT_TRUE(local.changes.at(2).gone);
    EXPECT_EQ(local.changes.at(3).mood, Mood::tired);
    EXPECT_EQ(local.changes.at(4).mood, Mood::calm); // equal stamps keep the local entry
    EXPECT_EQ(local.changes.at(5).mood, Mood::missing);
}

TEST(FlockStateMerge, Generations) {
    FlockState local;
    local.generation = high * 2;
    local.changes[1] = entry(high * 3);
    FlockState newer;
    newer.generation = high * 4;
    newer.changes[2] = entry(high * 5);
    // Merging changes its left side, so each half of the test starts from a fresh copy of local.
    FlockState merged = local;
    merged.merge(newer);
    EXPECT_EQ(merged.generation, high * 4);
    // The newer generation discards local entry 1 and keeps only what the other side brought.
    EXPECT_EQ(merged.changes.size(), 1u);
    EXPECT_TRUE(merged.changes.contains(2));

    FlockState older;
    older.generation = high;
    older.landscape = high * 7;
    older.theme = 2;
    // This stamp is newer than anything local, but an entry from an older generation is still
    // ignored. Landscape and theme don't depend on the generation: stamp 7 beats 0, so theme 2 is
    // taken.
    older.changes[9] = entry(high * 8);
    merged = local;
    merged.merge(older);
    EXPECT_EQ(merged.generation, local.generation);
    EXPECT_EQ(merged.changes, local.changes);
    EXPECT_EQ(merged.landscape, high * 7);
    EXPECT_EQ(merged.theme, 2);
}

TEST(FlockStateMerge, TrimsToTheEighteenNewestPlacedSheep) {
    FlockState local;
    FlockState other;
    local.changes[0] = entry(high);
    for (std::uint64_t k = 0; k < 10; ++k) local.changes[high * 2 + k] = entry(high * 2 + k, {}, false, scene::float2{0, -10});
    for (std::uint64_t k = 10; k < 20; ++k) other.changes[high * 2 + k] = entry(high * 2 + k, {}, false, scene::float2{0, -10});
    local.merge(other);
    // Of 20 placed sheep the two with the lowest stamps go, leaving 18. The natural entry is the
    // oldest of all but doesn't count towards the limit, so 19 remain.
    EXPECT_EQ(local.changes.size(), 19u);
    EXPECT_FALSE(local.changes.contains(high * 2));
    EXPECT_FALSE(local.changes.contains(high * 2 + 1));
    EXPECT_TRUE(local.changes.contains(high * 2 + 2));
    EXPECT_TRUE(local.changes.contains(0));
}

// The flock state's bytes as another client writes them: packed field by field with Python's struct module from
// the written layout (tests/data/golden/wire_vectors.py), not by this program.
TEST(FlockStateGolden, BytesOfAStateWithNaturalGoneAndPlacedEntries) {
    FlockState state;
    state.generation = 0x1'0000'0003ull;
    state.landscape = 0x2'0000'0003ull;
    state.theme = 2;
    state.changes[7] = entry(0x3'0000'0009ull, Mood::happy);
    // Key 0 is set after key 7 but has to come first in the bytes, as entries are written in
    // ascending key order.
    state.changes[0] = entry(0x4'0000'0003ull, std::nullopt, true);
    state.changes[0x5'0000'0003ull] = entry(0x5'0000'0003ull, std::nullopt, false, scene::float2{12.5f, -30.25f});
    // Placed by writer 9 at count 6 and last changed by writer 3 at count 7, so key and stamp
    // differ and both must be written.
    state.changes[0x6'0000'0009ull] = entry(0x7'0000'0003ull, Mood::tired, false, scene::float2{-1.23f, -6.5f});
    const std::string golden = "464c010300000001000000030000000200000002000300000004000000ff07090000000300000002ff03"
                               "00000005000000e2042ff4030000000500000000ff090000000600000085ff76fd030000000700000004";
    Bytes expected;
    for (std::size_t i = 0; i < golden.size(); i += 2) {
        // Two hex digits make one byte, hence the step of 2.
        expected.push_back(static_cast<std::uint8_t>(std::stoi(golden.substr(i, 2), nullptr, 16)));
    }
    EXPECT_EQ(state.bytes(), expected);
    EXPECT_EQ(FlockState::parse(expected), state);
}

} // namespace
} // namespace fernlow::circle
