/*
 * Plays waiting touches through a full play scene and checks what the dew cluster shows, replays
 * and reports. A test posts to the circle::TouchFeed, steps the scene so that the post is picked
 * up, sends pointer events, then reads the cluster through scene.stage().dews() and the encounter
 * on the user's sheep. The feed is static state that outlives a scene, so the fixture resets it
 * before and after each test. Nothing posted shows before the next step, which is why posts are
 * followed by run().
 */
#include "unit/Scene/Play/PlaySupport.h"

#include "Scene/Play/PlayClock.h"

#include <cmath>

namespace fernlow::scene {
namespace {

using namespace play_tests;
using Phase = DewCluster::Phase;

// The one time given fills both time fields. Leaving out the reply makes an unanswered touch, the
// kind that later offers a bubble.
circle::Touch touchFrom(const std::string& from, const std::string& id, double at, int count = 1,
                        std::optional<std::string> reply = std::nullopt) {
    return circle::Touch{id, from, "me", at, at, count, std::move(reply)};
}

class Dews : public PlayScene {
protected:
    Dews() {
        circle::TouchFeed::reset();
        reports->onOpenDew = [this](const std::string& id) { opened.push_back(id); };
        reports->onTapBack = [this](const std::string& id, const std::string& touch) {
            tappedBack.push_back(id + "/" + touch);
        };
    }
    ~Dews() override {
        circle::TouchFeed::reset();
    }

    // A post replaces the waiting list, so posting an empty one takes the drops away.
    void waiting(std::vector<circle::DewInfo> dews) { circle::TouchFeed::post(std::move(dews), {}, false); }

    void run(double seconds) {
        // Rounding matters: 0.05 s is 1.5 steps and becomes 2, while 1.0 / 30 gives exactly one
        // step. The factor 30 takes dt to be a thirtieth of a second.
        const int steps = static_cast<int>(std::lround(seconds * 30));
        for (int i = 0; i < steps; ++i) scene.step(dt);
    }
    // The default hold stays below the tenth of a second after which several drops fan out. A
    // failed ASSERT here leaves only this helper, and the calling test goes on.
    void click(float2 p, double held = 0.05) {
        ASSERT_TRUE(scene.pointerDown(p));
        run(held);
        scene.pointerUp(p);
    }
    const DewCluster& dews() { return scene.stage().dews(); }
    // The anchor is empty while the cluster is hidden. The fallback gives a point at negative
    // coordinates instead of reading an empty optional.
    float2 anchor() { return dews().anchor.value_or(float2{-100, -100}); }

