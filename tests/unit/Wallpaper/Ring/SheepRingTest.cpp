// The ring's answers to the pointer, its springs and its going away.

#include "Wallpaper/Ring/SheepRing.h"

#include "Platform/ManualRunLoop.h"
#include "Platform/ReduceMotionSource.h"
#include "SceneBase/Motion.h"
#include "unit/Wallpaper/Ring/RingTestSupport.h"
#include "Wallpaper/Ring/SheepRingView.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace fernlow::wallpaper {
namespace {

using Mood = circle::CircleMember::Mood;
using scene::SheepChoice;
using testing::RingPoint;
using testing::RingRect;
constexpr double pi = std::numbers::pi;

const RingRect screen{0, 0, 1440, 900};
// Far enough from every edge that the ring keeps its centre on the sheep, which lets the tests
// work out drop positions from this point alone.
const RingPoint sheep{720, 450};
// No cloud: the heart (150 degrees) and the hop (30 degrees) leave the top empty.
const std::vector<SheepChoice> items = SheepChoice::ring(false, std::nullopt, true);

// Angles run counter-clockwise from the right with y growing upwards, so a positive angle gives a
// point above `from`. The view's and model's offsets have y growing downwards, which is why their
// expected values negate the sine.
RingPoint toward(RingPoint from, double radius, double angle) {
    return {from.x + radius * std::cos(angle), from.y + radius * std::sin(angle)};
}

struct RingWorld {
    // Time passes only when a test advances this loop, so each delay can be checked from both
    // sides. Tests declare the world before the ring, so the loop outlives the ring that was given
    // it.
    platform::ManualRunLoop loop;
};

TEST(SheepRing, TheBaseRadiusFollowsTheSheepWithinItsBounds) {
    // The sizes 10 and 60 land on the lower and upper bounds; 30 falls between them and gives the
    // 71 that the other tests calculate with.
    EXPECT_EQ(SheepRing::baseRadius(10), 64);
    EXPECT_EQ(SheepRing::baseRadius(60), 92);
    EXPECT_DOUBLE_EQ(SheepRing::baseRadius(30), 71);
}

TEST(SheepRing, APointSelectsTheDropUnderIt) {
    RingWorld world;
    // With no content widget the ring builds no view, but its layout, hit tests and model still
    // work, so this test needs no Qt application.
    SheepRing ring({SheepChoice::cloud(), SheepChoice::note(), SheepChoice::mood(Mood::happy)}, sheep, 30, screen,
                   {}, nullptr, nullptr, world.loop);
    ASSERT_EQ(ring.center, sheep);
    RingPoint cloud = ring.layout.point(SheepChoice::cloud());
    RingPoint hop = ring.layout.point(SheepChoice::mood(Mood::happy));
    // Each pair of points brackets a drop's reach, and the limit itself is already outside: 31
    // hits the cloud and 32 misses it, 28 hits the hop and 29 misses it.
    EXPECT_EQ(ring.choiceAt({cloud.x + 31, cloud.y}), SheepChoice::cloud());
    EXPECT_EQ(ring.choiceAt({cloud.x + 32, cloud.y}), std::nullopt) << "the large drops reach 32 points";
    EXPECT_EQ(ring.choiceAt({hop.x, hop.y + 28}), SheepChoice::mood(Mood::happy));
    EXPECT_EQ(ring.choiceAt({hop.x, hop.y + 29}), std::nullopt) << "the others 29";
    // The drops' centres are 71 points away, so even the large reach of 32 ends 39 points short of
    // the sheep's centre.
    EXPECT_EQ(ring.choiceAt(sheep), std::nullopt);
}

TEST(SheepRing, ADragSelectsByPositionThenByDirection) {
    RingWorld world;
    SheepRing ring(items, sheep, 30, screen, {}, nullptr, nullptr, world.loop);
    ring.pressOrigin = sheep;
    // Short of four tenths of the ring's radius (71) a drag chooses nothing, so that a press that wobbles picks no
    // item; just past it the direction chooses.
    const RingPoint hopDrop = ring.layout.point(SheepChoice::mood(Mood::happy));
    // Gives a point on the line from the sheep to the hop's drop, `by` points out. At 27.5 the
    // drop's centre is still 43.5 points away, beyond its reach of 29, so only the direction can
    // have chosen it. The two distances bracket the edge of the dead zone for a radius of 71.
    const auto towardTheHop = [&](double by) {
        const double dx = hopDrop.x - sheep.x, dy = hopDrop.y - sheep.y, length = std::hypot(dx, dy);
        return RingPoint{sheep.x + dx / length * by, sheep.y + dy / length * by};
    };
    EXPECT_EQ(ring.choiceForDrag(towardTheHop(26.5)), std::nullopt);
    EXPECT_EQ(ring.choiceForDrag(towardTheHop(27.5)), SheepChoice::mood(Mood::happy));

    EXPECT_EQ(ring.choiceForDrag({sheep.x + 3, sheep.y}), std::nullopt) << "the drag has not started";
    // Twenty points is enough to count as a drag, and the direction is exactly the hop's, so it is
    // the distance alone that prevents a choice.
    EXPECT_EQ(ring.choiceForDrag(toward(sheep, 20, pi / 6)), std::nullopt) << "inside the dead zone";
    // Over a drop the position decides. The far points after this are out of reach of all drops
    // and test the direction: 30 degrees off still selects, 60 degrees off does not.
    EXPECT_EQ(ring.choiceForDrag(ring.layout.point(SheepChoice::note())), SheepChoice::note());
    // Far out, 30 degrees off the hop's direction.
    EXPECT_EQ(ring.choiceForDrag(toward(sheep, 300, pi / 6 + pi / 6)), SheepChoice::mood(Mood::happy));
    // Straight up lies 60 degrees from both the hop and the heart.
    EXPECT_EQ(ring.choiceForDrag(toward(sheep, 300, pi / 2)), std::nullopt);
}

TEST(SheepRing, OnAnArchOnlyAPositionOverADropSelects) {
    RingWorld world;
    const RingRect strip{0, 0, 600, 90};
    SheepRing ring(SheepChoice::ring(true, std::nullopt, true), {300, 45}, 30, strip, {}, nullptr, nullptr,
                   world.loop);
    // Separate radii mark the layout as an arch. Without this check the test could pass on a ring
    // and say nothing about arches.
    ASSERT_FALSE(ring.layout.radii.empty());
    RingPoint note = ring.layout.point(SheepChoice::note());
    EXPECT_EQ(ring.choiceForDrag(note), SheepChoice::note());
    // Ten times as far out in the note's own direction. On a full ring that would select the note;
    // on an arch a direction does not point clearly at one item, so nothing is chosen.
    RingPoint far{300 + 10 * (note.x - 300), 45 + 10 * (note.y - 45)};
    EXPECT_EQ(ring.choiceForDrag(far), std::nullopt);
}

TEST(SheepRing, AReleaseNearThePressOrOverTheSheepKeepsItOpen) {
    RingWorld world;
    SheepRing ring(items, sheep, 30, screen, {}, nullptr, nullptr, world.loop);
    // The press is put 60 points from the sheep's centre, well outside the dead zone, so that the
    // two reasons for staying open can be tested apart. The first two releases depend only on the
    // distance from the press, with the limit between 3 and 5 points. The last two are more than
    // 60 points from the press and depend only on the dead zone.
    RingPoint press{sheep.x + 60, sheep.y};
    ring.pressOrigin = press;
    EXPECT_TRUE(ring.releasedInPlace({press.x + 3, press.y})) << "outside the dead zone, but no drag";
    EXPECT_FALSE(ring.releasedInPlace({press.x + 5, press.y}));
    EXPECT_TRUE(ring.releasedInPlace({sheep.x, sheep.y + ring.deadZone - 0.01}));
    EXPECT_FALSE(ring.releasedInPlace({sheep.x, sheep.y + ring.deadZone + 0.01}));
}

TEST(SheepRing, TheDropsSpringOutOnTheNextTurnAndSettle) {
    // Qt needs its application object before the first widget is made, so this call has to come
    // before `content`.
    testing::offscreenApplication();
    RingWorld world;
    QWidget content;
    content.resize(1440, 900);
    SheepRing ring(items, sheep, 30, screen, {}, &content, nullptr, world.loop);
    SheepRingView* view = ring.view();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->parentWidget(), &content);
    EXPECT_EQ(view->side(), (71 + 150) * 2.0);
    // Centred on the ring, reaching past its square by the overhang.
    double reach = view->side() + 2 * SheepRingView::overhang;
    // The ring works with y growing upwards and Qt with y growing downwards, so the top is the
    // content's height less the ring's upper edge: 900 - (450 + reach / 2). The content must
    // therefore have its full size before the ring is built.
    EXPECT_EQ(view->geometry(), QRect(static_cast<int>(std::lround(720 - reach / 2)),
                                      static_cast<int>(std::lround(900 - (450 + reach / 2))), static_cast<int>(reach),
                                      static_cast<int>(reach)));
    // The drops start gathered at scale 0, which gives the springs a state to move away from when
    // the next turn opens the ring.
    EXPECT_EQ(ring.model().phase(), SheepRingModel::Phase::gathered());
    EXPECT_EQ(view->drop(SheepChoice::note()).scale, 0);

