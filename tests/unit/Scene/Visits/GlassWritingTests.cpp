/*
 * Checks how GlassWriting::make turns a visit's reason or a captured note into timed strokes, and
 * how sample() replays them at a given time. All the timing is fixed when the writing is made:
 * strokes follow one another with hops between them, and the total is held between shortest and
 * longest. sample() then gives the pen's tip, its lift and the segments inked so far, each segment
 * holding its start in x, y and its end in z, w.
 */
#include "Scene/Visits/GlassWriting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fernlow::scene {
namespace {

using circle::GlassDrawing;
using circle::VisitReason;

GlassDrawing note(const std::vector<GlassDrawing::Stroke>& strokes) {
    std::optional<GlassDrawing> d = GlassDrawing::capturing(strokes);
    EXPECT_TRUE(d);
    return *d;
}

// The distances run up along the stroke, so the last one is its whole length.
float length(const GlassWriting::Stroke& s) { return s.distance.back(); }

TEST(GlassWriting, ReminderWordsAndTheirPace) {
    // This reason has no words of its own, so without a note there is nothing to write.
    EXPECT_FALSE(GlassWriting::make(VisitReason::hello, std::nullopt));

    const std::optional<GlassWriting> water = GlassWriting::make(VisitReason::water, std::nullopt);
    ASSERT_TRUE(water);
    ASSERT_EQ(water->strokes.size(), 4u);
    EXPECT_FLOAT_EQ(water->radius, 0.03f);
    // The first stroke of the word for water: six grid points, four of them rounded into three each.
    EXPECT_EQ(water->strokes[0].points.size(), 14u);
    // Words are laid out on a grid of 0 to 100 centred on 50. Grid point (49, 5) becomes x = -1 *
    // 0.00465 = -0.00465 and y = -0.115 - 45 * 0.00465 = -0.32425.
    EXPECT_FLOAT_EQ(water->strokes[0].points[0].x, (49 - 50) * 0.465f / 100);
    EXPECT_FLOAT_EQ(water->strokes[0].points[0].y, -0.115f + (5 - 50) * 0.465f / 100);
    EXPECT_LE(water->duration, GlassWriting::longest);
    EXPECT_FLOAT_EQ(water->strokes[0].start, 0);
    EXPECT_FLOAT_EQ(water->strokes.back().end, water->duration);
    // Within the clamp nothing is stretched: a stroke takes 0.071 s plus its length at one unit a second, and
    // the nose hops between strokes for at most 0.23 s.
    ASSERT_GT(water->duration, GlassWriting::shortest);
    ASSERT_LT(water->duration, GlassWriting::longest);
    for (std::size_t i = 0; i < water->strokes.size(); ++i) {
        const GlassWriting::Stroke& s = water->strokes[i];
        EXPECT_NEAR(s.end - s.start, 0.071f + length(s), 1e-5f);
        if (i > 0) {
            const GlassWriting::Stroke& p = water->strokes[i - 1];
            const float hop = std::hypot(s.points[0].x - p.points.back().x, s.points[0].y - p.points.back().y);
            // A hop of 0.2 takes 0.066 + 0.08 = 0.146 s; from about 0.45 on, the first part stays
            // at 0.15.
            EXPECT_NEAR(s.start - p.end, std::min(0.33f * hop, 0.15f) + 0.08f, 1e-5f);
        }
    }

    const std::optional<GlassWriting> stretch = GlassWriting::make(VisitReason::stretch, std::nullopt);
    ASSERT_TRUE(stretch);
    EXPECT_EQ(stretch->strokes.size(), 17u);
    EXPECT_FLOAT_EQ(stretch->radius, 0.0165f);
    const GlassWriting::Stroke& first = stretch->strokes[0];
    // These strokes are written 1.54 times as fast, so one of length 0.308 takes 0.071 + 0.2 =
    // 0.271 s.
    EXPECT_NEAR(first.end - first.start, 0.071f + length(first) / 1.54f, 1e-5f);
}

TEST(GlassWriting, NotesSitInTheirSquareOfTheGlass) {
    const GlassDrawing d = note({{{0, 0}, {1, 1}}});
    const std::optional<GlassWriting> w = GlassWriting::make(VisitReason::hello, d);
    ASSERT_TRUE(w);
    EXPECT_FLOAT_EQ(w->radius, 0.019f);
    ASSERT_EQ(w->strokes[0].points.size(), 2u);
    // The corners of the unit square land at (-0.48, -0.355) and (0.48, 0.125), so a note is drawn
    // twice as wide as high, and its centre (0, -0.115) is the centre of the words' grid too.
    EXPECT_FLOAT_EQ(w->strokes[0].points[0].x, -0.48f);
    EXPECT_FLOAT_EQ(w->strokes[0].points[0].y, -0.355f);
    EXPECT_FLOAT_EQ(w->strokes[0].points[1].x, 0.48f);
    EXPECT_FLOAT_EQ(w->strokes[0].points[1].y, 0.125f);
    // A note's pace depends on the reason it travels with.
    const std::optional<GlassWriting> slow = GlassWriting::make(VisitReason::water, note({{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}}));
    const std::optional<GlassWriting> brisk = GlassWriting::make(VisitReason::hello, note({{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}}));
    ASSERT_TRUE(slow && brisk);
    EXPECT_GT(slow->duration, brisk->duration);
}

TEST(GlassWriting, ADotIsOneMarkAndShortNotesAreStretched) {
    const std::optional<GlassWriting> dot = GlassWriting::make(VisitReason::hello, note({{{0.5f, 0.5f}}}));
    ASSERT_TRUE(dot);
    // A dot has no length to write, so its time comes out below the minimum and is stretched up to
    // it.
    EXPECT_FLOAT_EQ(dot->duration, GlassWriting::shortest);
    EXPECT_FLOAT_EQ(dot->strokes[0].end, GlassWriting::shortest);
    const GlassWriting::Sample s = dot->sample(1);
    ASSERT_EQ(s.segments.size(), 1u);
    // The single segment starts and ends at one point, which still leaves a mark.
    EXPECT_EQ(s.segments[0].x, s.segments[0].z);
    EXPECT_EQ(s.segments[0].y, s.segments[0].w);
    EXPECT_EQ(dot->droplets.size(), 12u);
    // Nothing is inked before the writing starts.
    EXPECT_TRUE(dot->sample(-0.1f).segments.empty());
}

TEST(GlassWriting, ThePenHopsBetweenStrokesAndInksAsItGoes) {
    const std::optional<GlassWriting> w =
        GlassWriting::make(VisitReason::hello, note({{{0.1f, 0.2f}, {0.5f, 0.2f}, {0.5f, 0.8f}}, {{0.9f, 0.2f}, {0.9f, 0.9f}}}));
    ASSERT_TRUE(w);
    ASSERT_EQ(w->strokes.size(), 2u);
    const GlassWriting::Stroke& a = w->strokes[0];
    const GlassWriting::Stroke& b = w->strokes[1];
    EXPECT_EQ(a.points.size(), 5u); // the corner rounded into three points

    const GlassWriting::Sample before = w->sample(a.end);
    EXPECT_FLOAT_EQ(before.lift, 0);
    EXPECT_NEAR(before.tip.x, a.points.back().x, 1e-5f);
    const GlassWriting::Sample middle = w->sample(0.5f * (a.end + b.start));
    // The lift peaks midway through the hop and is back to zero when the next stroke begins.
    EXPECT_NEAR(middle.lift, 1, 1e-4f);
    EXPECT_NEAR(middle.tip.x, 0.5f * (a.points.back().x + b.points[0].x), 1e-4f);
    // The first stroke is complete, 5 points making 4 segments, and the hop itself leaves no ink.
    EXPECT_EQ(middle.segments.size(), a.points.size() - 1);
    EXPECT_FLOAT_EQ(w->sample(b.start).lift, 0);

    // Halfway through a stroke, the eased pen has covered half its length; at the end, all of the writing.
    const GlassWriting::Sample half = w->sample(0.5f * (a.start + a.end));
    float inked = 0;
    for (const auto& s : half.segments) inked += std::hypot(s.z - s.x, s.w - s.y);
    EXPECT_NEAR(inked, 0.5f * length(a), 1e-4f);
    const GlassWriting::Sample done = w->sample(w->duration + 1);
    inked = 0;
    for (const auto& s : done.segments) inked += std::hypot(s.z - s.x, s.w - s.y);
    // Past the end the writing stays whole, and the total is the two strokes alone, without the
    // hop.
    EXPECT_NEAR(inked, length(a) + length(b), 1e-4f);
    // With false the ink is left out, even at a time when the pen would have written some.
    EXPECT_TRUE(w->sample(0.5f, false).segments.empty());
}

TEST(GlassWriting, DropletsAlternateSidesAlongTheStrokesInOrder) {
    const std::optional<GlassWriting> w = GlassWriting::make(VisitReason::water, std::nullopt);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->droplets.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // Whole-number division shares 12 droplets among 4 strokes: 0 to 2 on the first, 3 to 5 on
        // the second, and so on.
        const GlassWriting::Stroke& s = w->strokes[static_cast<std::size_t>(i * 4 / 12)];
        const int n = static_cast<int>(s.points.size());
        // On the first stroke, with 14 points, droplets 0, 1 and 2 sit at points 2, 9 and 2 again,
        // as 16 wraps round.
        const int k = std::min((7 * i + 2) % n, n - 1);
        const float2 p = s.points[static_cast<std::size_t>(k)];
        // The direction runs from the point before to the point after; at either end of the stroke
        // the point itself stands in for the missing neighbour.
        const float2 t = s.points[static_cast<std::size_t>(std::min(k + 1, n - 1))] -
                         s.points[static_cast<std::size_t>(std::max(k - 1, 0))];
        const float2 off{w->droplets[static_cast<std::size_t>(i)].x - p.x, w->droplets[static_cast<std::size_t>(i)].y - p.y};
        // Turned a quarter towards (ty, -tx) for even droplets, the other way for odd ones.
        const float side = off.x * t.y - off.y * t.x;
        EXPECT_EQ(side > 0, i % 2 == 0);
        // The distance goes round 0.035, 0.039 and 0.043, so droplets 0 and 2, at one point and on
        // one side, still lie apart.
        EXPECT_NEAR(std::hypot(off.x, off.y), 0.03f + 0.005f + 0.004f * static_cast<float>(i % 3), 1e-5f);
        // The z of a droplet is a time, and it must fall while its own stroke is being written.
        EXPECT_GE(w->droplets[static_cast<std::size_t>(i)].z, s.start);
        EXPECT_LE(w->droplets[static_cast<std::size_t>(i)].z, s.end + 1e-6f);
    }
}

} // namespace
} // namespace fernlow::scene