    std::vector<std::string> opened;
    std::vector<std::string> tappedBack;
};

TEST_F(Dews, AClickOpensTheOnlyDropAndReplaysItsTouch) {
    waiting({{"amy", {touchFrom("amy", "t1", 1.7e9)}}});
    run(0.5);
    ASSERT_TRUE(dews().anchor);
    ASSERT_EQ(dews().friends(), std::vector<std::string>{"amy"});
    EXPECT_EQ(scene.hitTest(anchor()), HitTarget::dew());
    EXPECT_TRUE(scene.rect(HitTarget::dew()));

    click(anchor());
    EXPECT_EQ(opened, std::vector<std::string>{"amy"});
    ASSERT_TRUE(dews().pending);
    // Copied now because pending is emptied once the replay starts.
    const double due = dews().pending->at;
    EXPECT_FALSE(dews().replayTag);
    run(0.6);
    ASSERT_TRUE(dews().replayTag);
    // The replay starts on the first step that reaches the due time, so it can be late by up to
    // one step.
    EXPECT_NEAR(dews().replayTag->start, due, dt + 1e-6);
    EXPECT_EQ(dews().replayTag->text, "amy · " + clockText(1.7e9));
    ASSERT_TRUE(me->play.encounter);
    EXPECT_TRUE(me->play.encounter->replay);
    EXPECT_EQ(me->play.encounter->from, "amy");

    ASSERT_TRUE(dews().bubble);
    EXPECT_EQ(dews().bubble->touch, "t1");
    EXPECT_NEAR(dews().bubble->start, dews().replayTag->start + 1.5, 1e-9);
    EXPECT_NEAR(dews().bubble->until, dews().replayTag->start + 8.0, 1e-9);
}

TEST_F(Dews, TheBubbleWaitsAMomentBeforeItCanBeTapped) {
    waiting({{"amy", {touchFrom("amy", "t1", 1.7e9)}}});
    run(0.3);
    click(anchor());
    // 0.6 s brings the replay on, and the bubble starts 1.5 s after it.
    run(0.6 + 1.5);
    ASSERT_TRUE(dews().bubble);
    const std::optional<ScreenRect> box = scene.rect(HitTarget::bubble());
    ASSERT_TRUE(box);
    const float2 middle = (box->min + box->max) * 0.5f;
    // The clock is set by hand without a step, so the same box is probed on both sides of the
    // delay: refused at 0.1 s, accepted at 0.3 s.
    scene.time = dews().bubble->start + 0.1;
    EXPECT_NE(scene.hitTest(middle), HitTarget::bubble());
    scene.time = dews().bubble->start + 0.3;
    ASSERT_EQ(scene.hitTest(middle), HitTarget::bubble());
    // The press alone answers the touch; no release is needed.
    ASSERT_TRUE(scene.pointerDown(middle));
    EXPECT_FALSE(dews().bubble);
    EXPECT_EQ(tappedBack, std::vector<std::string>{"amy/t1"});
    ASSERT_TRUE(me->play.encounter);
    EXPECT_EQ(me->play.encounter->style, Nuzzle::Style::forehead);
    EXPECT_FALSE(me->play.encounter->replay);
}

TEST_F(Dews, TwoFriendsFanOutOnARingOnlyForAHeldPress) {
    waiting({{"amy", {touchFrom("amy", "a1", 1.7e9 + 5)}}, {"bo", {touchFrom("bo", "b1", 1.7e9)}}});
    run(0.5);
    ASSERT_EQ(dews().friends(), (std::vector<std::string>{"amy", "bo"}));

    // Let go before a tenth of a second: nothing opens.
    ASSERT_TRUE(scene.pointerDown(anchor()));
    EXPECT_EQ(dews().phase, Phase::pressed);
    EXPECT_TRUE(scene.isDragging());
    scene.pointerUp(anchor());
    EXPECT_EQ(dews().phase, Phase::rest);
    EXPECT_TRUE(opened.empty());

    ASSERT_TRUE(scene.pointerDown(anchor()));
    // Six steps, well past the tenth of a second that tells a held press from a click.
    run(0.2);
    ASSERT_EQ(dews().phase, Phase::open);
    ASSERT_TRUE(dews().ring);
    ASSERT_EQ(dews().ring->points.size(), 2u);
    const float2 bo = dews().ring->points.at("bo");
    // No drag comes before this release, so the release point itself must pick the drop.
    scene.pointerUp(bo);
    EXPECT_EQ(opened, std::vector<std::string>{"bo"});
    EXPECT_EQ(dews().phase, Phase::rest);
}

TEST_F(Dews, ADragTowardsADropOpensIt) {
    waiting({{"amy", {touchFrom("amy", "a1", 1.7e9 + 5)}}, {"bo", {touchFrom("bo", "b1", 1.7e9)}}});
    run(0.5);
    ASSERT_TRUE(scene.pointerDown(anchor()));
    run(0.2);
    ASSERT_TRUE(dews().ring);
    // A copy, so the geometry stays fixed while the drag changes the cluster.
    const DewCluster::Ring ring = *dews().ring;
    // Halfway out towards amy's place, beyond pick distance of the drop itself.
    const float2 towards = ring.center + (ring.points.at("amy") - ring.center) * 0.55f;
    scene.pointerDragged(towards);
    // The direction from the centre decides. With amy's drop 100 away, the pointer would be 55 out
    // and 45 short of it, yet amy is lit and the release opens her.
    EXPECT_TRUE(dews().moved);
    EXPECT_EQ(dews().lit, "amy");
    scene.pointerUp(towards);
    EXPECT_EQ(opened, std::vector<std::string>{"amy"});
}

TEST_F(Dews, AFadingDropComesBackUnlessItWasJustOpened) {
    const circle::DewInfo amy{"amy", {touchFrom("amy", "a1", 1.7e9)}};
    waiting({amy});
    run(0.5);
    waiting({});
    run(1.0 / 30);
    // A drop missing from the feed stays in the list while it fades, marked as leaving.
    ASSERT_EQ(dews().drops.size(), 1u);
    EXPECT_TRUE(dews().drops[0].leaving);
    waiting({amy});
    run(1.0 / 30);
    EXPECT_FALSE(dews().drops[0].leaving);

    click(anchor());
    ASSERT_EQ(opened.size(), 1u);
    waiting({});
    run(1.0 / 30);
    // The feed may still name a friend whose drop was just opened. That drop must go on fading,
    // and friends() leaves it out although drops still holds it.
    waiting({amy});
    run(1.0 / 30);
    ASSERT_FALSE(dews().drops.empty());
    EXPECT_TRUE(dews().drops[0].leaving);
    EXPECT_TRUE(dews().friends().empty());
}

TEST_F(Dews, AnsweredTouchesMeetForeheadsWithoutABubbleAndCountTheirTaps) {
    waiting({{"amy", {touchFrom("amy", "a1", 1.7e9, 2, "m1"), touchFrom("amy", "a2", 1.7e9 + 60, 1, "m2")}}});
    run(0.3);
    click(anchor());
    run(0.6);
    ASSERT_TRUE(dews().replayTag);
    // The counts add up, 2 + 1 = 3, and the time shown is that of the later touch.
    EXPECT_EQ(dews().replayTag->text, "amy · " + clockText(1.7e9 + 60) + " · ×3");
    EXPECT_FALSE(dews().bubble);
    ASSERT_TRUE(me->play.encounter);
    EXPECT_EQ(me->play.encounter->style, Nuzzle::Style::forehead);
    EXPECT_TRUE(me->play.encounter->replay);
}

TEST_F(Dews, WhileMySheepIsAwayTheClusterHidesAndTheReplayWaits) {
    waiting({{"amy", {touchFrom("amy", "a1", 1.7e9)}}});
    run(0.3);
    const float2 at = anchor();
    click(at);
    ASSERT_TRUE(dews().pending);
    // Behind the camera.
    const float2 stood = me->pos;
    me->pos = {0, 3};
    // One second passes the replay's due time, so a pending entry that survives shows that it is
    // held back and not merely early.
    run(1);
    EXPECT_FALSE(dews().anchor);
    EXPECT_FALSE(scene.stage().hit(at, scene.time, std::nullopt));
    EXPECT_FALSE(scene.rect(HitTarget::dew()));
    EXPECT_TRUE(dews().pending);
    EXPECT_FALSE(dews().replayTag);
    me->pos = stood;
    // The replay is already overdue, so a single step with the sheep back in view starts it.
    run(1.0 / 30);
    EXPECT_FALSE(dews().pending);
    EXPECT_TRUE(dews().replayTag);
}

TEST_F(Dews, MomentsPlayOnceEach) {
    run(0.1);
    circle::TouchFeed::moment(circle::TouchMoment::Kind::delivered, "amy");
    run(1.0 / 30);
    EXPECT_FALSE(me->play.encounter);
    EXPECT_EQ(me->wear.bloomLeft, 0);

    circle::TouchFeed::moment(circle::TouchMoment::Kind::opened, "amy");
    run(1.0 / 30);
    // The bloom lasts 2.2 s, and the tolerance covers the step already taken.
    EXPECT_NEAR(me->wear.bloomLeft, 2.2f, 0.1f);

    circle::TouchFeed::moment(circle::TouchMoment::Kind::arrived, "amy");
    run(1.0 / 30);
    ASSERT_TRUE(me->play.encounter);
    EXPECT_EQ(me->play.encounter->style, Nuzzle::Style::cheek);
    EXPECT_FALSE(me->play.encounter->replay);
    // Holding the pointer keeps this encounter alive, so a replacement could not have the same
    // address.
    const std::shared_ptr<Nuzzle> first = me->play.encounter;
    // Something else changes the feed; the moments already played stay played.
    waiting({{"bo", {touchFrom("bo", "b1", 1.7e9)}}});
    run(1.0 / 30);
    EXPECT_EQ(me->play.encounter, first);
    EXPECT_EQ(scene.stage().momentSeq(), circle::TouchFeed::moments().back().seq);
}

TEST_F(Dews, TheDropsAreDrawnOverABackdrop) {
    waiting({{"amy", {touchFrom("amy", "a1", 1.7e9)}}, {"bo", {touchFrom("bo", "b1", 1.7e9)}}});
    std::vector<frame::SpriteInstance> sprites;
    // No step has run since the post, so there are no drops and no backdrop either.
    scene.dewSprites(2, sprites);
    EXPECT_TRUE(sprites.empty());
    run(1);
    scene.dewSprites(2, sprites);
    // One backdrop comes first, then one sprite for each of the two drops.
    ASSERT_EQ(sprites.size(), 3u);
    EXPECT_EQ(sprites[0].shape.x, 9);
    EXPECT_EQ(sprites[0].extra.y, 2);
    EXPECT_EQ(sprites[0].shape.w, 1.6f);
    const DewCluster::Drop& main = dews().drops[0];
    EXPECT_EQ(sprites[1].shape.x, 10);
    // Positions are multiplied by the scale passed in, so a drop at 300 is drawn at 600.
    EXPECT_FLOAT_EQ(sprites[1].pos.x, main.pos.x * 2);
    EXPECT_FLOAT_EQ(sprites[1].color.w, static_cast<float>(main.kind));
    EXPECT_GT(sprites[1].color.z, 0.9f);
    // The backdrop holds every drop.
    for (std::size_t i = 1; i < sprites.size(); ++i) {
        // The backdrop's pos.z and pos.w act as half extents around its centre. With a centre at
        // 400 and a half width of 50, a drop at 440 fits and one at 460 does not. Only the drops'
        // centres are checked.
        EXPECT_LE(std::fabs(sprites[i].pos.x - sprites[0].pos.x), sprites[0].pos.z);
        EXPECT_LE(std::fabs(sprites[i].pos.y - sprites[0].pos.y), sprites[0].pos.w);
    }
    // The frame carries them too.
    const frame::FrameData frame = scene.frame(1);
    const auto dewSprites = std::count_if(frame.sprites.begin(), frame.sprites.end(),
                                          [](const frame::SpriteInstance& s) { return s.shape.x == 10; });
    EXPECT_EQ(dewSprites, 2);
}

} // namespace
} // namespace fernlow::scene