    // Runs the turn that is already waiting without letting time pass, so the phase changes before
    // the springs have moved.
    world.loop.advance(0);
    EXPECT_EQ(ring.model().phase(), SheepRingModel::Phase::open());
    world.loop.advance(2);
    EXPECT_FALSE(view->isAnimating());
    SheepRingView::Drop note = view->drop(SheepChoice::note());
    // The note lies at -150 degrees, to the lower left: about 61.5 points left and 35.5 down,
    // which is positive y in the view. Springs only approach their target, hence the tolerance of
    // 0.01.
    EXPECT_NEAR(note.offset.x, 71 * std::cos(-5 * pi / 6), 0.01);
    EXPECT_NEAR(note.offset.y, -71 * std::sin(-5 * pi / 6), 0.01);
    EXPECT_NEAR(note.scale, 1, 0.01);

    ring.setHighlighted(SheepChoice::note());
    world.loop.advance(2);
    EXPECT_NEAR(view->drop(SheepChoice::note()).scale, 1.2, 0.01);
    EXPECT_NEAR(view->drop(SheepChoice::note()).label, 1, 0.01);
    // A highlight also changes the other drops: they shrink to 0.92 while the chosen one grows to
    // 1.2, and only the chosen one shows its label.
    EXPECT_NEAR(view->drop(SheepChoice::mood(Mood::happy)).scale, 0.92, 0.01);
    EXPECT_NEAR(view->drop(SheepChoice::mood(Mood::happy)).label, 0, 0.01);
}

