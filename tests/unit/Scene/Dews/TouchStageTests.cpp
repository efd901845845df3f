#include "Scene/Dews/TouchStage.h"

#include "Records/TouchFeed.h"
#include "unit/Scene/PointerSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace fernlow::scene {
namespace {

using Moment = circle::TouchMoment::Kind;

// A scene that records what the dews ask of it, with the user's sheep standing in the middle of the view.
class HeardScene final : public DewScene {
public:
    double time = 0;
    bool me = true;
    bool bothThere = true;
    // Emptying this stands for the user's sheep being out of view, which takes the cluster's
    // anchor away.
    std::optional<Mine> shown = Mine{{600, 600}, 80, 0, 0};
    std::vector<std::string> heard;

    double now() const override { return time; }
    float2 viewSize() const override { return {1200, 800}; }
    bool knowsMe() const override { return me; }
    std::optional<Mine> mine() const override { return shown; }
    int flowerOf(const std::string&) const override { return 2; }
    // Only amy has a name, and it differs from her id, so a label built from the id would be
    // noticed.
    std::string nameOf(const std::string& friendId) const override { return friendId == "amy" ? "Amy" : ""; }
    void touchFrom(const std::string& friendId, bool replay) override {
        heard.push_back("touch " + friendId + (replay ? " again" : ""));
    }
    // Refusing writes nothing down, so a list holding only a touch shows that the stage fell back
    // to touchFrom.
    bool meet(const std::string& friendId, bool replay) override {
        if (!bothThere) return false;
        heard.push_back("meet " + friendId + (replay ? " again" : ""));
        return true;
    }
    // Written in whole tenths of a second to avoid comparing printed floats: 2.2 s becomes "bloom
    // 22".
    void bloomMine(float seconds) override { heard.push_back("bloom " + std::to_string(std::lround(seconds * 10))); }
    void turnToMine(const std::string& friendId) override { heard.push_back("turn " + friendId); }
    void opened(const std::string& friendId) override { heard.push_back("opened " + friendId); }
    void tappedBack(const std::string& friendId, const std::string& touch) override {
        heard.push_back("tapped " + friendId + "/" + touch);
    }
};

circle::Touch touchFrom(const std::string& from, const std::string& id, std::optional<std::string> reply = {}) {
    return circle::Touch{id, from, "me", 1.7e9, 1.7e9, 1, std::move(reply)};
}

class TouchStageTest : public ::testing::Test {
protected:
    TouchStageTest() { circle::TouchFeed::reset(); }
    ~TouchStageTest() override { circle::TouchFeed::reset(); }

    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 30)); ++i) {
            // Time moves before the step, so the stage sees now() already at the end of that step.
            scene.time += 1.0 / 30;
            stage.step(1.0f / 30, scene);
        }
    }
    // A click on the resting cluster, which opens the only drop.
    void clickTheDrop() {
        ASSERT_TRUE(stage.dews().anchor);
        const float2 at = *stage.dews().anchor;
        // Checks that the cluster can be hit at its anchor, since down() is called directly and no
        // hit test guards it.
        ASSERT_EQ(stage.hit(at, scene.time, scene.shown), HitTarget::dew());
        stage.down(at, scene.time);
        run(0.05);
        stage.up(at, scene);
    }

    pointer_tests::ScopedMotion motion;
    HeardScene scene;
    TouchStage stage;
};

TEST_F(TouchStageTest, EachMomentPlaysOnceAndOnlyForAKnownUser) {
    struct Case {
        Moment kind;
        bool bothThere;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {Moment::delivered, true, {}},
        {Moment::opened, true, {"bloom 22"}},
        {Moment::replied, true, {"bloom 12"}},
        {Moment::arrived, true, {"touch amy"}},
        {Moment::arrivedReply, true, {"meet amy"}},
        {Moment::arrivedReply, false, {"touch amy"}},
    };
    // One stage goes through all the cases without a reset, so an earlier moment played again
    // would turn up in a later list.
    for (const Case& c : cases) {
        scene.heard.clear();
        scene.bothThere = c.bothThere;
        circle::TouchFeed::moment(c.kind, "amy");
        // Three steps: the first plays the moment, the other two would show a repeat.
        run(0.1);
        EXPECT_EQ(scene.heard, c.heard) << static_cast<int>(c.kind);
        EXPECT_EQ(stage.momentSeq(), circle::TouchFeed::moments().back().seq);
        EXPECT_EQ(stage.feedRevision(), circle::TouchFeed::revision());
    }
    // Without the user in the snapshot a moment is passed over for good, not kept for later.
    scene.heard.clear();
    scene.me = false;
    circle::TouchFeed::moment(Moment::arrived, "amy");
    run(0.1);
    scene.me = true;
    // This post changes the feed after the user is known again, giving the stage a reason to look
    // at it. The old moment must still not play.
    circle::TouchFeed::post({}, {}, false);
    run(0.1);
    EXPECT_TRUE(scene.heard.empty());
}

