/*
 * Drives one PointerTracker by hand and checks what it tells the scene, the click panel, the ring
 * and the host. Moves go in through pointerMoved, poll or rehover; presses, drags and releases go
 * in through the callbacks the tracker installs on the panel. The tracker turns screen points,
 * whose y grows upward, into scene points, whose y grows downward, and keeps the panel over the
 * hovered target. Time is the fixture's own number, so a test sets it before the call it judges.
 * The ring tests add a fake ring that can take the press over from the scene.
 */
#include "Wallpaper/Pointer/PointerTracker.h"

#include "unit/Wallpaper/Pointer/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace fernlow::wallpaper {
namespace {

using scene::HitTarget;
using testing::FakePanel;
using testing::FakeRing;
using testing::RectScene;
using Point = PointerTracker::Point;
using Rect = ScreenInfo::Rect;

// The main screen, 1440 x 900 points. A sheep sits at scene points (100, 200)-(140, 230), so its middle is the
// screen point (120, 685); a cloud lies high in the sky.
const Rect screenFrame{0, 0, 1440, 900};
const HitTarget sheep = HitTarget::sheep(7);
const HitTarget cloud = HitTarget::cloud(3);
const Point onSheep{120, 685};
const Point onGrass{600, 300};

// Members are public because a case table below reaches them through a PointerTrackerTest
// reference, which protected access would not let a derived test class do.
class PointerTrackerTest : public ::testing::Test {
public:
    // The tracker is made in the body, after every member has its starting value, because the host
    // callbacks read those members through this.
    PointerTrackerTest() {
        scene.targets = {{sheep, {{100, 200}, {140, 230}}}, {cloud, {{600, 80}, {700, 120}}}};
        PointerTracker::Host host;
        host.scene = [this]() -> scene::LiveScene& { return scene; };
        host.takesHover = [this] { return takesHover; };
        host.interactive = [this] { return interactive; };
        // Counts each question, so a test can tell how often the tracker asked. With covered empty
        // the answer is always desktop.
        host.isDesktop = [this](Point p) {
            ++probes;
            return !(covered && covered->contains(p));
        };
        host.activeUntil = [this](double until) { activeUntil = until; };
        host.updateFrameRate = [this](double at) { rateUpdates.push_back(at); };
        host.now = [this] { return now; };
        host.countClick = [this] { ++clicks; };
        host.animalTouched = [this] { ++touches; };
        tracker = std::make_unique<PointerTracker>(screenFrame, std::move(host), &panel);
    }

    void moveTo(Point p) { tracker->pointerMoved(p, now); }
    void click(Point p) {
        panel.onDown(p);
        panel.onUp(p);
    }