TEST(SheepRing, DismissingFliesTheChoiceOutAndRemovesTheViewLater) {
    testing::offscreenApplication();
    RingWorld world;
    QWidget content;
    content.resize(1440, 900);
    // A `QPointer` becomes null when its widget is destroyed, so it can be asked after the ring
    // has gone. It is declared outside the block for that reason.
    QPointer<SheepRingView> view;
    {
        SheepRing ring(SheepChoice::ring(true, std::nullopt, true), sheep, 30, screen, {}, &content, nullptr,
                       world.loop);
        view = ring.view();
        world.loop.advance(0.5);
        ring.dismiss(SheepChoice::cloud());
        EXPECT_EQ(ring.model().phase(), SheepRingModel::Phase::leaving(SheepChoice::cloud()));
        SheepRingModel::Pose cloud = ring.model().pose(SheepChoice::cloud());
        // The cloud leaves from its highlighted distance: 74.55 + 30 = 104.55 points up, negative
        // because y grows downwards here.
        EXPECT_NEAR(cloud.offset.y, -1.05 * 71 - 30, 1e-9) << "the cloud floats 30 points up";
        EXPECT_EQ(cloud.scale, 0);
        EXPECT_EQ(ring.model().pose(SheepChoice::note()).offset.x, 0) << "the others fold into the sheep";
    }
    // The host dropped the ring at once; its view still leaves on its own.
    world.loop.advance(0.39);
    // The view belongs to the content widget and outlives the ring, so its removal must not depend
    // on the ring object. It comes between 0.39 and 0.41 seconds after the dismissal.
    EXPECT_TRUE(view);
    world.loop.advance(0.02);
    EXPECT_FALSE(view);
}

