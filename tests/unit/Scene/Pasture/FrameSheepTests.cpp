/*
 * Builds pasture scenes, puts sheep into known states and checks what a frame makes of them: one
 * record per visible sheep, plus sprites for hearts and sleep marks. Screen positions come from
 * screenSpot, which places a sheep by its ground point or, if it has one, by its bed. Most tests
 * replace the flock with a single sheep, so that every record and stroke can be traced to it.
 * Changes are made directly on the shared sheep and show in the next frame without a step.
 */
#include "SceneBase/Terrain.h"
#include "Scene/Pasture/Simulation.h"

#include "unit/Scene/Pasture/FrameTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace fernlow::scene {
namespace {

using testing::spritesOfShape;

// Sizes are in points; frame takes a scale that turns them into pixels.
constexpr float2 wide{1920, 1080};
constexpr float strokeShape = 5;

// A meadow without clouds, so that no cloud shades the sheep, on a demo clock so that hearts age with the scene.
std::unique_ptr<Simulation> clearMeadow(const Theme& theme) {
    auto scene = std::make_unique<Simulation>(wide, theme, 21);
    scene->sky().clouds().clear();
    scene->members().setCircleEpoch(1000);
    return scene;
}

// One sheep standing alone, 15 m out, with a seed no other sheep has.
std::shared_ptr<Sheep> loneSheep(Simulation& scene, float seed = 0.3125f) {
    // The scene fills its own flock, which has to go first so that data.sheep holds this one
    // record.
    scene.flock().sheep().clear();
    auto s = std::make_shared<Sheep>(500, float2{1, -15}, 0.7f, seed, 3, -100, false);
    scene.flock().add(s);
    return s;
}

// A record has no sheep id, but state.w carries the seed unchanged, so an exact comparison finds
// it. That works only while no two sheep share a seed. Returns null for a sheep that is not drawn;
// the pointer lives as long as data.
const frame::SheepInstance* recordOf(const frame::FrameData& data, const Sheep& sheep) {
    for (const frame::SheepInstance& inst : data.sheep) {
        if (inst.state.w == sheep.seed) {
            return &inst;
        }
    }
    return nullptr;
}

// The light on a sprite, 65 % of the warm colour and 35 % of the cool one.
float3 spriteLight(const Theme& theme) { return 0.65f * theme.spriteWarm + 0.35f * theme.spriteCool; }

TEST(SimulationScreenSpot, FromTheGroundTheBedOrNowhere) {
    Simulation scene(wide, Theme::golden(), 21);
    Sheep grown(1, {2, -18}, 0, 0.4f, 3, -100, false);
    Sheep lamb(2, {2, -18}, 0, 0.4f, 3, -100, true);
    const auto a = scene.screenSpot(grown);
    const auto b = scene.screenSpot(lamb);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->feet, b->feet);
    // A lamb is drawn smaller, by a share that grows with its seed: 0.62 + 0.055 * 0.4 = 0.642 of
    // a grown sheep here. Its feet stay on the same spot.
    EXPECT_FLOAT_EQ(b->ppm, a->ppm * (0.62f + 0.055f * 0.4f));
    const auto projection = scene.camera.project(Terrain::point(2, -18));
    ASSERT_TRUE(projection);
    EXPECT_EQ(a->feet, projection->uv * wide);
    EXPECT_EQ(a->depth, projection->depth);
    EXPECT_FLOAT_EQ(a->ppm, scene.camera.widthFractionPerMetre(projection->depth) * wide.x);
    // The framing scale enlarges the sheep only; the projection is untouched.
    grown.framingScale = 1.5f;
    EXPECT_FLOAT_EQ(scene.screenSpot(grown)->ppm, a->ppm * 1.5f);

    // Behind the camera there is no projection, so there is no spot either.
    Sheep behind(3, {0, 4}, 0, 0.4f, 3, -100, false);
    EXPECT_FALSE(scene.screenSpot(behind));

