/*
 * Tests the labels over the pasture, from the placing of a single point up to the layer inside a
 * running stage and the panel over a desktop screen. A label starts as a record in scene points
 * from the layer's source, is scaled and rounded into view points by update(), and is then found
 * in last(). The source is shared by all layers, so tests that need known labels replace it for
 * their own duration. Even then a pasture shows labels only after a circle with members has been
 * applied.
 */
#include "unit/App/Stage/StageTestSupport.h"

#include "Records/TouchFeed.h"
#include "Scene/Pasture/Simulation.h"
#include "Wallpaper/Labels/SceneLabelLayer.h"
#include "Wallpaper/Labels/SceneLabelPanel.h"

#include <QLabel>

#include <algorithm>

#include <gtest/gtest.h>

namespace fernlow::wallpaper {
namespace {

using Label = SceneLabelLayer::Label;

// The fixed point (100, 80) is what the expected positions below are worked out from: at a scale
// of 0.5 it becomes (50, 40).
Label label(std::string id, Label::Style style = Label::Style::name, bool lit = false) {
    Label made;
    made.id = id;
    made.text = "Amy";
    made.at = {100, 80};
    made.style = style;
    made.lit = lit;
    return made;
}

// The pasture scene's labels while a test's source is installed; the scene's own again once the test is done.
struct ScopedSource {
    // The old source is saved in the initialiser, before the body overwrites it. The installed
    // function ignores its arguments and returns the same labels at each call.
    explicit ScopedSource(std::vector<Label> labels) : kept(SceneLabelLayer::source()) {
        SceneLabelLayer::source() = [labels](const scene::PastureControls&, bool) { return labels; };
    }
    ~ScopedSource() { SceneLabelLayer::source() = kept; }
    SceneLabelLayer::Source kept;
};

// The user counts as a member too, so the snapshot has two. Without a snapshot like this the layer
// stays empty whatever the source returns.
circle::CircleSnapshot withFriend() {
    circle::CircleSnapshot snapshot;
    snapshot.me = "me";
    for (const char* id : {"me", "amy"}) {
        circle::CircleMember member;
        member.id = id;
        member.name = id;
        member.timeZone = "UTC";
        member.updated = 1.7e9;
        snapshot.members.push_back(member);
    }
    return snapshot;
}

TEST(SceneLabelLayer, PlacesLabelsOnHalfPoints) {
    // The point is scaled first and then rounded to the nearest half: 10.3 gives 10.5 and 20.74
    // gives 20.5. At a scale of 0.5 they become 5.15 and 10.37, which round to 5.0 and 10.5.
    EXPECT_EQ(SceneLabelLayer::place({10.3f, 20.74f}, 1), QPointF(10.5, 20.5));
    EXPECT_EQ(SceneLabelLayer::place({10.3f, 20.74f}, 0.5), QPointF(5.0, 10.5));
    EXPECT_EQ(SceneLabelLayer::place({-0.25f, 0.25f}, 1), QPointF(-0.5, 0.5)) << "halves round away from zero";
}

TEST(SceneLabelLayer, NamesShowWhileAltAloneIsHeld) {
    struct Case {
        Qt::KeyboardModifiers held;
        bool names;
    };
    // The keypad flag does not count as a held key, so Alt with it still shows the names; Shift,
    // Control or Meta beside Alt hides them.
    for (const Case& c : {Case{Qt::AltModifier, true}, Case{Qt::AltModifier | Qt::KeypadModifier, true},
                          Case{Qt::AltModifier | Qt::ShiftModifier, false},
                          Case{Qt::AltModifier | Qt::ControlModifier, false},
                          Case{Qt::AltModifier | Qt::MetaModifier, false}, Case{Qt::NoModifier, false}}) {
        EXPECT_EQ(SceneLabelLayer::namesWanted(c.held), c.names) << c.held.toInt();
    }
}

TEST(SceneLabelLayer, PillsSitOnTheirPointAndALitOneGrowsUpwards) {
    app::testing::application();
    SceneLabelLayer layer;
    EXPECT_EQ(SceneLabelLayer::flowerColor(99), QColor(Qt::white)) << "a value that names no flower is white";
    EXPECT_NE(SceneLabelLayer::flowerColor(0), QColor(Qt::white));

    const SceneLabelLayer::Placed name{label("a"), QPointF(100, 80)};
    const QRectF pill = layer.pillRect(name);
    // The point is the middle of the pill's lower edge, not its centre.
    EXPECT_DOUBLE_EQ(pill.center().x(), 100);
    EXPECT_DOUBLE_EQ(pill.bottom(), 80);

    const SceneLabelLayer::Placed bubble{label("b", Label::Style::bubble), QPointF(100, 80)};
    const SceneLabelLayer::Placed lit{label("b", Label::Style::bubble, true), QPointF(100, 80)};
    const QRectF plain = layer.pillRect(bubble);
    const QRectF grown = layer.pillRect(lit);
    // A lit pill is 1.08 times as large in both directions, with the middle of its lower edge held
    // still, so it grows to both sides and upwards only.
    EXPECT_NEAR(grown.width(), plain.width() * 1.08, 1e-9);
    EXPECT_NEAR(grown.height(), plain.height() * 1.08, 1e-9);
    EXPECT_DOUBLE_EQ(grown.bottom(), 80);
    EXPECT_DOUBLE_EQ(grown.center().x(), 100);

    // A time label has no dot: narrower by the dot and its gap.
    const SceneLabelLayer::Placed time{label("t", Label::Style::time), QPointF(100, 80)};
    // Both labels have the same text, so the dot and its gap alone make the difference of 11.
    EXPECT_NEAR(layer.pillRect(name).width() - layer.pillRect(time).width(), 6 + 5, 1e-6);
}

TEST(SceneLabelLayer, OnlyAPastureWithMembersHasLabels) {
    app::testing::application();
    ScopedSource source({label("a"), label("b", Label::Style::dew)});
    SceneLabelLayer layer;
    scene::Simulation pasture({720, 450}, scene::Theme::standard(), 3);
    layer.update(&pasture, 1);
    EXPECT_TRUE(layer.last().empty()) << "no members, no labels";
    EXPECT_TRUE(layer.isHidden());

    pasture.applyCircle(withFriend());
    layer.update(&pasture, 0.5);
    ASSERT_EQ(layer.last().size(), 2u);
    EXPECT_EQ(layer.last()[0].at, QPointF(50, 40));
    EXPECT_FALSE(layer.isHidden());

    // A scene of another kind clears the labels of the pasture shown before it, and so does a null
    // scene.
    wallpaper::testing::FakeScene other;
    layer.update(&other, 1);
    EXPECT_TRUE(layer.last().empty()) << "other scenes never show labels";
    EXPECT_TRUE(layer.isHidden());
    layer.update(nullptr, 1);
    EXPECT_TRUE(layer.isHidden());
}

TEST(SceneLabelLayer, WithoutATestSourceTheSceneMakesItsOwnLabels) {
    app::testing::application();
    SceneLabelLayer layer;
    scene::Simulation pasture({720, 450}, scene::Theme::standard(), 3);
    pasture.applyCircle(withFriend());
    // While the link reconnects the user's sheep carries the notice, once it has grown.
    circle::TouchFeed::post({}, {}, true);
    // 300 steps of 1/30 s are ten seconds of scene time, which lets the sheep grow far enough to
    // carry the notice.
    for (int i = 0; i < 300; ++i) pasture.step(1.0f / 30);
    layer.update(&pasture, 1);
    // The feed is shared state, so it is reset before the first assertion that could leave the
    // test early.
    circle::TouchFeed::reset();
    const auto& shown = layer.last();
    const auto notice = std::find_if(shown.begin(), shown.end(), [](const SceneLabelLayer::Placed& placed) {
        return placed.label.id == "reconnect";
    });
    ASSERT_NE(notice, shown.end()) << "the scene's own records reach the layer";
    EXPECT_EQ(notice->label.text, "Reconnecting");
    EXPECT_EQ(notice->label.style, Label::Style::time);
    EXPECT_FALSE(layer.isHidden());
}

TEST(SceneLabelLayer, TheStageKeepsItsLabelsDirectlyAboveItselfAndTellsTheDewsWhereToShow) {
    ScopedSource source({label("a")});
    app::testing::StageWorld world;
    app::SceneStage& stage = world.make();
    // Something the host lays over the stage, made after it.
    auto* title = new QLabel("title", world.host.get());
    stage.start();
    stage.show(scene::Theme::standard());
    world.bakeAll();
    ASSERT_NE(app::testing::pastureScene(stage), nullptr);
    // The pasture exists only once the bake has been installed, so the circle can be applied no
    // earlier. The frames that follow bring the labels into the layer.
    app::testing::pastureScene(stage)->applyCircle(withFriend());
    world.loop.advance(0.1);

    SceneLabelLayer& labels = stage.labels();
    // The layer is a sibling of the stage, not its child, so its place among the host's children
    // has to be kept right.
    EXPECT_EQ(labels.parentWidget(), world.host.get());
    EXPECT_EQ(labels.geometry(), stage.geometry());
    EXPECT_FALSE(labels.isHidden());
    // Qt lists child widgets in stacking order with the lowest first, so a later index lies
    // further up.
    const QObjectList& order = world.host->children();
    const auto at = [&](QObject* object) { return std::find(order.begin(), order.end(), object) - order.begin(); };
    EXPECT_EQ(at(&labels), at(&stage) + 1) << "directly above the stage";
    EXPECT_GT(at(title), at(&labels)) << "and under what lies over the stage";
    ASSERT_EQ(labels.last().size(), 1u);
    EXPECT_EQ(labels.last()[0].at, QPointF(50, 40)) << "half a view point per scene point";

    // The dews stay inside the ring's safe area and out of the toolbar's corner, in scene points.
    ASSERT_TRUE(app::testing::pastureScene(stage)->stage().safe());
    // The safe area comes in the host's coordinates. Taking off the stage's position makes it
    // relative to the stage, and the factor 2 below turns view points into scene points.
    const QRectF safe = stage.ringSafe(QSizeF(world.host->size())).translated(-stage.pos());
    EXPECT_FLOAT_EQ(app::testing::pastureScene(stage)->stage().safe()->min.x, static_cast<float>(safe.left() * 2));
    EXPECT_FLOAT_EQ(app::testing::pastureScene(stage)->stage().safe()->max.y, static_cast<float>(safe.bottom() * 2));
    ASSERT_EQ(app::testing::pastureScene(stage)->stage().avoid().size(), 1u);
    EXPECT_FLOAT_EQ(app::testing::pastureScene(stage)->stage().avoid()[0].min.x, static_cast<float>((760 - 230 - 20) * 2));

    stage.unload();
    // Unloading takes the layer out of the host and hides it, but does not destroy it: the
    // reference is still used here.
    EXPECT_EQ(labels.parentWidget(), nullptr);
    EXPECT_TRUE(labels.isHidden());
}

} // namespace
} // namespace fernlow::wallpaper

