/*
 * Checks the small hand-drawn note: its byte form and how raw strokes are reduced to fit it.
 * capturing() takes points from 0 to 1, rounds them to 255 steps, drops those that add little to
 * the shape and keeps the total within 240. fromBytes() accepts only well-formed notes, and
 * bytes() writes what both produce. A receiver must end up with the same strokes as the sender, so
 * the tests compare quantized points and not the raw input.
 */
#include "Records/GlassDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fernlow::circle {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Stroke = GlassDrawing::Stroke;

// A point given in quantization units.
GlassDrawing::Point cell(int x, int y) { return {static_cast<float>(x) / 255.0f, static_cast<float>(y) / 255.0f}; }

// The byte form of strokes of single points, written out by hand.
Bytes dots(int strokes) {
    // Version 1 comes first, then for each stroke a point count and that many x, y pairs. A dot
    // takes 3 bytes, so 40 of them make 121.
    Bytes bytes{1};
    for (int i = 0; i < strokes; ++i) {
        bytes.insert(bytes.end(), {1, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)});
    }
    return bytes;
}

TEST(GlassDrawingBytes, OneDotIsFourBytes) {
    const std::optional<GlassDrawing> d = GlassDrawing::capturing({{{0.2f, 0.5f}}});
    ASSERT_TRUE(d);
    // 0.2 × 255 = 51 and 0.5 × 255 = 127.5, which rounds away from zero.
    EXPECT_EQ(d->bytes(), (Bytes{1, 1, 51, 128}));
    ASSERT_EQ(d->strokes().size(), 1u);
    // The drawing holds the rounded point, 128/255 and not 0.5, which is why decoding its bytes
    // gives an equal drawing.
    EXPECT_FLOAT_EQ(d->strokes()[0][0][1], 128.0f / 255.0f);
    EXPECT_EQ(GlassDrawing::fromBytes(d->bytes()), d);
}

TEST(GlassDrawingBytes, DecodesWellFormedNotes) {
    // Version 1, a stroke of two points, (0, 255) and (10, 20), then a stroke of one point, (7,
    // 9).
    const std::optional<GlassDrawing> d = GlassDrawing::fromBytes(Bytes{1, 2, 0, 255, 10, 20, 1, 7, 9});
    ASSERT_TRUE(d);
    ASSERT_EQ(d->strokes().size(), 2u);
    EXPECT_EQ(d->strokes()[0], (Stroke{{0, 1}, {10 / 255.0f, 20 / 255.0f}}));
    EXPECT_EQ(d->strokes()[1], (Stroke{{7 / 255.0f, 9 / 255.0f}}));
    EXPECT_TRUE(GlassDrawing::fromBytes(dots(40)));
}

TEST(GlassDrawingBytes, RefusesMalformedOrOversizedNotes) {
    // Two strokes of 120 points give exactly 240 in 1 + 2 × 241 = 483 bytes.
    Bytes full{1};
    for (int s = 0; s < 2; ++s) {
        full.push_back(120);
        full.insert(full.end(), 240, 3);
    }
    Bytes over = full;
    // Index 242 is the count byte of the second stroke, after the version and the first stroke's
    // 241 bytes. With one more point added the note is well formed and 485 bytes long, so only the
    // point total is wrong.
    over[1 + 241] = 121; // 241 points in all
    over.insert(over.end(), {3, 3});
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"too short", {1, 1, 5}},
        {"wrong version", {2, 1, 5, 5}},
        {"a stroke of no points", {1, 0, 5, 5}},
        {"one byte more than the strokes need", {1, 1, 5, 5, 9}},
        {"last stroke cut short", {1, 1, 5, 5, 2, 1, 1, 1}},
        {"a 41st stroke, though short enough", dots(41)},
        {"more than 240 points", over},
        {"longer than 521 bytes", Bytes(522, 1)},
    };
    // 521 is the most a valid note can need: 1 for the version, 40 counts and 240 points of 2
    // bytes.
    for (const auto& c : cases) {
        EXPECT_FALSE(GlassDrawing::fromBytes(c.bytes)) << c.name;
    }
    EXPECT_TRUE(GlassDrawing::fromBytes(full)) << "exactly 240 points";
}