    // A sheep in bed is placed by its bed alone, wherever it stands.
    const ChristmasEve eve(scene.camera);
    behind.bed = ChristmasEve::Bed(2, eve.room);
    const auto bedded = scene.screenSpot(behind);
    ASSERT_TRUE(bedded);
    // The bed's feet are fractions of the view, while its scale counts in view heights, hence
    // wide.y.
    EXPECT_EQ(bedded->feet, behind.bed->feet * wide);
    EXPECT_EQ(bedded->ppm, behind.bed->scale * wide.y);
    EXPECT_EQ(bedded->depth, behind.bed->depth);
    // Being sheltered hides the sheep even though it has a bed.
    behind.sheltered = true;
    EXPECT_FALSE(scene.screenSpot(behind));
}

TEST(SimulationFrameSheep, APlainSheepsRecord) {
    const auto scene = clearMeadow(Theme::golden());
    const auto s = loneSheep(*scene);
    // Values unlike each other and unlike the defaults, so that a swapped field shows up in the
    // record.
    s->graze = 0.6f;
    s->walkPhase = 1.2f;
    s->squash = 0.95f;
    s->look = 0.3f;
    s->dusting = 0.2f;
    // A scale other than 1 shows that position, size and blur are all converted to pixels.
    const float scale = 2;
    const frame::FrameData data = scene->frame(scale);
    ASSERT_EQ(data.sheep.size(), 1u);
    const frame::SheepInstance& inst = data.sheep[0];
    const auto spot = scene->screenSpot(*s);
    ASSERT_TRUE(spot);
    const Camera& camera = scene->camera;
    EXPECT_EQ(inst.place, (frame::float4{spot->feet.x * scale, spot->feet.y * scale, spot->ppm * scale,
                                         scale * camera.cocFraction(spot->depth) * wide.x}));
    // On plain grass the ground part stays zero; the snow test below has it filled.
    EXPECT_EQ(inst.pasture, frame::float4{});
    EXPECT_EQ(inst.pose, (frame::float4{std::cos(0.7f), std::sin(0.7f), 0.6f, 1.2f}));
    EXPECT_NEAR(inst.state.x, 0, 1e-6); // grown, not puffed up
    EXPECT_EQ(inst.state.y, 1);
    EXPECT_EQ(inst.state.z, 0.95f);
    EXPECT_EQ(inst.state.w, 0.3125f);
    EXPECT_EQ(inst.extra, (frame::float4{0.115f, 0.48f, 0.3f, 0}));
    EXPECT_EQ(inst.tint, (frame::float4{1, 1, 1, 0}));
    // Two depths, 0.45 and 1.8 m nearer to the camera than the feet.
    EXPECT_EQ(inst.depth,
              (frame::float4{camera.depthValue(spot->depth - 0.45f), camera.depthValue(spot->depth - 1.8f), 0, 0}));
    EXPECT_EQ(inst.snow, (frame::float4{0.2f, 0, 0, 0}));
    EXPECT_EQ(inst.sky, frame::float4{});
    EXPECT_EQ(inst.lamp, frame::float4{});
    EXPECT_EQ(inst.deco, frame::float4{});
    EXPECT_EQ(inst.fleece, frame::float4{});
    EXPECT_EQ(inst.nuzzle, frame::float4{});
}

TEST(SimulationFrameSheep, InSnowTheRecordCarriesItsGroundAndShade) {
    const auto scene = clearMeadow(Theme::firstSnow());
    const auto s = loneSheep(*scene);
    const frame::FrameData data = scene->frame(1);
    ASSERT_EQ(data.sheep.size(), 1u);
    const float3 G = Terrain::point(s->pos.x, s->pos.y);
    // The record wants the two ground coordinates first and the height third, so y and z change
    // places.
    EXPECT_EQ(data.sheep[0].pasture, (frame::float4{G.x, G.z, G.y, 0}));
    EXPECT_EQ(data.sheep[0].extra.x, 0.066f);
}

TEST(SimulationFrameSheep, ASheepFallingFromTheSkyShowsFromItsDropOn) {
    const auto scene = clearMeadow(Theme::golden());
    const auto s = loneSheep(*scene);
    scene->time = 10;
    // At time 10 the drop is still 0.1 s ahead and the sheep is hidden; at 10.1 exactly it shows.
    s->dropAt = 10.1;
    EXPECT_TRUE(scene->frame(1).sheep.empty());
    scene->time = 10.1;
    EXPECT_EQ(scene->frame(1).sheep.size(), 1u);
    // Hidden while the shared room is not ready yet.
    scene->members().setWaitingForFlock(true);
    EXPECT_TRUE(scene->frame(1).sheep.empty());
}

