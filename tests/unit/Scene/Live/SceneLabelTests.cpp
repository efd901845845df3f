/*
 * Checks the text labels that a play scene computes on request from its sheep, the hovered target,
 * the circle's presences and the touch feed. The tests set the scene's clock and the start of the
 * hover by hand, then ask for labels with names on or off and look them up by id. Name labels
 * carry the id "name-" plus the member, beside the single "reconnect" and "bubble".
 */
#include "unit/Scene/Play/PlaySupport.h"

#include "SceneBase/Text.h"
#include "Scene/Play/PlayClock.h"

#include <algorithm>

namespace fernlow::scene {
namespace {

using namespace play_tests;
using Style = SceneLabel::Style;

class Labels : public PlayScene {
protected:
    // The touch feed is shared by the whole process, so it is reset before and after each test;
    // otherwise posted touches would reach the status lines of later tests.
    Labels() { circle::TouchFeed::reset(); }
    ~Labels() override { circle::TouchFeed::reset(); }

    // Gives null when no label has the id. The result points into the given vector.
    const SceneLabel* find(const std::vector<SceneLabel>& labels, const std::string& id) {
        const auto found = std::find_if(labels.begin(), labels.end(), [&](const SceneLabel& l) { return l.id == id; });
        return found == labels.end() ? nullptr : &*found;
    }
    // The hover start is counted back from the scene's clock, so scene.time has to be set before
    // this call.
    void hover(const Sheep& s, double since) {
        scene.pointer().setHovered(HitTarget::sheep(s.id));
        scene.pointer().setHoverSince(scene.time - since);
    }
    // Changes a copy and hands it to applyCircle, so the scene takes the new presence in as it
    // would any snapshot.
    void setPresence(const std::string& id, circle::CircleMember::Presence presence) {
        circle::CircleSnapshot snapshot = scene.circle;
        for (auto& m : snapshot.members) {
            if (m.id == id) m.presence = presence;
        }
        scene.applyCircle(snapshot);
    }
};

TEST_F(Labels, WithNamesOffOnlyALongHoverShowsAName) {
    scene.time = 10;
    EXPECT_TRUE(scene.sceneLabels(false).empty());
    hover(*amy, 0.2);
    EXPECT_TRUE(scene.sceneLabels(false).empty());
    // The name appears somewhere between 0.2 and 0.3 s of hovering.
    hover(*amy, 0.3);
    const std::vector<SceneLabel> labels = scene.sceneLabels(false);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].id, "name-amy");
    EXPECT_EQ(labels[0].text, "amy");
    EXPECT_EQ(labels[0].style, Style::name);
    EXPECT_EQ(labels[0].flower, static_cast<int>(scene.circle.flower("amy")));
    // Active and never touched: one line only.
    EXPECT_FALSE(labels[0].sub);
}

TEST_F(Labels, WithNamesOnEverySheepIsNamedAndOnlyTheHoveredOneGetsItsStatus) {
    setPresence("amy", circle::CircleMember::Presence::away);
    setPresence("bo", circle::CircleMember::Presence::away);
    scene.time = 10;
    hover(*amy, 0.1);
    std::vector<SceneLabel> labels = scene.sceneLabels(true);
    ASSERT_EQ(labels.size(), 3u);
    // With names on, the name is there at once, but the status still waits for a longer hover.
    EXPECT_FALSE(find(labels, "name-amy")->sub);
    hover(*amy, 0.5);
    labels = scene.sceneLabels(true);
    ASSERT_EQ(labels.size(), 3u);
    ASSERT_TRUE(find(labels, "name-amy")->sub);
    EXPECT_EQ(*find(labels, "name-amy")->sub, circle::title(circle::CircleMember::Presence::away));
    EXPECT_FALSE(find(labels, "name-bo")->sub);
    // My own sheep has no status line, hovered or not.
    hover(*me, 0.5);
    const std::vector<SceneLabel> on = scene.sceneLabels(true);
    const std::vector<SceneLabel> off = scene.sceneLabels(false);
    ASSERT_TRUE(find(on, "name-me") && find(off, "name-me"));
    EXPECT_FALSE(find(on, "name-me")->sub);
    EXPECT_FALSE(find(off, "name-me")->sub);
}

