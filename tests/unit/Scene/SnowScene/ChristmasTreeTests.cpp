/*
 * Checks the generated Christmas tree: that a seed fixes its shape, that the crown and bend curves
 * hold at and beyond their ends, and that the standard tree's lamps, needle sprays and snow lumps
 * fit together. The records depend on order: lampFacing runs parallel to lamps, the lumps end with
 * one cap per lamp, and the sprays end with the leader.
 */
#include "Scene/SnowScene/ChristmasTree.h"

#include "SceneBase/Terrain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fernlow::scene {
namespace {

bool finite(const frame::float4& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

TEST(ChristmasTree, GrowsTheSameTreeFromTheSameSeed) {
    const ChristmasTree a(15802404);
    const ChristmasTree b(15802404);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(ChristmasTree::standard() == a);
    // The addresses are compared too, so repeated calls must return one shared tree instead of
    // growing a new one.
    EXPECT_EQ(&ChristmasTree::standard(), &ChristmasTree::standard());
    const ChristmasTree other(7);
    EXPECT_FALSE(other == a);
}

TEST(ChristmasTree, CrownAndBendProfiles) {
    struct Case {
        float at;
        float crown;
    };
    // Heights outside the crown are clamped: 0 gives the same 1.22 as 0.26, and 3 gives the same
    // zero radius as the top at 2.85.
    for (const Case c : {Case{0.26f, 1.22f}, Case{2.85f, 0}, Case{0, 1.22f}, Case{3, 0}}) {
        EXPECT_NEAR(ChristmasTree::crown(c.at), c.crown, 1e-5f) << c.at;
    }
    EXPECT_GT(ChristmasTree::crown(1.0f), ChristmasTree::crown(2.0f));
    EXPECT_EQ(ChristmasTree::bend(-1), 0);
    EXPECT_FLOAT_EQ(ChristmasTree::bend(0.5f), std::pow(0.5f, 1.6f));
    EXPECT_EQ(ChristmasTree::bend(2), 1);
}

TEST(ChristmasTree, StandardTreeStandsOnTheGroundWithItsLampsAndRecords) {
    const ChristmasTree& tree = ChristmasTree::standard();
    EXPECT_EQ(tree.base, Terrain::point(-2.85f, -14.3f));
    EXPECT_FLOAT_EQ(tree.top().y - tree.base.y, 2.85f);
    EXPECT_FLOAT_EQ(tree.starSeat().y - tree.base.y, 2.92f);

    ASSERT_LE(tree.lamps.size(), 40u);
    EXPECT_GE(tree.lamps.size(), 30u);
    // The loop reads both lists with one index, so a difference in length has to stop the test
    // here.
    ASSERT_EQ(tree.lampFacing.size(), tree.lamps.size());
    int facingViewer = 0;
    for (std::size_t i = 0; i < tree.lamps.size(); ++i) {
        const float4 lamp = tree.lamps[i];
        EXPECT_GE(lamp.w, 0.75f);
        EXPECT_LE(lamp.w, 1.15f);
        EXPECT_GE(tree.lampFacing[i], -1.0001f);
        EXPECT_LE(tree.lampFacing[i], 1.0001f);
        if (tree.lampFacing[i] > 0) ++facingViewer;
        // Every lamp hangs inside the crown.
        const float h = lamp.y - tree.base.y;
        // The crown narrows upwards, so measuring it 0.04 lower allows a lamp slightly more radius
        // than at its own height.
        EXPECT_LE(distance(lamp.xyz().xz(), tree.base.xz()), ChristmasTree::crown(h - 0.04f) + 1e-4f);
    }
    EXPECT_GT(facingViewer, 5);

    // Thousands of tufts; every record is a number the GPU can draw, with the weights in range.
    EXPECT_GT(tree.sprays.size(), 3000u);
    for (const frame::NeedleSpray& s : tree.sprays) {
        ASSERT_TRUE(finite(s.origin) && finite(s.along) && finite(s.across));
        EXPECT_GE(s.origin.w, 0);
        EXPECT_LE(s.origin.w, 1);
        EXPECT_GE(s.across.w, 0);
        EXPECT_LE(s.across.w, 0.9f);
    }
    // The bough lumps come first, then one cap per lamp.
    ASSERT_GT(tree.lumps.size(), tree.lamps.size());
    // Index of the first cap. With 100 lumps and 40 lamps it is 60, and lump 60 belongs to lamp 0.
    const std::size_t caps = tree.lumps.size() - tree.lamps.size();
    for (std::size_t i = 0; i < tree.lumps.size(); ++i) {
        const frame::SnowLump& l = tree.lumps[i];
        ASSERT_TRUE(finite(l.centre) && finite(l.axisX) && finite(l.axisZ));
        if (i >= caps) {
            const float4 lamp = tree.lamps[i - caps];
            EXPECT_EQ(l.centre.x, lamp.x);
            // The sign of axisZ.w tells the two kinds apart: negative for caps, positive for bough
            // lumps.
            EXPECT_EQ(l.axisZ.w, -0.016f);
        } else {
            EXPECT_GT(l.axisZ.w, 0);
        }
    }
    // The last spray is the leader, straight up from 2.51 m.
    const frame::NeedleSpray& leader = tree.sprays.back();
    EXPECT_FLOAT_EQ(leader.origin.y, tree.base.y + 2.51f);
    EXPECT_EQ(leader.along.y, 0.36f);
}

} // namespace
} // namespace fernlow::scene