// Hearts rise for 2.6 s, fading in within the first quarter second and out from 1.7 s.
TEST(SimulationFrameSheep, HeartsRiseAndFade) {
    struct Case {
        double age;
        float alpha; // 0: no heart
    };
    // The halves follow from the fades: 0.125 / 0.25 = 0.5 on the way in, (2.6 - 2.15) / (2.6 -
    // 1.7) = 0.5 on the way out. An age of -0.1 is a heart that has yet to start.
    for (const Case c : {Case{-0.1, 0}, Case{0.125, 0.5f}, Case{1.0, 1}, Case{2.15, 0.5f}, Case{2.7, 0}}) {
        SCOPED_TRACE(c.age);
        const auto scene = clearMeadow(Theme::golden());
        const auto s = loneSheep(*scene);
        // Hearts are stamped with the circle's clock, not with scene->time, so ages must be
        // counted back from circleNow.
        s->hearts = {scene->circleNow() - c.age};
        const auto strokes = spritesOfShape(scene->frame(2), strokeShape);
        if (c.alpha == 0) {
            EXPECT_TRUE(strokes.empty());
            continue;
        }
        // A heart is two strokes, tilted by the same angle to opposite sides, the left one first.
        ASSERT_EQ(strokes.size(), 2u);
        const float3 L = spriteLight(Theme::golden());
        for (const frame::SpriteInstance& stroke : strokes) {
            EXPECT_NEAR(stroke.color.w, c.alpha, 1e-6);
            EXPECT_FLOAT_EQ(stroke.color.x, 0.96f * L.x);
            EXPECT_FLOAT_EQ(stroke.color.y, 0.36f * L.y);
            EXPECT_FLOAT_EQ(stroke.color.z, 0.48f * L.z);
            EXPECT_EQ(stroke.shape.y, s->seed);
        }
        EXPECT_EQ(strokes[0].shape.z, 0.93f);
        EXPECT_EQ(strokes[1].shape.z, -0.93f);
        EXPECT_LT(strokes[0].pos.x, strokes[1].pos.x);
    }
}

TEST(SimulationFrameSheep, AHeartOfTheMissingMoodRisesToo) {
    const auto scene = clearMeadow(Theme::golden());
    const auto s = loneSheep(*scene);
    s->heartAt = scene->circleNow() - 1;
    s->hearts = {scene->circleNow() - 0.5};
    // Both sources are drawn side by side, two strokes for each heart.
    EXPECT_EQ(spritesOfShape(scene->frame(2), strokeShape).size(), 4u);
}

TEST(SimulationFrameSheep, SleepMarksDriftUpForThreeSeconds) {
    struct Case {
        double age;
        float alpha;
    };
    // The marks reach 0.85 at most and stand at half of that, 0.425, at 0.15 s and again at 2.7 s.
    // At 3.3 s they are gone.
    for (const Case c : {Case{0.15, 0.85f * 0.5f}, Case{1.0, 0.85f}, Case{2.7, 0.85f * 0.5f}, Case{3.3, 0}}) {
        SCOPED_TRACE(c.age);
        const auto scene = clearMeadow(Theme::golden());
        const auto s = loneSheep(*scene);
        scene->time = 20;
        // Unlike hearts, sleep marks are stamped with the scene's own time.
        s->zees = {20 - c.age};
        const auto strokes = spritesOfShape(scene->frame(2), strokeShape);
        if (c.alpha == 0) {
            EXPECT_TRUE(strokes.empty());
            continue;
        }
        ASSERT_EQ(strokes.size(), 3u);
        EXPECT_NEAR(strokes[0].color.w, c.alpha, 1e-6);
        EXPECT_EQ(strokes[0].shape.z, 0);
        // The diagonal is turned by a quarter of pi.
        EXPECT_EQ(strokes[1].shape.z, -0.785398f);
        EXPECT_EQ(strokes[2].shape.z, 0);
        EXPECT_LT(strokes[0].pos.y, strokes[1].pos.y); // the top bar, the diagonal, the bottom bar
        EXPECT_LT(strokes[1].pos.y, strokes[2].pos.y);
    }
}