    RectScene scene;
    FakePanel panel;
    // Declared after scene and panel, so it is destroyed before them; its destructor clears the
    // callbacks it put on the panel.
    std::unique_ptr<PointerTracker> tracker;
    bool takesHover = true;
    bool interactive = true;
    // A window of another program over this part of the screen.
    std::optional<Rect> covered;
    double now = 100;
    int probes = 0;
    double activeUntil = 0;
    std::vector<double> rateUpdates;
    int clicks = 0;
    int touches = 0;
};

TEST_F(PointerTrackerTest, HoverOverASheepOnTheDesktopPutsThePanelOverIt) {
    moveTo(onSheep);

    EXPECT_TRUE(tracker->pointerInside());
    ASSERT_EQ(scene.moves.size(), 1u);
    EXPECT_EQ(scene.moves[0], (scene::float2{120, 215}));
    EXPECT_EQ(scene.hovered, sheep);
    EXPECT_TRUE(panel.visible);
    // The target's rectangle with 4 points added on each side: x is 100 - 4 = 96 and the width 40
    // + 8 = 48; the bottom edge is 900 - 230 - 4 = 666 and the height 30 + 8 = 38.
    EXPECT_EQ(panel.rect, (Rect{96, 666, 48, 38}));
    EXPECT_EQ(activeUntil, 101.5);
    EXPECT_EQ(rateUpdates, std::vector<double>{100});
    EXPECT_EQ(tracker->lastPointer(), onSheep);
}

TEST_F(PointerTrackerTest, ASheepBehindAWindowLeavesTheClickToTheWindow) {
    moveTo(onSheep);
    ASSERT_TRUE(panel.visible);

    // Covers x 0 to 400 and y 500 to 900, which includes the sheep. The pointer is still over a
    // target, so the next move asks the desktop again even 0.01 s later.
    covered = Rect{0, 500, 400, 400};
    now += 0.01;
    moveTo({121, 685});

    EXPECT_FALSE(tracker->pointerInside());
    EXPECT_EQ(scene.moves.back(), std::nullopt);
    EXPECT_FALSE(panel.visible);
    EXPECT_EQ(panel.ordersOut, 1);
}

// Away from targets a probe is repeated only after a pause: 0.1 s is too short, 0.16 s is enough.
// Over a target the answer decides who gets the click, so an old one will not do.
TEST_F(PointerTrackerTest, TheDesktopIsProbedOnEveryMoveOverATargetAndSeldomElsewhere) {
    moveTo(onGrass);
    EXPECT_EQ(probes, 1);
    now += 0.1;
    moveTo({601, 300});
    EXPECT_EQ(probes, 1) << "0.1 s after the last probe, over nothing";
    now += 0.06;
    moveTo({602, 300});
    EXPECT_EQ(probes, 2) << "0.16 s after the last probe";

    now += 0.01;
    moveTo(onSheep);
    now += 0.01;
    moveTo({121, 685});
    EXPECT_EQ(probes, 4) << "over a target every move asks";
}

// A last-probe time that started at 0 would make this move look like a repeat 0 s later, and the
// probe would be skipped.
TEST_F(PointerTrackerTest, TheFirstMoveAlwaysProbes) {
    // However early the media clock starts.
    now = 0;
    moveTo(onGrass);
    EXPECT_EQ(probes, 1);
    EXPECT_TRUE(tracker->pointerInside());
}

TEST_F(PointerTrackerTest, LeavingTheScreenTellsTheSceneOnce) {
    moveTo(onSheep);
    ASSERT_TRUE(panel.visible);
    size_t heard = scene.moves.size();

    moveTo({1500, 400});
    EXPECT_FALSE(tracker->pointerInside());
    ASSERT_EQ(scene.moves.size(), heard + 1);
    EXPECT_EQ(scene.moves.back(), std::nullopt);
    EXPECT_FALSE(panel.visible);
    EXPECT_EQ(tracker->lastPointer(), (Point{1500, 400}));

    moveTo({1600, 400});
    EXPECT_EQ(scene.moves.size(), heard + 1);
    // The top edge of a screen belongs to the screen above it.
    moveTo({120, 900});
    EXPECT_EQ(scene.moves.size(), heard + 1);
}

TEST_F(PointerTrackerTest, HoverIsIgnoredWhileTheHostCannotTakeIt) {
    struct Case {
        const char* name;
        void (*set)(PointerTrackerTest&);
    };
    const Case cases[] = {
        {"host refuses (stopped, not revealed, note open, interaction off)", [](PointerTrackerTest& t) { t.takesHover = false; }},
        {"scene dragging", [](PointerTrackerTest& t) { t.scene.dragging = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        takesHover = true;
        scene.dragging = false;
        scene.moves.clear();
        c.set(*this);
        moveTo(onSheep);
        EXPECT_TRUE(scene.moves.empty());
        // A refused move leaves no trace: it is not remembered as the last pointer, and no probe
        // is spent on it, since the refusal is judged first.
        EXPECT_FALSE(tracker->lastPointer().has_value());
        EXPECT_FALSE(panel.visible);
        EXPECT_EQ(probes, 0);
    }

    FakeRing ring;
    ring.open = true;
    tracker->setRing(&ring);
    moveTo(onSheep);
    EXPECT_TRUE(scene.moves.empty()) << "an open ring has the pointer";
}

TEST_F(PointerTrackerTest, ThePanelFrameIsOnlySetWhenItChanges) {
    moveTo(onSheep);
    moveTo({121, 686});
    moveTo({122, 684});
    EXPECT_EQ(panel.framesSet, 1);
    EXPECT_EQ(panel.ordersFront, 1);

    moveTo({650, 800});
    EXPECT_EQ(panel.rect, (Rect{596, 776, 108, 48}));
    EXPECT_EQ(panel.framesSet, 2);
    EXPECT_EQ(panel.ordersFront, 1) << "moved while it shows";
}

TEST_F(PointerTrackerTest, NoPanelWhileInteractionIsOff) {
    moveTo(onSheep);
    ASSERT_TRUE(panel.visible);
    interactive = false;
    // The scene still hovers the sheep; placeProxy asks the host itself and hides the panel
    // without a new move.
    tracker->placeProxy();
    EXPECT_FALSE(panel.visible);
}

TEST_F(PointerTrackerTest, APressOnASheepReachesTheSceneCountsAClickAndTouchesTheAnimal) {
    moveTo(onSheep);
    // The panel callbacks carry no time, so the tracker asks host.now. The press, the drag and the
    // release each extend activity to 3 s from then: 203, 204 and 205.
    now = 200;
    panel.onDown(onSheep);

    EXPECT_TRUE(tracker->pressed());
    EXPECT_EQ(tracker->pressOrigin(), (Point{120, 685}));
    ASSERT_EQ(scene.downs.size(), 1u);
    EXPECT_EQ(scene.downs[0], (scene::float2{120, 215}));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(touches, 1);
    EXPECT_EQ(activeUntil, 203);
    EXPECT_EQ(rateUpdates.back(), 200);

    now = 201;
    panel.onDrag({130, 690});
    ASSERT_EQ(scene.drags.size(), 1u);
    EXPECT_EQ(scene.drags[0], (scene::float2{130, 210}));
    EXPECT_EQ(activeUntil, 204);

    now = 202;
    panel.onUp({130, 690});
    EXPECT_FALSE(tracker->pressed());
    ASSERT_EQ(scene.ups.size(), 1u);
    EXPECT_EQ(scene.ups[0], (scene::float2{130, 210}));
    EXPECT_EQ(activeUntil, 205);
}

TEST_F(PointerTrackerTest, OnlyAnimalsAreTouched) {
    struct Case {
        const char* name;
        HitTarget target;
        int touches;
    };
    const Case cases[] = {
        {"sheep", HitTarget::sheep(2), 1},
        {"sheepdog", HitTarget::collie(), 1},
        {"cloud", HitTarget::cloud(2), 0},
        {"dew", HitTarget::dew(), 0},
        {"firefly", HitTarget::firefly(4), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.targets = {{c.target, {{300, 300}, {340, 340}}}};
        clicks = touches = 0;
        Point at{320, 580};
        moveTo(at);
        click(at);
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(touches, c.touches);
    }
}

// RectScene records the press but answers false with no target there; that answer, not the press
// itself, decides whether a click is counted.
TEST_F(PointerTrackerTest, APressTheSceneDoesNotTakeIsNoClick) {
    scene.targets.clear();
    click(onGrass);
    EXPECT_EQ(scene.downs.size(), 1u);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(touches, 0);
}

TEST_F(PointerTrackerTest, ThePanelStaysUnderItsPressUntilTheRelease) {
    moveTo(onSheep);
    panel.onDown(onSheep);
    // The sheep walks away from under the press; the frame loop places the panel as usual.
    scene.move(sheep, {{400, 400}, {440, 430}});
    scene.hovered = std::nullopt;
    // Without the held press this would hide the panel, and the release still has to come in
    // through that panel.
    tracker->placeProxy();
    EXPECT_TRUE(panel.visible);
    EXPECT_EQ(panel.rect, (Rect{96, 666, 48, 38}));

    panel.onUp(onSheep);
    EXPECT_FALSE(panel.visible) << "the release places the panel again";
}

TEST_F(PointerTrackerTest, ARestingPointerFollowsATargetThatMovesUnderIt) {
    moveTo(onSheep);
    ASSERT_EQ(panel.framesSet, 1);

    // Nothing changed: nothing is placed.
    now += 0.01;
    tracker->poll(onSheep, now);
    EXPECT_EQ(panel.framesSet, 1);
    // One from moveTo, one from the poll: the scene hears the point again even when it has not
    // changed, which is how it finds a target that moved under it.
    EXPECT_EQ(scene.moves.size(), 2u) << "the scene hears the resting pointer";

    // The sheep walks on and the cloud drifts under the pointer.
    scene.move(sheep, {{300, 200}, {340, 230}});
    scene.targets.push_back({HitTarget::cloud(9), {{110, 205}, {130, 225}}});
    now += 0.2;
    tracker->poll(onSheep, now);
    EXPECT_EQ(scene.hovered, HitTarget::cloud(9));
    EXPECT_EQ(panel.rect, (Rect{106, 671, 28, 28}));
    EXPECT_TRUE(panel.visible);
}

TEST_F(PointerTrackerTest, ARestingPointerThatAWindowNowCoversLosesTheScene) {
    moveTo(onSheep);
    covered = Rect{0, 0, 1440, 900};
    now += 0.2;
    tracker->rehover(onSheep, now);
    EXPECT_FALSE(tracker->pointerInside());
    EXPECT_EQ(scene.moves.back(), std::nullopt);
    EXPECT_FALSE(panel.visible);
}

TEST_F(PointerTrackerTest, APollRehoversOnlyWhileTheSceneHasThePointer) {
    covered = Rect{0, 0, 1440, 900};
    tracker->poll(onSheep, now);
    ASSERT_FALSE(tracker->pointerInside());
    size_t heard = scene.moves.size();
    int probed = probes;
    // The same point a full second later is well past the probing pause, so it is the lost
    // pointer, not the pause, that keeps this poll quiet.
    tracker->poll(onSheep, now + 1);
    EXPECT_EQ(scene.moves.size(), heard);
    EXPECT_EQ(probes, probed);
}

TEST_F(PointerTrackerTest, AnotherPanelTakesOverTheCallbacks) {
    FakePanel other;
    tracker->setPanel(&other);
    EXPECT_FALSE(panel.onDown || panel.onDrag || panel.onUp);
    ASSERT_TRUE(other.onDown && other.onDrag && other.onUp);
    moveTo(onSheep);
    EXPECT_TRUE(other.visible);
    EXPECT_FALSE(panel.visible);

    // Destroyed by hand while other still exists, since a local of the test would otherwise go
    // before the fixture's tracker.
    tracker.reset();
    EXPECT_FALSE(other.onDown) << "a panel outliving its tracker calls nothing";
}

// The ring a held press opens around a sheep.

class PointerTrackerRingTest : public PointerTrackerTest {
protected:
    PointerTrackerRingTest() { tracker->setRing(&ring); }

    // Holds a press on the sheep until the scene opens its menu and the frame shows its ring.
    void holdUntilTheRingOpens() {
        moveTo(onSheep);
        panel.onDown(onSheep);
        ring.menuWaiting = true;
        // Plays the frame's part: pressed() is true, so the fake ring opens as held.
        ring.sync(tracker->pressed());
        ASSERT_TRUE(ring.open);
        ASSERT_TRUE(ring.held);
    }

    FakeRing ring;
};

TEST_F(PointerTrackerRingTest, AClickWhileTheRingIsOpenOnlyClosesIt) {
    moveTo(onSheep);
    ring.open = true;
    // The press is used up by closing the ring: it never starts, so nothing reaches the scene and
    // no click is counted.
    panel.onDown(onSheep);
    EXPECT_EQ(ring.closes, 1);
    EXPECT_TRUE(scene.downs.empty());
    EXPECT_FALSE(tracker->pressed());
    EXPECT_EQ(clicks, 0);
}

TEST_F(PointerTrackerRingTest, DraggingAHeldRingHighlightsByDirection) {
    holdUntilTheRingOpens();
    ring.dragChoice = scene::SheepChoice::cloud();
    panel.onDrag({160, 700});
    EXPECT_TRUE(scene.drags.empty()) << "the ring has the drag";
    ASSERT_EQ(ring.highlights.size(), 1u);
    EXPECT_EQ(ring.highlights[0], scene::SheepChoice::cloud());
    EXPECT_EQ(ring.askedAt.back(), (Point{160, 700}));
}

TEST_F(PointerTrackerRingTest, ReleasingAHeldRingOnAnItemChoosesIt) {
    holdUntilTheRingOpens();
    ring.dragChoice = scene::SheepChoice::note();
    panel.onUp({160, 700});
    EXPECT_EQ(ring.chosen, std::vector<scene::SheepChoice>{scene::SheepChoice::note()});
    // The scene took the press, so it must hear the release too, even though the ring decides what
    // it means.
    EXPECT_EQ(scene.ups.size(), 1u);
    // FakeRing::choose closes the ring but leaves held alone, so the tracker has to end the hold
    // as well.
    EXPECT_FALSE(ring.held);
}

TEST_F(PointerTrackerRingTest, ReleasingWhereThePressBeganKeepsTheRingOpenForClicks) {
    holdUntilTheRingOpens();
    ring.inPlace = true;
    panel.onUp(onSheep);
    EXPECT_TRUE(ring.open);
    EXPECT_FALSE(ring.held);
    EXPECT_EQ(ring.keptForClicks, 1);
    EXPECT_FALSE(panel.visible) << "the ring's own panel takes the clicks now";
    EXPECT_EQ(ring.closes, 0);
}

TEST_F(PointerTrackerRingTest, ReleasingElsewhereWithoutAnItemClosesTheRing) {
    holdUntilTheRingOpens();
    panel.onUp({300, 500});
    EXPECT_EQ(ring.closes, 1);
    EXPECT_TRUE(ring.chosen.empty());
    EXPECT_EQ(ring.keptForClicks, 0);
}

TEST_F(PointerTrackerRingTest, AMenuOpenedSinceTheLastFrameGetsItsRingBeforeTheReleaseIsJudged) {
    moveTo(onSheep);
    panel.onDown(onSheep);
    ring.menuWaiting = true;
    ring.dragChoice = scene::SheepChoice::wake();
    // The release must sync the ring first, while the press still counts as down, hence the single
    // true in syncs. Synced with false, the ring would open unheld and the choice would be
    // ignored, as the click menu test below shows.
    panel.onUp({150, 690});
    EXPECT_EQ(ring.syncs, std::vector<bool>{true});
    EXPECT_EQ(ring.chosen, std::vector<scene::SheepChoice>{scene::SheepChoice::wake()});
}

TEST_F(PointerTrackerRingTest, AReleaseWithoutAPressDownDoesNotSyncTheRing) {
    panel.onUp(onSheep);
    EXPECT_TRUE(ring.syncs.empty());
    EXPECT_EQ(scene.ups.size(), 1u);
}

TEST_F(PointerTrackerRingTest, AClickMenuRingIgnoresTheProxysDragAndRelease) {
    moveTo(onSheep);
    panel.onDown(onSheep);
    // The ring opened as a click menu, not held by this press.
    ring.open = true;
    ring.held = false;
    ring.dragChoice = scene::SheepChoice::cloud();
    // The open ring keeps the drag and the release from the scene, and since it is not held, it
    // does not act on them either.
    panel.onDrag({160, 700});
    panel.onUp({160, 700});
    EXPECT_TRUE(ring.highlights.empty());
    EXPECT_TRUE(ring.chosen.empty());
    EXPECT_TRUE(scene.drags.empty());
    EXPECT_TRUE(scene.ups.empty());
    EXPECT_EQ(ring.closes, 0);
}

TEST_F(PointerTrackerRingTest, APollWithTheRingOpenDoesNotRehover) {
    moveTo(onSheep);
    size_t heard = scene.moves.size();
    ring.open = true;
    tracker->poll(onSheep, now + 1);
    EXPECT_EQ(scene.moves.size(), heard);
}

TEST(PointerTrackerCoordinatesTest, ScreenPointsToSceneAndLocalPoints) {
    const Rect side{1440, -100, 1920, 1180};
    // The side screen's top edge is at -100 + 1180 = 1080, so its top left corner is scene point
    // (0, 0).
    EXPECT_EQ(PointerTracker::scenePoint({1440, 1080}, side), (scene::float2{0, 0}));
    EXPECT_EQ(PointerTracker::scenePoint({1540.5, -50}, side), (scene::float2{100.5f, 1130}));
    // Local points keep y upward and count from the bottom edge: -50 - (-100) = 50.
    EXPECT_EQ(PointerTracker::localPoint({1540.5, -50}, side), (Point{100.5, 50}));
}

} // namespace
} // namespace fernlow::wallpaper