namespace fernlow::wallpaper {
namespace {

TEST(SceneLabelPanel, ShowsOverItsScreenOnlyWhileThereAreLabels) {
    app::testing::application();
    SceneLabelPanel panel(QRect(0, 0, 800, 600));
    scene::Simulation pasture({800, 600}, scene::Theme::standard(), 3);
    pasture.applyCircle(withFriend());
    {
        // The block ends before the next source is installed, so the two replacements do not
        // overlap and the scene's own source is back in between.
        ScopedSource none({});
        panel.update(&pasture, QRect(0, 0, 800, 600));
        EXPECT_FALSE(panel.isVisible());
    }
    ScopedSource some({label("a")});
    panel.update(&pasture, QRect(100, 0, 1024, 768));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.geometry(), QRect(100, 0, 1024, 768));
    EXPECT_EQ(panel.layer().last()[0].at, QPointF(100, 80)) << "the desktop's scene points are screen points";
    // The panel moves and resizes to the rectangle it is given, while the layer fills it from its
    // own origin: (100, 0) is the panel's place on the desktop, not the layer's.
    EXPECT_EQ(panel.layer().geometry(), QRect(0, 0, 1024, 768));
    panel.update(nullptr, QRect(100, 0, 1024, 768));
    EXPECT_FALSE(panel.isVisible());
}

} // namespace
} // namespace fernlow::wallpaper