TEST(SimulationFrameSheep, NoHeartsWhileArrivingLeavingOrAtPlay) {
    const auto scene = clearMeadow(Theme::golden());
    const auto s = loneSheep(*scene);
    s->hearts = {scene->circleNow() - 1};
    // Shows first that the heart is drawn at all; without this the empty results below would prove
    // nothing. Each state is then put back before the next, so that one cause at a time hides it.
    ASSERT_EQ(spritesOfShape(scene->frame(2), strokeShape).size(), 2u);
    s->spawn = 0.3f;
    EXPECT_TRUE(spritesOfShape(scene->frame(2), strokeShape).empty());
    s->spawn = 1;
    s->popping = true;
    EXPECT_TRUE(spritesOfShape(scene->frame(2), strokeShape).empty());
    s->popping = false;
    s->play.restUntil = 5;
    EXPECT_TRUE(spritesOfShape(scene->frame(2), strokeShape).empty());
}

TEST(SimulationFrameSheep, TheUsersOwnSheepWearsTheirLook) {
    const auto scene = clearMeadow(Theme::golden());
    scene->flock().sheep().clear();
    const SheepLook look;
    // The flock is empty at this point, so the companion found afterwards is the one that the
    // local look brought in.
    scene->setLocalLook(look);
    ASSERT_TRUE(scene->flock().companion());
    scene->flock().companion()->wear.swing = 0.2f;
    const frame::FrameData data = scene->frame(1);
    const frame::SheepInstance* inst = recordOf(data, *scene->flock().companion());
    ASSERT_TRUE(inst);
    const float3 wool = look.woolTint();
    EXPECT_EQ(inst->tint, (frame::float4{wool.x, wool.y, wool.z, 0}));
    const float4 dye = look.scarfDye();
    EXPECT_EQ(inst->scarfDye, (frame::float4{dye.x, dye.y, dye.z, dye.w}));
    EXPECT_EQ(inst->snow.z, 1);
    // The last value is the swing set above.
    EXPECT_EQ(inst->deco, (frame::float4{1, static_cast<float>(look.flowerIndex()), 0.8f, 0.2f}));
}

TEST(SimulationFrameSheep, AMembersSheepShowsItsFlowerWoolAndNuzzle) {
    const auto scene = clearMeadow(Theme::golden());
    scene->flock().sheep().clear();
    // The seeds 0.61 and 0.62 differ so that recordOf can tell the two sheep apart.
    auto mine = std::make_shared<Sheep>(600, float2{-1, -16}, 0, 0.61f, 3, -100, false);
    mine->member = "me";
    mine->wool = {0.5f, 0.6f, 0.7f};
    auto friendly = std::make_shared<Sheep>(601, float2{0.5f, -16.5f}, 3, 0.62f, 3, -100, false);
    friendly->member = "friend";
    scene->flock().sheep() = {mine, friendly};
    // Makes the first sheep the user's own; its member name alone would not.
    scene->circle.me = "me";
    mine->play.nuzzle = {1, 0.5f, 0, 0};
    mine->play.partner = "friend";
    const frame::FrameData data = scene->frame(1);
    const frame::SheepInstance* a = recordOf(data, *mine);
    const frame::SheepInstance* b = recordOf(data, *friendly);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->tint, (frame::float4{0.5f, 0.6f, 0.7f, 0}));
    EXPECT_EQ(a->deco.x, 1); // the user's own
    EXPECT_EQ(b->deco.x, 0);
    // Shifted by one, so that a flower with raw value 0 is not mistaken for the 0 of a sheep
    // without one.
    EXPECT_EQ(a->deco.y, static_cast<float>(rawValue(scene->circle.flower("me")) + 1));
    EXPECT_EQ(a->nuzzle, (frame::float4{1, 0.5f, 0, 0}));
    const auto p = scene->screenSpot(*mine);
    const auto q = scene->screenSpot(*friendly);
    // The gap between the two sheep's feet on screen, divided by the first one's points per metre.
    // Sideways it is a plain distance, while up and down it keeps its sign.
    EXPECT_FLOAT_EQ(a->nuzzleGround.x, std::fabs(p->feet.x - q->feet.x) / p->ppm);
    EXPECT_FLOAT_EQ(a->nuzzleGround.y, (p->feet.y - q->feet.y) / p->ppm);
    // Only the sheep with a nuzzle of its own gets the gap, not its partner.
    EXPECT_EQ(b->nuzzleGround, frame::float2{});
}