TEST(SheepRing, RemovingTakesTheViewAwayAtOnce) {
    testing::offscreenApplication();
    RingWorld world;
    QWidget content;
    content.resize(1440, 900);
    SheepRing ring(items, sheep, 30, screen, {}, &content, nullptr, world.loop);
    QPointer<SheepRingView> view = ring.view();
    ring.remove();
    // The view has to be gone on return, without a turn of the loop.
    EXPECT_FALSE(view);
    // The opening turn has not run yet when the ring is removed. Letting the loop go on shows that
    // nothing left waiting there touches the deleted view.
    world.loop.advance(1);
}

TEST(SheepRing, WithReducedMotionTheDropsJumpToTheirPlaces) {
    testing::offscreenApplication();
    platform::MemoryReduceMotionSource reduced(true);
    // Has to be set before the ring opens, since that is when the drops either spring or jump.
    scene::Motion::setSource(&reduced);
    RingWorld world;
    QWidget content;
    content.resize(1440, 900);
    SheepRing ring(items, sheep, 30, screen, {}, &content, nullptr, world.loop);
    world.loop.advance(0);
    SheepRingView* view = ring.view();
    EXPECT_FALSE(view->isAnimating());
    // Compared exactly, with no time passed: a jump lands on the target, where a spring would
    // still be near 0.
    EXPECT_EQ(view->drop(SheepChoice::note()).scale, 1);
    // The source is a local object behind a shared pointer, so it is taken back before it goes out
    // of scope. The checks above are `EXPECT` ones, which do not return early and skip this line.
    scene::Motion::setSource(nullptr);
}

TEST(SheepRingModel, NeighboursLeanAwayFromTheHighlightedDrop) {
    RingWorld world;
    SheepRing ring(items, sheep, 30, screen, {}, nullptr, nullptr, world.loop);
    world.loop.advance(0);
    ring.setHighlighted(SheepChoice::mood(Mood::busy));
    const SheepRingModel& model = ring.model();
    // The hop lies 60 degrees counter-clockwise of the run: it moves further that way.
    SheepRingModel::Pose hop = model.pose(SheepChoice::mood(Mood::happy));
    // The push is largest near the highlighted drop and shrinks in a straight line with the angle
    // between them, reaching zero at 2.25 spacings of 60 degrees. For the hop, one spacing away,
    // it is 0.19 * (1 - 1 / 2.25), about 0.106 radians or 6 degrees, so the hop moves from 30 to
    // about 36 degrees and keeps its distance of 71.
    double push = 71 * 0.19 / 71 * (1 - (pi / 3) / (2.25 * pi / 3));
    double a = pi / 6 + push;
    EXPECT_NEAR(hop.offset.x, 71 * std::cos(a), 1e-9);
    EXPECT_NEAR(hop.offset.y, -71 * std::sin(a), 1e-9);
    SheepRingModel::Pose run = model.pose(SheepChoice::mood(Mood::busy));
    // The highlighted drop moves outwards to 1.05 times the radius, the same factor the layout
    // tests use for clearance.
    EXPECT_NEAR(std::hypot(run.offset.x, run.offset.y), 1.05 * 71, 1e-9);
    EXPECT_TRUE(run.tinted);
    EXPECT_FALSE(hop.tinted);
}

} // namespace
} // namespace fernlow::wallpaper
