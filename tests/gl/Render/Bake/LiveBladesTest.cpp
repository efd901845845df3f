/*
 * Builds blade records by hand as raw bytes and checks the two steps that turn them into something
 * drawable. Compacting drops the unmarked slots, and the layout derives runs by distance, a ground
 * rectangle and the camera values from the records that remain. No GPU is involved, so a wrong
 * result points at the byte offsets or at the arithmetic.
 */
#include "Render/Bake/LiveBlades.h"
#include "SceneBase/Camera.h"

#include <gtest/gtest.h>

#include <cstring>

namespace fernlow::render {
namespace {

using Bytes = LiveBlades::Bytes;

// Appends one record of stride bytes: x at offset 0, z at 8, a 16-bit mark at 12 and the key as a
// float at 36, with the other bytes zero apart from byte 20. The whole part of the key must fit 0
// to 255 for the cast; 12.9 is stored there as 12.
void putRecord(Bytes& bytes, float x, float z, std::uint16_t mark, float key) {
    std::uint8_t record[LiveBlades::stride] = {};
    std::memcpy(record + 0, &x, 4);
    std::memcpy(record + 8, &z, 4);
    std::memcpy(record + 12, &mark, 2);
    record[20] = static_cast<std::uint8_t>(key); // some shader data to carry along
    std::memcpy(record + 36, &key, 4);
    bytes.insert(bytes.end(), record, record + LiveBlades::stride);
}

const BakeSettings settings{320, 200, 4, 7, false};

TEST(LiveBladesCompact, KeepsOnlyMarkedRecordsInSlotOrder) {
    Bytes raw;
    // The 7 shows that a mark other than 1 counts too, so slots 1, 2, 5 and 7 stay. Each x holds
    // its slot number, which tells the survivors apart.
    const std::uint16_t marks[] = {0, 1, 1, 0, 0, 7, 0, 1};
    for (int i = 0; i < 8; ++i) putRecord(raw, static_cast<float>(i), 0, marks[i], static_cast<float>(i));
    const Bytes out = LiveBlades::compact(raw, 8);
    ASSERT_EQ(out.size(), 4 * LiveBlades::stride);
    const float expected[] = {1, 2, 5, 7};
    for (int i = 0; i < 4; ++i) {
        float x;
        std::memcpy(&x, out.data() + static_cast<std::size_t>(i) * LiveBlades::stride, 4);
        EXPECT_EQ(x, expected[i]);
    }
    // Only slot 0 is looked at, and its mark is 0.
    EXPECT_TRUE(LiveBlades::compact(raw, 1).empty());
    // Slots beyond the bytes given are not read.
    EXPECT_EQ(LiveBlades::compact(raw, 100).size(), 4 * LiveBlades::stride);
}

TEST(LiveBladesLayout, OneRecordGivesOneRunAndATwoMetreGround) {
    Bytes one;
    putRecord(one, 3, -9, 1, 10);
    const auto layout = LiveBlades::layout(one, settings, scene::Theme::golden());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->count, 1);
    ASSERT_EQ(layout->runs.size(), 1u);
    EXPECT_EQ(layout->runs[0], (LiveBlades::Run{0, 1, 3, 1.0f}));
    // The rectangle reaches one metre to each side of the record at (3, -9): the corner is (3 - 1,
    // -9 - 1) and the extent is 2 by 2.
    EXPECT_EQ(layout->ground, (scene::float4{2, -10, 2, 2}));
}

TEST(LiveBladesLayout, RecordsAreGroupedByDistance) {
    struct Case {
        std::vector<float> keys;
        std::vector<LiveBlades::Run> runs;
    };
    // A run holds its first record, its record count and two values that depend on distance. The
    // keys pin the steps between 12.9 and 13 and between 23.9 and 24: 5 | 13, 20, 23.9 | 24, 50
    // gives starts 0, 1, 4 and counts 1, 3, 2. A distance range without records gives no run.
    const Case cases[] = {
        {{2, 5, 12.9f}, {{0, 3, 3, 1.0f}}},
        {{24, 30, 40}, {{0, 3, 1, 1.18f}}},
        {{5, 13, 20, 23.9f, 24, 50}, {{0, 1, 3, 1.0f}, {1, 3, 2, 1.0f}, {4, 2, 1, 1.18f}}},
        {{14, 15}, {{0, 2, 2, 1.0f}}},
    };
    for (const Case& c : cases) {
        Bytes records;
        for (float key : c.keys) putRecord(records, key, -key, 1, key);
        const auto layout = LiveBlades::layout(records, settings, scene::Theme::golden());
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->runs, c.runs) << c.keys.size() << " records from " << c.keys.front();
    }
}

TEST(LiveBladesLayout, RefusesPartialRecords) {
    Bytes records;
    putRecord(records, 0, 0, 1, 1);
    records.push_back(0);
    EXPECT_FALSE(LiveBlades::layout(records, settings, scene::Theme::golden()));
    EXPECT_FALSE(LiveBlades::layout(Bytes(39), settings, scene::Theme::golden()));
    // No bytes at all are refused too, rather than giving a layout with a count of 0.
    EXPECT_FALSE(LiveBlades::layout(Bytes(), settings, scene::Theme::golden()));
}

TEST(LiveBladesLayout, ApexAndZoneComeFromTheBakeCamera) {
    Bytes records;
    putRecord(records, 0, -5, 1, 5);
    const scene::Theme& theme = scene::Theme::golden();
    const auto layout = LiveBlades::layout(records, settings, theme);
    ASSERT_TRUE(layout);
    // The aspect repeats the 320 by 200 of the shared settings, so the two must change together.
    const scene::Camera camera = scene::Camera::scene(320.0f / 200.0f, theme);
    const scene::float2 g = scene::normalize(camera.forward.xz());
    // The apex lies 0.7 behind the camera along its level heading. It is a ground point, so its y
    // holds the world's z.
    EXPECT_FLOAT_EQ(layout->apex.x, camera.position.x - 0.7f * g.x);
    EXPECT_FLOAT_EQ(layout->apex.y, camera.position.z - 0.7f * g.y);
    EXPECT_EQ(layout->zone.z, 14.0f);
    EXPECT_EQ(layout->zone.w, 38.0f);
    EXPECT_EQ(layout->viewProj, camera.proj * camera.view);
}

} // namespace
} // namespace fernlow::render