TEST(SimulationFrameSheep, AWalkTurnsAndClimbsOnScreen) {
    const auto scene = clearMeadow(Theme::golden());
    const auto s = loneSheep(*scene);
    s->walkAmp = 0.8f;
    s->heading = std::numbers::pi_v<float> / 2; // towards the viewer: down the screen
    // Copied by value, because the frame it is read from ends with the statement. The two records
    // then differ only by the heading.
    const frame::SheepInstance toward = scene->frame(1).sheep.at(0);
    s->heading = -std::numbers::pi_v<float> / 2;
    const frame::SheepInstance away = scene->frame(1).sheep.at(0);
    EXPECT_LT(toward.deco2.w, 0);
    EXPECT_GT(away.deco2.w, 0);
    EXPECT_LE(std::fabs(toward.deco2.z), 0.45f);
    // The walk's strength travels in the tint's fourth value, which is 0 for a standing sheep.
    EXPECT_EQ(toward.tint.w, 0.8f);
}

TEST(SimulationFrameSheep, ASleepingSheepBreathesInItsFleece) {
    const auto scene = clearMeadow(Theme::golden());
    const auto s = loneSheep(*scene);
    s->asleep = 0.2f;
    // A light doze of 0.2 leaves the fleece without any breathing.
    EXPECT_EQ(scene->frame(1).sheep.at(0).fleece, frame::float4{});
    s->asleep = 0.93f;
    const frame::SheepInstance inst = scene->frame(1).sheep.at(0);
    // The breathing is already full at 0.93, while the sleep value itself is passed on as it is.
    EXPECT_FLOAT_EQ(inst.fleece.x, 1); // fully at rest
    EXPECT_EQ(inst.snow.y, 0.93f);
}

TEST(SimulationFrameSheep, ASheepInBedIsPlacedAndLitByItsBed) {
    const auto scene = clearMeadow(Theme::noel());
    scene->time = 30;
    const Sheep* bedded = nullptr;
    // Takes the first sheep that the scene has put to bed; which one that is does not matter, as
    // all values below are read from its bed.
    for (const auto& s : scene->flock().sheep()) {
        if (s->bed) {
            bedded = s.get();
            break;
        }
    }
    ASSERT_TRUE(bedded);
    const float scale = 2;
    const frame::FrameData data = scene->frame(scale);
    const frame::SheepInstance* inst = recordOf(data, *bedded);
    ASSERT_TRUE(inst);
    const ChristmasEve::Bed& bed = *bedded->bed;
    // Position and size come from the bed, turned into points by the view and into pixels by the
    // scale. The blur is 0, since no camera distance is involved.
    EXPECT_EQ(inst->place, (frame::float4{bed.feet.x * wide.x * scale, bed.feet.y * wide.y * scale,
                                          bed.scale * wide.y * scale, 0}));
    EXPECT_EQ(inst->depth, frame::float4{});
    EXPECT_EQ(inst->pasture.w, 0); // no cloud shade indoors
    EXPECT_EQ(inst->pose.x, std::cos(bed.heading));
    EXPECT_EQ(inst->pose.z, 0.48f);
    // The motion runs on the time since flightEpoch, not on the scene's time as such, and the seed
    // varies it from sheep to sheep.
    const float4 motion = bed.motion(30 - scene->flightEpoch, bedded->seed);
    EXPECT_EQ(inst->lamp, (frame::float4{motion.x, motion.y, motion.z, motion.w}));
    EXPECT_EQ(inst->snow.z, bed.slot == 3 ? 1 : 0);
    EXPECT_EQ(inst->fleece.z, 0);
    EXPECT_EQ(inst->fleece.w, 0);
    EXPECT_GT(inst->fleece.x, 0);
    // Only the sheep in bed show; the others are tucked away.
    std::size_t inBed = 0;
    for (const auto& s : scene->flock().sheep()) {
        inBed += s->bed ? 1 : 0;
    }
    // Comparing the counts catches both a sheep without a bed that is drawn and one in bed that is
    // not.
    EXPECT_EQ(data.sheep.size(), inBed);
}

} // namespace
} // namespace fernlow::scene
