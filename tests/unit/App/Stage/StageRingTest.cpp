/*
 * Checks that StageRing takes window points, measured from the top, and gives its ring points
 * measured from the bottom, so that the place where a choice lies is also the place that answers
 * for it.
 */
#include "App/Stage/StageRing.h"

#include "unit/App/AppTestSupport.h"

#include "Platform/ManualRunLoop.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace fernlow::app {
namespace {

TEST(StageRingTest, TheWindowsPointsReachTheRingTurnedRightWayUp) {
    testing::application();
    platform::ManualRunLoop loop;
    platform::RunLoop::setMain(&loop);
    QWidget window;
    window.resize(720, 600);
    SceneStageRing::Request request;
    request.choices = {scene::SheepChoice::cloud(), scene::SheepChoice::note(), scene::SheepChoice::wake()};
    request.sheep = QPointF(360, 400);
    request.sheepHalf = 30;
    request.safe = QRectF(6, 36, 708, 500);
    request.host = &window;
    {
        StageRing ring(request);
        EXPECT_DOUBLE_EQ(ring.ring().origin.y, 200) << "400 points from the top is 200 from the bottom";
        for (const scene::SheepChoice& choice : request.choices) {
            const auto at = ring.ring().layout.point(choice);
            // The same flip backwards, by the window's height of 600: a drop at y 250 in the ring
            // is at 350 in the window.
            const QPointF inWindow(at.x, 600 - at.y);
            EXPECT_EQ(ring.choiceAt(inWindow), choice);
            // Every drop lies inside the safe area, measured in the window's own points.
            EXPECT_TRUE(request.safe.contains(inWindow));
        }
        ring.setPressOrigin(QPointF(360, 400));
        EXPECT_TRUE(ring.releasedInPlace(QPointF(361, 401)));
        EXPECT_FALSE(ring.choiceAt(QPointF(20, 20)));
        ring.dismiss(std::nullopt);
    }
    // Runs whatever the ring left on the loop while the loop is still the main one. The pointer is
    // cleared afterwards because the loop is a local.
    loop.advance(5);
    platform::RunLoop::setMain(nullptr);
}

} // namespace
} // namespace fernlow::app
