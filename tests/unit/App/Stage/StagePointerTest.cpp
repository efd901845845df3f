/*
 * Sends mouse, key and leave events to a live stage and checks what reaches its pasture, the ring
 * and the note bar. The stage is 720 x 450 points while the scene counts 1440 x 900, so scene
 * positions are halved before they become events. Time passes only when a test advances the manual
 * loop, which is how a press becomes a hold and how a waiting note gets its frame. Ring and notes
 * are fakes from StageWorld, whose logs and records can be read after the stage has dropped the
 * objects themselves.
 */
#include "unit/App/Stage/StageTestSupport.h"

#include "Scene/Pasture/Simulation.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace fernlow::app {
namespace {

using Mood = circle::CircleMember::Mood;
using testing::FakeRing;

// A stage showing the golden meadow, 720 x 450 points over a 1440 x 900 scene, with a ring of one item (a happy
// mood) that sits 80 points right of wherever the ring's sheep is.
class StagePointerTest : public ::testing::Test, public testing::StageWorld {
protected:
    void SetUp() override {
        // The order matters: the stage reveals a scene only after its layers are baked, so the
        // pasture is fetched once bakeAll has let the scripted passes finish.
        make();
        stage->start();
        stage->show(scene::Theme::standard());
        bakeAll();
        ASSERT_TRUE(stage->revealed());
        pasture = app::testing::pastureScene(*stage);
        ASSERT_NE(pasture, nullptr);
        controller->onAnimalTouch = [this] { ++animalTouches; };
    }

    // The stage point at the middle of a sheep that is the one hit there.
    std::optional<QPointF> pointOn(const scene::Sheep& sheep) const {
        // Something else may cover the middle of the sheep's rectangle, so the hit test has to
        // name this sheep or the point is refused. A rectangle from (600, 400) to (700, 500) has
        // its middle at (650, 450), which is (325, 225) on the stage.
        auto area = pasture->rect(scene::HitTarget::sheep(sheep.id));
        if (!area) return std::nullopt;
        const scene::float2 middle = (area->min + area->max) * 0.5f;
        if (pasture->hitTest(middle) != scene::HitTarget::sheep(sheep.id)) return std::nullopt;
        return QPointF(middle.x / 2, middle.y / 2);
    }

    // Two of the user's own sheep that can each be pressed.
    std::vector<std::shared_ptr<scene::Sheep>> pressable(std::size_t count) const {
        // May hold fewer than `count`, so callers assert the size before they index it.
        std::vector<std::shared_ptr<scene::Sheep>> found;
        for (const auto& sheep : pasture->flock().sheep()) {
            if (!sheep->member && pointOn(*sheep) && found.size() < count) found.push_back(sheep);
        }
        return found;
    }