TEST_F(TouchStageTest, AnOpenedDropReplaysItsTouchesAsTheyWereAnswered) {
    struct Case {
        std::optional<std::string> reply;
        bool bothThere;
        std::vector<std::string> heard;
        bool bubble;
    };
    // The last row shows that the reply decides about the bubble, not the way the replay looks:
    // with the friend absent it falls back to a touch, but an answered touch still offers nothing
    // to tap.
    const Case cases[] = {
        {std::nullopt, true, {"opened amy", "touch amy again"}, true},
        {"mine", true, {"opened amy", "meet amy again"}, false},
        {"mine", false, {"opened amy", "touch amy again"}, false},
    };
    for (const Case& c : cases) {
        // The stage keeps its own feed revision and moment number, so a reset feed is paired with
        // a new stage. Otherwise state from the last case could leak into this one.
        circle::TouchFeed::reset();
        stage = TouchStage();
        scene.heard.clear();
        scene.bothThere = c.bothThere;
        circle::TouchFeed::post({{"amy", {touchFrom("amy", "t1", c.reply)}}}, {}, false);
        run(0.3);
        clickTheDrop();
        // Letting go reports the opening at once, while the replay is still pending and has asked
        // nothing of the scene.
        EXPECT_EQ(scene.heard, std::vector<std::string>{"opened amy"});
        ASSERT_TRUE(stage.dews().pending);
        run(0.6);
        EXPECT_EQ(scene.heard, c.heard);
        ASSERT_TRUE(stage.dews().replayTag);
        // rfind with position 0 tests for a prefix, so only the name is checked here and not the
        // time after it.
        EXPECT_EQ(stage.dews().replayTag->text.rfind("Amy · ", 0), 0u) << stage.dews().replayTag->text;
        EXPECT_EQ(stage.dews().bubble.has_value(), c.bubble);
    }
}

TEST_F(TouchStageTest, TheBubbleAnswersTheTouchAndTheSheepMeet) {
    circle::TouchFeed::post({{"amy", {touchFrom("amy", "t1")}}}, {}, false);
    run(0.3);
    clickTheDrop();
    // The replay starts within 0.6 s and the bubble 1.5 s later, which leaves it at least about
    // 0.4 s old, past the short wait before it can be tapped.
    run(0.6 + 1.9);
    ASSERT_TRUE(stage.dews().bubble);
    const std::optional<ScreenRect> box = stage.bubbleRect(scene.shown);
    ASSERT_TRUE(box);
    EXPECT_FALSE(stage.bubbleRect(std::nullopt)) << "no bubble while the user's sheep is not seen";
    const float2 middle = (box->min + box->max) * 0.5f;
    EXPECT_EQ(stage.hit(middle, scene.time, scene.shown), HitTarget::bubble());
    scene.heard.clear();
    stage.tapBubble(scene);
    // The answer is reported first, then the sheep meet. The missing "again" shows a live meeting
    // and not a replay.
    EXPECT_EQ(scene.heard, (std::vector<std::string>{"tapped amy/t1", "meet amy"}));
    EXPECT_FALSE(stage.dews().bubble);
}

TEST_F(TouchStageTest, WithoutTheUsersSheepTheClusterHasNoPlace) {
    circle::TouchFeed::post({{"amy", {touchFrom("amy", "t1")}}}, {}, false);
    run(0.3);
    ASSERT_TRUE(stage.dews().anchor);
    // Copied before the sheep goes, so the old place can be probed once the anchor is empty.
    const float2 at = *stage.dews().anchor;
    scene.shown.reset();
    run(0.1);
    EXPECT_FALSE(stage.dews().anchor);
    EXPECT_FALSE(stage.hit(at, scene.time, std::nullopt));
    EXPECT_FALSE(stage.rect());
}

} // namespace
} // namespace fernlow::scene
