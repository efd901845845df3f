#include "App/Friends/FriendCard.h"
#include "App/Friends/FriendsPopover.h"
#include "Platform/ReduceMotionSource.h"
#include "SceneBase/Motion.h"
#include "Wallpaper/Notes/DesktopNotes.h"
#include "unit/App/AppTestSupport.h"
#include "unit/App/Circle/ScriptedHub.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegion>
#include <QScreen>
#include <QVariantAnimation>
#include <QWindow>

#include <gtest/gtest.h>

namespace fernlow::app {
namespace {

TEST(FriendsPopoverUnfold, TheSpringSettlesAtTheCardsSizeFromTheIconsWidth) {
    EXPECT_DOUBLE_EQ(FriendsPopover::spring(0), 0);
    EXPECT_NEAR(FriendsPopover::spring(FriendsPopover::springSeconds), 1, 0.01);
    double peak = 0;
    for (double t = 0; t < 1; t += 0.005) peak = std::max(peak, FriendsPopover::spring(t));
    EXPECT_GT(peak, 1.0) << "a touch of overshoot";
    EXPECT_LT(peak, 1.03);
    EXPECT_DOUBLE_EQ(FriendsPopover::unfoldScale(0, 18, 214), 18.0 / 214);
    EXPECT_DOUBLE_EQ(FriendsPopover::unfoldScale(1, 18, 214), 1);
}

class FriendsPopoverMotion : public testing::CircleTest {
protected:
    FriendsPopoverMotion() {
        scene::Motion::setSource(&motion);
        popover.signedIn = [] { return false; };
        one.friends.resize(1);
    }
    ~FriendsPopoverMotion() override { scene::Motion::setSource(nullptr); }
    // The desktop's preference turned on; a new source is read afresh.
    void reduceMotion() {
        motion.set(true);
        scene::Motion::setSource(&motion);
    }