TEST_F(Labels, TheStatusLineTellsOfMyLatestTouch) {
    setPresence("amy", circle::CircleMember::Presence::away);
    // The last argument tells whether the circle is reconnecting; the second holds my own touches
    // by friend.
    circle::TouchFeed::post({}, {{"amy", {circle::TouchState::delivered, 1.7e9, 1.7e9}}}, false);
    scene.time = 10;
    hover(*amy, 0.5);
    // Built with the same clock and language helpers as the label, so the test holds in any time
    // zone and either language.
    const std::string touched =
        clockText(1.7e9) + " " + L("碰了一下", "tapped") + " · " + circle::title(circle::TouchState::delivered);
    const std::vector<SceneLabel> before = scene.sceneLabels(false);
    const SceneLabel* amyName = find(before, "name-amy");
    ASSERT_TRUE(amyName && amyName->sub);
    EXPECT_EQ(*amyName->sub, circle::title(circle::CircleMember::Presence::away) + "  " + touched);

    // While reconnecting the presence is left out and the notice stands where my name would.
    circle::TouchFeed::post({}, {{"amy", {circle::TouchState::delivered, 1.7e9, 1.7e9}}}, true);
    const std::vector<SceneLabel> labels = scene.sceneLabels(false);
    ASSERT_TRUE(find(labels, "name-amy") && find(labels, "name-amy")->sub);
    EXPECT_EQ(*find(labels, "name-amy")->sub, touched);
    const SceneLabel* notice = find(labels, "reconnect");
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, L("正在重连", "Reconnecting"));
    EXPECT_FLOAT_EQ(notice->alpha, 0.85f);
    // A separate vector, so that notice still points into labels while the two positions are
    // compared.
    const std::vector<SceneLabel> named = scene.sceneLabels(true);
    ASSERT_TRUE(find(named, "name-me"));
    EXPECT_EQ(notice->at, find(named, "name-me")->at);
}

TEST_F(Labels, NamesStandingCloseAreStackedUpwards) {
    // Three friends' sheep side by side at almost the same depth.
    amy->pos = {0, -9};
    bo->pos = {0.03f, -9.05f};
    me->pos = {-0.03f, -9.1f};
    const std::vector<SceneLabel> labels = scene.sceneLabels(true);
    ASSERT_EQ(labels.size(), 3u);
    std::vector<const SceneLabel*> byY;
    for (const SceneLabel& l : labels) byY.push_back(&l);
    // Screen y grows downwards, so the largest y, the lowest label, comes first.
    std::sort(byY.begin(), byY.end(), [](auto a, auto b) { return a->at.y > b->at.y; });
    // The lowest stays above its sheep; the others climb 21 + 2 points each.
    const auto spot = scene.screenSpot(*scene.player(byY[0]->id.substr(5)));
    ASSERT_TRUE(spot);
    // The label stands 0.8 m plus the hop above the feet, turned into points by ppm, and 7 points
    // more. The substr(5) cuts "name-" off the id to get the member.
    EXPECT_FLOAT_EQ(byY[0]->at.y, spot->feet.y - ((scene.player(byY[0]->id.substr(5))->hop + 0.8f) * spot->ppm + 7));
    EXPECT_NEAR(byY[1]->at.y, byY[0]->at.y - 23, 1e-3);
    EXPECT_NEAR(byY[2]->at.y, byY[1]->at.y - 23, 1e-3);
}

// Names are asked for here, and the demonstration still wins.
TEST_F(Labels, NoLabelsInTheDemonstration) {
    scene.setNuzzleDemo(true);
    EXPECT_TRUE(scene.sceneLabels(true).empty());
}

TEST_F(Labels, TheBubbleLabelFadesInAndLightsUnderThePointer) {
    // Amy's touch waits as a dew; opening it replays the touch, and the tap-back bubble follows.
    circle::TouchFeed::post({{"amy", {circle::Touch{"t1", "amy", "me", 1.7e9, 1.7e9, 1, std::nullopt}}}}, {}, false);
    for (int i = 0; i < 9; ++i) scene.step(dt);
    const std::optional<float2> anchor = scene.stage().dews().anchor;
    ASSERT_TRUE(anchor);
    ASSERT_TRUE(scene.pointerDown(*anchor));
    scene.step(dt);
    scene.pointerUp(*anchor);
    // The bound ends the loop if no bubble comes, and the assertion after it then reports the
    // failure.
    for (int i = 0; i < 63 && !scene.stage().dews().bubble; ++i) scene.step(dt);
    ASSERT_TRUE(scene.stage().dews().bubble);
    const double start = scene.stage().dews().bubble->start;

    // The clock is set around the bubble's start instead of stepped, so each check meets an exact
    // age.
    scene.time = start - 0.1;
    EXPECT_FALSE(find(scene.sceneLabels(false), "bubble")) << "before its start it is not there";
    scene.time = start + 0.7;
    const SceneLabel* bubble = find(scene.sceneLabels(false), "bubble");
    ASSERT_TRUE(bubble);
    EXPECT_FLOAT_EQ(bubble->alpha, 1);
    EXPECT_FALSE(bubble->lit);
    const std::optional<ScreenRect> box = scene.rect(HitTarget::bubble());
    ASSERT_TRUE(box);
    // The label hangs at the middle of the box's lower edge, since max.y is the bottom on screen.
    EXPECT_EQ(bubble->at, (float2{(box->min.x + box->max.x) / 2, box->max.y}));
    scene.pointer().setHovered(HitTarget::bubble());
    EXPECT_TRUE(find(scene.sceneLabels(false), "bubble")->lit);
}

} // namespace
} // namespace fernlow::scene