TEST(GlassDrawingCapture, RefusesWhatCannotBeANote) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(GlassDrawing::capturing({}));
    // One empty stroke spoils the whole drawing, even beside a good one.
    EXPECT_FALSE(GlassDrawing::capturing({{{0.1f, 0.1f}}, {}}));
    EXPECT_FALSE(GlassDrawing::capturing({{{1.01f, 0.1f}}}));
    EXPECT_FALSE(GlassDrawing::capturing({{{0.5f, -0.001f}}}));
    EXPECT_FALSE(GlassDrawing::capturing({{{nan, 0.5f}}}));
    EXPECT_FALSE(GlassDrawing::capturing(std::vector<Stroke>(41, Stroke{{0.5f, 0.5f}})));
    EXPECT_TRUE(GlassDrawing::capturing(std::vector<Stroke>(40, Stroke{{0.5f, 0.5f}})));
}

TEST(GlassDrawingCapture, KeepsOnlyThePointsThatShape) {
    // A straight line of 300 points keeps its two ends.
    Stroke line;
    for (int i = 0; i < 300; ++i) {
        // Dividing by 299 makes the last x exactly 1, so the ends land on cells 0 and 255.
        line.push_back({static_cast<float>(i) / 299.0f, 0.5f});
    }
    std::optional<GlassDrawing> d = GlassDrawing::capturing({line});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->strokes()[0], (Stroke{cell(0, 128), cell(255, 128)}));

    // Points that quantize alike collapse to one.
    d = GlassDrawing::capturing({{{0.1f, 0.1f}, {0.1001f, 0.1001f}, {0.1002f, 0.1f}}});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bytes(), (Bytes{1, 1, 26, 26}));

    // One unit above a level chord weighs 0.25 and stays; close to a slanted chord, with the vertical halved, goes.
    d = GlassDrawing::capturing({{cell(0, 100), cell(50, 99), cell(100, 100)}, {cell(0, 0), cell(1, 0), cell(2, 1)}});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->strokes()[0].size(), 3u);
    EXPECT_EQ(d->strokes()[1], (Stroke{cell(0, 0), cell(2, 1)}));
}

TEST(GlassDrawingCapture, SpendsThePointBudgetOnTheLargestBends) {
    // Ten zigzag strokes of 60 points: far more corners than the budget of 240 points.
    std::vector<Stroke> strokes;
    for (int s = 0; s < 10; ++s) {
        Stroke zigzag;
        for (int i = 0; i < 60; ++i) {
            // The depths run from 2 to 82 in steps of 10, so the bends differ in size and there is
            // something to choose between. For i = 1 and s = 0 it is 2 + 7 × 10 = 72.
            const int depth = 2 + ((i * 7 + s) % 9) * 10;
            zigzag.push_back(cell(i * 4, i % 2 == 0 ? 20 + s * 2 : 20 + s * 2 + depth));
        }
        strokes.push_back(zigzag);
    }
    const std::optional<GlassDrawing> d = GlassDrawing::capturing(strokes);
    ASSERT_TRUE(d);
    std::size_t total = 0;
    for (const Stroke& s : d->strokes()) {
        total += s.size();
        // The address difference gives the stroke's index, which works because s is a reference
        // into the vector. Strokes keep their order, and their end points survive whatever the
        // budget.
        EXPECT_EQ(s.front(), strokes[&s - d->strokes().data()].front());
        EXPECT_EQ(s.back(), strokes[&s - d->strokes().data()].back());
    }
    // The 600 points are cut to exactly 240, so no part of the budget is wasted.
    EXPECT_EQ(total, 240u);
    EXPECT_LE(d->bytes().size(), GlassDrawing::maxBytes);
}

TEST(GlassDrawingCapture, ReceiverReencodesToTheSameStrokes) {
    std::vector<Stroke> strokes;
    for (int s = 0; s < 6; ++s) {
        Stroke curve;
        for (int i = 0; i < 80; ++i) {
            const float a = static_cast<float>(i) / 79.0f;
            // The largest swing is 0.4 × 0.8 = 0.32 around 0.5, so no point leaves the range that
            // capturing() accepts.
            curve.push_back({0.1f + 0.8f * a, 0.5f + 0.4f * std::sin(6.0f * a + static_cast<float>(s)) * (0.3f + 0.1f * s)});
        }
        strokes.push_back(curve);
    }
    const std::optional<GlassDrawing> sent = GlassDrawing::capturing(strokes);
    ASSERT_TRUE(sent);
    const std::optional<GlassDrawing> received = GlassDrawing::fromBytes(sent->bytes());
    ASSERT_TRUE(received);
    EXPECT_EQ(*received, *sent);
    // Capturing strokes that are already reduced must remove nothing more, or a drawing would lose
    // points each time it was encoded again.
    const std::optional<GlassDrawing> again = GlassDrawing::capturing(received->strokes());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->strokes(), sent->strokes());
}

} // namespace
} // namespace fernlow::circle
