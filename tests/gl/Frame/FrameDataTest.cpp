/*
 * Checks that a default frame is empty and that stack items and cloud keys compare by their
 * contents.
 */
#include "Frame/FrameData.h"

#include <gtest/gtest.h>

namespace fernlow::frame {
namespace {

TEST(FrameData, TheEmptyFrameHoldsNothing) {
    const FrameData frame;
    EXPECT_EQ(frame.uniforms, FrameUniforms{});
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(frame.uniforms.viewport, (float4{0, 0, 0, 0}));
    EXPECT_TRUE(frame.puffs.empty() && frame.clouds.empty() && frame.cloudKeys.empty() && frame.sheep.empty());
    EXPECT_TRUE(frame.ink.empty() && frame.dog.empty() && frame.glows.empty() && frame.sprites.empty());
    EXPECT_TRUE(frame.stack.empty());
    EXPECT_EQ(frame.frontCloudStart + frame.dogIndex + frame.skyGlows + frame.fieldGlows + frame.skySprites +
                  frame.groundSprites,
              0);
    EXPECT_FALSE(frame.visit || frame.inkDrops || frame.tree || frame.underBlades);
}

TEST(StackItem, ComparesByCaseAndBounds) {
    EXPECT_EQ(StackItem::sheep(0, 3), StackItem::sheep(0, 3));
    EXPECT_NE(StackItem::sheep(0, 3), StackItem::sheep(0, 4));
    // The same numbers under another case must differ, so a comparison of the bounds alone would
    // fail here.
    EXPECT_NE(StackItem::sheep(0, 3), StackItem::sprites(0, 3));
    EXPECT_EQ(StackItem::tree(), StackItem::tree());
    // A tree takes no bounds. Comparing it with an empty sprite range shows that the case counts
    // even where there are no numbers to tell them apart.
    EXPECT_NE(StackItem::tree(), StackItem::sprites(0, 0));
}

TEST(CloudKey, IsEqualWhenBothFieldsAre) {
    EXPECT_EQ((CloudKey{4, 99}), (CloudKey{4, 99}));
    EXPECT_NE((CloudKey{4, 99}), (CloudKey{4, 98}));
    EXPECT_NE((CloudKey{5, 99}), (CloudKey{4, 99}));
}

} // namespace
} // namespace fernlow::frame