    platform::MemoryReduceMotionSource motion;
    FriendsPopover popover;
    FriendList one;
};

TEST_F(FriendsPopoverMotion, TheCardUnfoldsFromTheIconUnlessMotionIsReduced) {
    popover.show(one, QPoint(400, 20));
    EXPECT_LT(popover.unfolding(), 0.5) << "it starts folded to the icon";
    // Its picture is drawn while it unfolds: where the card will stand beyond the folded picture, nothing yet.
    QWidget* window = popover.card().window();
    const QRect card = popover.card().geometry();
    const QImage folded = window->grab().toImage();
    EXPECT_EQ(folded.pixelColor(card.bottomRight() - QPoint(30, 30)).alpha(), 0) << "the card drawn at its size";
    EXPECT_TRUE(testing::runEventsUntil([&] { return popover.unfolding() == 1; }, 3000));
    EXPECT_TRUE(popover.card().isVisibleTo(popover.card().window()));
    popover.close();
    EXPECT_TRUE(testing::runEventsUntil([&] { return !popover.card().window()->isVisible(); }, 3000));

    reduceMotion();
    popover.show(one, QPoint(400, 20));
    EXPECT_EQ(popover.unfolding(), 1) << "with reduced motion the card only fades in";
    EXPECT_TRUE(popover.card().isVisibleTo(popover.card().window()));
    popover.close();
}

TEST_F(FriendsPopoverMotion, AChangeOfTheScreensGeometryClosesIt) {
    reduceMotion();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    for (auto change : {&QScreen::geometryChanged, &QScreen::availableGeometryChanged}) {
        popover.show(one, QPoint(400, 20));
        ASSERT_TRUE(popover.isShown());
        emit (screen->*change)(screen->geometry());
        EXPECT_FALSE(popover.isShown());
    }
}

// Without a compositing manager the corners beside the rounded card cannot be see-through: the window takes the
// card's shape instead of showing them black.
TEST_F(FriendsPopoverMotion, WithoutACompositorTheWindowTakesTheShapeOfItsCard) {
    reduceMotion();
    for (bool compositor : {true, false}) {
        SCOPED_TRACE(compositor ? "with a compositor" : "without one");
        wallpaper::DesktopNotes::setCompositorForTesting(compositor);
        popover.show(one, QPoint(400, 20));
        QWidget* window = popover.card().window();
        const QRect card = popover.card().geometry();
        const QRegion shape = window->mask();
        if (compositor) {
            EXPECT_TRUE(shape.isEmpty()) << "see-through corners need no shape";
        } else {
            EXPECT_TRUE(shape.contains(card.center()));
            EXPECT_FALSE(shape.contains(card.topLeft())) << "the rounded corner is left out";
            EXPECT_FALSE(shape.contains(card.bottomRight()));
            EXPECT_TRUE(shape.boundingRect().intersected(card) == shape.boundingRect());
        }
        popover.close();
        EXPECT_TRUE(testing::runEventsUntil([&] { return !window->isVisible(); }, 3000));
    }
    wallpaper::DesktopNotes::setCompositorForTesting(std::nullopt);
}

// The popover is drawn in its first frame: without a compositing manager its window is no see-through one (whose
// clear pixels would be black until painted), it opens at its size without a fade that only a compositor plays, and
// the card is laid out and painted before the window maps. With one, it still begins visible and unfolds.
TEST_F(FriendsPopoverMotion, ItIsDrawnInItsFirstFrameWithOrWithoutACompositor) {
    for (bool compositor : {false, true}) {
        SCOPED_TRACE(compositor ? "with a compositor" : "without one");
        wallpaper::DesktopNotes::setCompositorForTesting(compositor);
        popover.show(one, QPoint(400, 20));
        QWidget* window = popover.card().window();
        EXPECT_EQ(window->testAttribute(Qt::WA_TranslucentBackground), compositor);
        if (compositor) {
            EXPECT_GT(window->windowOpacity(), 0.3) << "the first composited frame shows it";
            EXPECT_LT(popover.unfolding(), 0.5) << "it unfolds from the icon";
        } else {
            EXPECT_EQ(window->windowOpacity(), 1.0);
            EXPECT_EQ(popover.unfolding(), 1) << "no reshaping while it opens";
            EXPECT_TRUE(popover.card().isVisibleTo(window));
            // What the window holds at once: the card's backdrop and its content, never black.
            const QImage drawn = window->grab().toImage();
            const QColor middle = drawn.pixelColor(popover.card().geometry().center());
            EXPECT_GT(middle.lightness(), 40) << "a black block";
        }
        popover.close();
        EXPECT_TRUE(testing::runEventsUntil([&] { return !window->isVisible(); }, 3000));
    }
    wallpaper::DesktopNotes::setCompositorForTesting(std::nullopt);
}

// A person who opens the popover to enter a friend's code and types at once: the field takes the keys from the first
// frame, while the card still unfolds, the unfolding picture shows them, and the field keeps them when the card
// stands at its size. The window system makes the window active a moment after it maps, as the unfold has begun;
// the unfold is held there so the keys surely come within it.
TEST_F(FriendsPopoverMotion, TheCodeFieldTakesKeysTypedAtOnceWhileTheCardUnfolds) {
    wallpaper::DesktopNotes::setCompositorForTesting(true);
    FriendList joining;
    joining.invitation = FriendList::Invitation{};
    joining.invitation->entry = FriendList::Invitation::Entry::join;
    popover.show(joining, QPoint(400, 20));
    QWidget* window = popover.card().window();
    auto* unfold = window->findChild<QVariantAnimation*>("unfold");
    ASSERT_NE(unfold, nullptr) << "the card unfolds";
    unfold->pause();
    loop.runPending();
    ASSERT_TRUE(testing::runEventsUntil([&] { return window->isActiveWindow(); }, 3000));
    auto* field = popover.card().findChild<QLineEdit*>("codeField");
    ASSERT_NE(field, nullptr);
    ASSERT_LT(popover.unfolding(), 0.5);
    const QImage before = window->grab().toImage();
    // Sent to the window as the window system hands a key over, so the toolkit routes it to the focus.
    ASSERT_NE(window->windowHandle(), nullptr);
    for (const char digit : std::string("135")) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_0 + (digit - '0'), Qt::NoModifier, QString(QChar(digit)));
            QCoreApplication::sendEvent(window->windowHandle(), &key);
        }
    }
    EXPECT_EQ(field->text().toStdString(), "135");
    EXPECT_EQ(window->focusWidget(), field);
    EXPECT_NE(window->grab().toImage(), before) << "the unfolding picture shows no digits";
    unfold->resume();
    EXPECT_TRUE(testing::runEventsUntil([&] { return popover.unfolding() == 1; }, 3000));
    EXPECT_EQ(field->text().toStdString(), "135");
    EXPECT_EQ(window->focusWidget(), field);
    // Standing at its size, the card draws itself again, with the digits in it.
    const QImage drawn = window->grab().toImage();
    EXPECT_GT(drawn.pixelColor(popover.card().geometry().center()).alpha(), 0);
    popover.close();
    EXPECT_TRUE(testing::runEventsUntil([&] { return !window->isVisible(); }, 3000));
    wallpaper::DesktopNotes::setCompositorForTesting(std::nullopt);
}

} // namespace
} // namespace fernlow::app