    // A move names no button of its own, as in Qt; the buttons held meanwhile are in `buttons`,
    // and that alone tells drag from hover. sendEvent is synchronous, so the stage has reacted
    // when this returns.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, stage->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(stage, &event);
    }
    void press(QPointF at) { mouse(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void drag(QPointF at) { mouse(QEvent::MouseMove, at, Qt::LeftButton); }
    void hover(QPointF at) { mouse(QEvent::MouseMove, at, Qt::NoButton); }
    void release(QPointF at) { mouse(QEvent::MouseButtonRelease, at, Qt::NoButton); }

    // Holds a press on the sheep until its ring opens.
    QPointF holdOn(const scene::Sheep& sheep) {
        // Not checked here, so the sheep has to be one that pressable() would give.
        const QPointF at = *pointOn(sheep);
        const QPointF inHost = stage->mapToParent(at);
        // Set before the press, because the ring copies ringItems when it opens. Areas are in the
        // host's points: a 20 x 20 square starting 70 right of and 10 above the press has its
        // centre 80 to the right.
        ringItems = {{scene::SheepChoice::mood(Mood::happy), QRectF(inHost + QPointF(70, -10), QSizeF(20, 20))}};
        press(at);
        loop.advance(0.6);
        return at;
    }

    scene::Simulation* pasture = nullptr;
    int animalTouches = 0;
};

TEST_F(StagePointerTest, HoldingASheepOpensItsRingAndADragTowardsAnItemChoosesIt) {
    auto sheep = pressable(1);
    ASSERT_EQ(sheep.size(), 1u);
    const QPointF at = holdOn(*sheep[0]);
    EXPECT_EQ(animalTouches, 1) << "pressing a sheep is an animal touch";
    EXPECT_EQ(defaults.integer(scene::WallpaperUsage::clicksKey).value_or(0), 1);
    ASSERT_NE(stage->ring(), nullptr) << "the held press opened the ring while the press is down";
    // Good only until the release below, after which the stage holds no ring; from then on ringLog
    // tells what happened.
    const FakeRing& ring = *static_cast<FakeRing*>(stage->ring());
    EXPECT_FALSE(ring.request.choices.empty());
    EXPECT_NEAR(ring.request.sheep.x(), stage->mapToParent(at).x(), 1.5);
    EXPECT_EQ(ring.request.safe, stage->ringSafe(QSizeF(host->size())));
    ASSERT_EQ(ring.request.avoid.size(), 1u);
    // The host is 760 points wide, so the strip to avoid runs from x 530 to the right edge and 58
    // points down from the top.
    EXPECT_EQ(ring.request.avoid[0], QRectF(760 - 230, 0, 230, 58));
    EXPECT_EQ(ring.origin, stage->mapToParent(at));

    // 80 points is well past the 5 that FakeRing ignores around the press, and lands on the item's
    // centre.
    drag(at + QPointF(80, 0));
    EXPECT_EQ(ring.lit, scene::SheepChoice::mood(Mood::happy));
    release(at + QPointF(80, 0));
    EXPECT_EQ(stage->ring(), nullptr);
    EXPECT_EQ(ringLog.back(), "dismiss mood(happy)");
    EXPECT_EQ(sheep[0]->mood, Mood::happy);
    EXPECT_FALSE(pasture->menuAnchor());
}

TEST_F(StagePointerTest, ARingLeftOpenIsTappedAndEscapeClosesIt) {
    auto sheep = pressable(1);
    ASSERT_EQ(sheep.size(), 1u);
    const QPointF at = holdOn(*sheep[0]);
    release(at);
    ASSERT_NE(stage->ring(), nullptr) << "a release where the press began keeps the ring for tapping";
    auto& ring = *static_cast<FakeRing*>(stage->ring());
    const QPointF item = stage->mapFromParent(ring.items[0].area.center());

    hover(item);
    EXPECT_EQ(ring.lit, scene::SheepChoice::mood(Mood::happy));
    // Pressed on the item, released beside it: only the highlight goes.
    press(item);
    // The item reaches 10 points from its centre, so 40 lower is clear of it.
    release(item + QPointF(0, 40));
    ASSERT_NE(stage->ring(), nullptr);
    EXPECT_FALSE(ring.lit);

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(stage, &escape);
    EXPECT_EQ(stage->ring(), nullptr);
    EXPECT_EQ(ringLog.back(), "dismiss");
    EXPECT_FALSE(pasture->menuAnchor());

    // Again, and this time the tap lands.
    holdOn(*sheep[0]);
    // FakeRing calls a release in place only under 5 points from the press, so the earlier point
    // serves as long as the sheep has hardly moved.
    release(at);
    ASSERT_NE(stage->ring(), nullptr);
    const QPointF again = stage->mapFromParent(static_cast<FakeRing*>(stage->ring())->items[0].area.center());
    press(again);
    release(again);
    EXPECT_EQ(stage->ring(), nullptr);
    EXPECT_EQ(ringLog.back(), "dismiss mood(happy)");
}

TEST_F(StagePointerTest, APressBesideTheRingClosesItAndPressesWhatIsThere) {
    auto sheep = pressable(2);
    ASSERT_EQ(sheep.size(), 2u);
    const QPointF first = holdOn(*sheep[0]);
    release(first);
    ASSERT_NE(stage->ring(), nullptr);

    // On the ring's own sheep: the ring closes and nothing is pressed.
    press(first);
    EXPECT_EQ(stage->ring(), nullptr);
    EXPECT_FALSE(stage->pressed());
    release(first);

    holdOn(*sheep[0]);
    release(first);
    ASSERT_NE(stage->ring(), nullptr);
    // The point is looked up only now, since the flock may have moved while the loop ran. One
    // press does two things: it closes the ring and goes on to the sheep beneath it.
    press(*pointOn(*sheep[1]));
    EXPECT_EQ(stage->ring(), nullptr);
    EXPECT_TRUE(stage->pressed()) << "the other sheep is pressed at once";
    EXPECT_EQ(pasture->flock().heldSheep(), sheep[1]);
}

TEST_F(StagePointerTest, AMenuWithNoRingToShowItInIsClosed) {
    // openRing now returns null. The pasture has opened its menu by then and must be told to close
    // it, or the anchor would stay with no ring to dismiss.
    ringsOpen = false;
    auto sheep = pressable(1);
    ASSERT_EQ(sheep.size(), 1u);
    holdOn(*sheep[0]);
    EXPECT_EQ(stage->ring(), nullptr);
    EXPECT_FALSE(pasture->menuAnchor());
}

TEST_F(StagePointerTest, HoverAndLeavingReachTheScene) {
    auto sheep = pressable(1);
    ASSERT_EQ(sheep.size(), 1u);
    hover(*pointOn(*sheep[0]));
    EXPECT_EQ(pasture->hoveredTarget(), scene::HitTarget::sheep(sheep[0]->id));
    EXPECT_EQ(stage->cursor().shape(), Qt::OpenHandCursor);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(stage, &leave);
    EXPECT_FALSE(pasture->hoveredTarget());
    EXPECT_EQ(stage->cursor().shape(), Qt::ArrowCursor);
}

class StageNotesTest : public StagePointerTest {
protected:
    void SetUp() override {
        // Has to come before the base SetUp: make() gives the stage an openNotes service only if
        // this is already set.
        notesOpen = true;
        StagePointerTest::SetUp();
    }
};

TEST_F(StageNotesTest, ANoteWaitsForAVisitingFriendAndOpensAfter) {
    scene::VisitRequest waiting;
    waiting.from = "amy";
    // Far beyond the loop's start at 1.7e9, so the visit cannot run out during the test.
    waiting.expiry = 1e12;
    pasture->visits.pendingVisit() = waiting;
    stage->writeNote();
    EXPECT_TRUE(stage->pendingWrite());
    EXPECT_EQ(stage->notes(), nullptr);

    pasture->visits.pendingVisit().reset();
    loop.advance(0.05);
    ASSERT_NE(stage->notes(), nullptr) << "the note opens on the first frame after the visit";
    EXPECT_FALSE(stage->pendingWrite());
    EXPECT_EQ(writings, std::vector<bool>{true});
    ASSERT_EQ(notesRequests.size(), 1u);
    EXPECT_EQ(notesRequests[0].host, host.get());
    EXPECT_EQ(notesRequests[0].frame, stage->geometry());
    loop.advance(0.05);
    // `notes` is the record kept in madeNotes, not the object the stage owns, so it can still be
    // read after the close below.
    EXPECT_GT(notes->advances, 0) << "while the bar is open, frames advance it";

    // Stopping suspends the bar; selecting another scene closes it unsent, at once.
    stage->stop();
    EXPECT_EQ(notes->suspends, 1);
    stage->show(scene::Theme::named("meadow-dusk"));
    // The pair is sent, then immediate.
    EXPECT_EQ(notes->closes, (std::vector<std::pair<bool, bool>>{{false, true}}));
    EXPECT_EQ(stage->notes(), nullptr);
    EXPECT_EQ(writings, (std::vector<bool>{true, false}));
}

TEST_F(StageNotesTest, ANoteAskedForWhileAnotherSceneIsPreparedOpensOnceItShows) {
    stage->show(scene::Theme::named("meadow-dusk"));
    stage->writeNote();
    // Time alone finishes no bake; passes end only through the bakery, so the new scene is still
    // being prepared here.
    loop.advance(0.001);
    EXPECT_EQ(stage->notes(), nullptr);
    bakeAll();
    EXPECT_NE(stage->notes(), nullptr);
}

} // namespace
} // namespace fernlow::app
