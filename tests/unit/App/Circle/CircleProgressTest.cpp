#include "App/Circle/CircleProgress.h"

#include "unit/App/Circle/ScriptedHub.h"

namespace fernlow::app {
namespace {

using testing::CircleTest;

class CircleProgressTest : public CircleTest {
protected:
    CircleProgress panel{"Shared Pasture", {"One", "Two", "Three"}, std::nullopt, std::nullopt};
};

TEST_F(CircleProgressTest, AQuickOperationNeverShowsThePanel) {
    loop.advance(0.4);
    panel.finish();
    loop.advance(2);
    EXPECT_FALSE(panel.isVisible());
    panel.step(1);
    EXPECT_EQ(panel.current(), 0);
    EXPECT_EQ(loop.timerCount(), 0u);
}

TEST_F(CircleProgressTest, ShowsAfterHalfASecondAndCreepsWithoutReachingTheNextStep) {
    EXPECT_EQ(panel.label().toStdString(), "1/3  ·  One…");
    loop.advance(0.49);
    EXPECT_FALSE(panel.isVisible());
    loop.advance(0.02);
    EXPECT_TRUE(panel.isVisible());
    loop.advance(20);
    EXPECT_GT(panel.value(), 0.85);
    EXPECT_LT(panel.value(), 0.9);
}

TEST_F(CircleProgressTest, StepsOutOfRangeChangeNothingAndTheBarNeverGoesBack) {
    panel.step(2);
    EXPECT_EQ(panel.label().toStdString(), "3/3  ·  Three…");
    panel.step(5);
    panel.step(-1);
    EXPECT_EQ(panel.current(), 2);
    panel.step(1);
    EXPECT_EQ(panel.label().toStdString(), "2/3  ·  Two…");
    EXPECT_EQ(panel.value(), 2);
    EXPECT_DOUBLE_EQ(panel.target(), 1.9);
}

TEST(CircleProgressPlace, StaysInsideTheScreenUnderTheIcon) {
    const QRect screen(0, 0, 1000, 800);
    const QSize size(300, 80);
    EXPECT_EQ(CircleProgress::place(size, QPoint(500, 24), screen), QRect(350, 30, 300, 80));
    // Near the right edge the panel ends 8 points inside; near the left it starts 8 inside.
    EXPECT_EQ(CircleProgress::place(size, QPoint(990, 24), screen).right() + 1, 992);
    EXPECT_EQ(CircleProgress::place(size, QPoint(5, 24), screen).left(), 8);
    // Never above the visible frame, and centred without an anchor.
    EXPECT_EQ(CircleProgress::place(size, QPoint(500, -50), QRect(0, 30, 1000, 770)).top(), 30);
    EXPECT_EQ(CircleProgress::place(size, std::nullopt, screen).center(), screen.center());
    // Too narrow for both limits: the right one wins.
    EXPECT_EQ(CircleProgress::place(size, QPoint(100, 0), QRect(0, 0, 310, 800)).left(), 2);
}

TEST(CircleProgressPlace, StandsOverAnIconInABottomTray) {
    const QSize size(300, 80);
    // The tray takes the screen's last 32 points; the icon's bottom is the screen's.
    const QRect visible(0, 0, 1000, 768);
    EXPECT_EQ(CircleProgress::place(size, QPoint(900, 799), visible), QRect(692, 688, 300, 80));
    // An anchor inside the frame near its bottom: 6 points above it.
    EXPECT_EQ(CircleProgress::place(size, QPoint(500, 740), visible).bottom() + 1, 734);
    // A frame lower than the panel: its top stays on the frame.
    EXPECT_EQ(CircleProgress::place(size, QPoint(500, 799), QRect(0, 0, 1000, 60)).top(), 0);
}

} // namespace
} // namespace fernlow::app
