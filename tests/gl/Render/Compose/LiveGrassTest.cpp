#include "gl/Render/Compose/ComposeSupport.h"

#include "Render/Bake/BakeUniforms.h"
#include "Render/Compose/FieldBreeze.h"
#include "Render/Compose/SheepPresses.h"
#include "SceneBase/Camera.h"
#include "SceneBase/Terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::render {
namespace {

constexpr int width = 640, height = 360;

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// A picture of a theme's meadow at one size: the camera its bake sets up, the live zone that bake gives the live
// blades (where they fade in, x to y, and where they fade back into the plate, z to w, in metres ahead), and the
// meadow baked with one pass on either path. Each look test below measures rows of such a picture.
struct LiveField {
    const scene::Theme& theme;
    int width, height;
    scene::Camera camera;
    scene::float4 live;

    static LiveField of(const scene::Theme& theme, int width, int height) {
        const BakeSettings settings{width, height, 1, 7, width <= 640};
        const scene::Camera camera = scene::Camera::scene(static_cast<float>(width) / height, theme);
        return {theme, width, height, camera,
                BakeUniforms::make(settings, theme, camera, std::nullopt).slot(BakeUniforms::liveZoneOffset)};
    }

    const Meadow& meadow(CompositionPath path) const { return testing::bakedMeadow(theme, width, height, 1, path); }

    // The picture row down whose middle the ground lies at a distance from the camera, if any.
    std::optional<int> rowAt(float distance) const {
        for (int y = height - 1; y >= 0; --y) {
            const std::optional<scene::float3> ground =
                camera.groundPoint({0.5f, (static_cast<float>(y) + 0.5f) / static_cast<float>(height)});
            if (!ground) continue;
            const scene::float2 away = ground->xz() - camera.position.xz();
            if (std::sqrt(away.x * away.x + away.y * away.y) >= distance) return y;
        }
        return std::nullopt;
    }

    // A frame of the theme's stepped scene with the meadow alone: no sheep, sprites or glows, which walk about and
    // would stand in the rows measured, and nothing pressing the grass. The scene's last sheep, if it had one, is
    // left in `sheep` for a test that places it itself.
    frame::FrameData bareFrame(std::optional<frame::SheepInstance>* sheep = nullptr) const {
        auto scene = testing::steppedScene(theme, width, height);
        frame::FrameData frame = scene->frame(1.0f);
        if (sheep && !frame.sheep.empty()) *sheep = frame.sheep.back();
        frame.sheep.clear();
        frame.dog.clear();
        frame.glows.clear();
        frame.sprites.clear();
        frame.stack.clear();
        frame.uniforms.pressCount = {0, 0, 0, 0};
        return frame;
    }

    // The median brightness of rows y0 to y1 over their middle three fifths (the corners are darkened on purpose),
    // every `step`th pixel.
    double luma(const std::vector<std::uint8_t>& bgra, int y0, int y1, int step = 1) const {
        std::vector<double> lumas;
        for (int y = std::max(y0, 0); y < std::min(y1, height); ++y) {
            for (int x = width / 5; x < width - width / 5; x += step) {
                lumas.push_back(testing::pixelAt(bgra, width, x, y).luma());
            }
        }
        return median(lumas);
    }

    // One frame composed on both paths: the deep path's live blades over a plate without them, and the flat path's
    // plate that holds those very blades baked, which is what the live blades must look like.
    struct BothPaths {
        std::vector<std::uint8_t> deep, flat;
    };
    BothPaths composeBoth(const frame::FrameData& frame) const {
        return {testing::compose(testing::composeCompositor(), frame, meadow(CompositionPath::deep),
                                 testing::drawable(width, height)),
                testing::compose(testing::flatCompositor(), frame, meadow(CompositionPath::flat),
                                 testing::drawable(width, height, *testing::flatGpu()))};
    }

    // A grazing sheep `distance` metres straight ahead, `size` times a grown sheep of the usual size, facing right
    // with its head down in the grass and turned with the look by `turn` when one is given, in a frame of the meadow
    // alone; with the point its feet stand on and its pixels to the metre.
    struct Grazing {
        frame::FrameData frame;
        scene::float3 feet;
        float ppm = 0;
    };
    std::optional<Grazing> grazing(float distance, float size, std::optional<float> turn) const {
        std::optional<frame::SheepInstance> sheep;
        Grazing g{bareFrame(&sheep), {}, 0};
        if (!sheep) return std::nullopt;
        const scene::float2 heading = scene::normalize(camera.forward.xz());
        g.feet = scene::Terrain::point(camera.position.x + distance * heading.x,
                                       camera.position.z + distance * heading.y);
        const std::optional<scene::Camera::Projection> spot = camera.project(g.feet);
        if (!spot) return std::nullopt;
        g.ppm = camera.widthFractionPerMetre(spot->depth) * static_cast<float>(width) * size;
        frame::SheepInstance& q = *sheep;
        q.place = {spot->uv.x * static_cast<float>(width), spot->uv.y * static_cast<float>(height), g.ppm, 0};
        q.pose = {1, 0, 1, 0};
        q.state.y = 1;
        q.extra.w = 0;
        if (turn) q.extra.z = *turn;
        q.depth = {camera.depthValue(spot->depth - 0.45f * size), camera.depthValue(spot->depth - 1.8f * size), 0, 0};
        g.frame.sheep.push_back(q);
        return g;
    }

    // The share of a box of radius r around a point that the live blades cover: the frame composed with them
    // against the same frame with the blades spared around the sheep. Both are written as enlarged crops.
    double coveredShare(const frame::FrameData& frame, int x, int y, int r, const std::string& name) const {
        const Meadow& deep = meadow(CompositionPath::deep);
        const std::vector<std::uint8_t> withGrass =
            testing::compose(testing::composeCompositor(), frame, deep, testing::drawable(width, height));
        Compositor::sparesBlades = true;
        const std::vector<std::uint8_t> bare =
            testing::compose(testing::composeCompositor(), frame, deep, testing::drawable(width, height));
        Compositor::sparesBlades = false;
        testing::writeCrop(withGrass, width, height, x - 6 * r, y - 4 * r, 12 * r, 8 * r, 4, name + "-grass");
        testing::writeCrop(bare, width, height, x - 6 * r, y - 4 * r, 12 * r, 8 * r, 4, name + "-bare");
        return testing::changedShare(withGrass, bare, width, height, x - r, y - r, x + r, y + r, 40);
    }
};

// The live blades stand in for the baked ones and must look like them: the rows of the live zone on the deep path
// (live blades over a plate without them) are no brighter than the same rows on the flat path, whose plate holds
// those very blades baked.
class LiveGrass : public ::testing::TestWithParam<const scene::Theme*> {};

TEST_P(LiveGrass, LiveBandIsLitLikeTheBakedGrassBesideIt) {
    ASSERT_TRUE(testing::composeGpu() && testing::flatGpu());
    const scene::Theme& theme = *GetParam();
    const LiveField field = LiveField::of(theme, width, height);
    ASSERT_GT(field.live.x, 0.0f);
    ASSERT_TRUE(field.meadow(CompositionPath::deep).blades);
    const LiveField::BothPaths pictures = field.composeBoth(field.bareFrame());
    testing::writePng(pictures.deep, width, height, "live-grass-deep-" + theme.id);
    testing::writePng(pictures.flat, width, height, "live-grass-flat-" + theme.id);

    // The live band proper: past the blades that fade in, short of those that fade back into the plate.
    const std::optional<int> top = field.rowAt(field.live.z);
    const std::optional<int> bottom = field.rowAt(field.live.y + 0.5f);
    ASSERT_TRUE(top && bottom && *bottom - *top > 8);
    std::vector<double> deepRows, flatRows;
    for (int y = *top; y < *bottom; ++y) {
        deepRows.push_back(field.luma(pictures.deep, y, y + 1));
        flatRows.push_back(field.luma(pictures.flat, y, y + 1));
    }
    const double live = median(deepRows), baked = median(flatRows);
    std::printf("%s live band rows %d-%d: live %.1f, baked %.1f\n", theme.id.c_str(), *top, *bottom, live, baked);
    // A bake of one pass is grainy, and the two paths bake their plates apart: a few per cent either way is the same
    // grass to the eye; the seventeen per cent the live band once stood out by, the tenth of the frosted blades at a
    // snowy dusk and the half again of the Christmas night are not.
    EXPECT_LE(live, baked * 1.07 + 1) << "the live blades are brighter than the baked grass";
    EXPECT_GE(live, baked * 0.85 - 2) << "the live blades are darker than the baked grass";

}

INSTANTIATE_TEST_SUITE_P(Themes, LiveGrass, testing::everyTheme(), testing::themeName);

// Where the blurred near strip of the plate meets the live blades the brightness steps from row to row no more than
// it does within the live grass. The strip reaches into the picture only on larger screens (its far edge is where
// the lens blur falls to a few pixels), so this one is drawn at 1920 x 1080.
TEST(LiveGrassSeam, NearStripMeetsTheLiveBladesWithoutAHem) {
    ASSERT_TRUE(testing::composeGpu() && testing::flatGpu());
    const LiveField field = LiveField::of(scene::Theme::golden(), 1920, 1080);
    const std::optional<int> seam = field.rowAt(field.live.x);
    const std::optional<int> bandTop = field.rowAt(field.live.z);
    ASSERT_TRUE(seam && bandTop);
    ASSERT_LT(*seam, field.height - 12) << "the near strip reaches into the picture";

    ASSERT_TRUE(field.meadow(CompositionPath::deep).blades);
    const LiveField::BothPaths pictures = field.composeBoth(field.bareFrame());
    testing::writePng(pictures.deep, field.width, field.height, "live-grass-seam-deep-golden");
    testing::writePng(pictures.flat, field.width, field.height, "live-grass-seam-flat-golden");
    // The median brightness of eight rows, over the middle three fifths of the picture.
    auto rows = [&](const std::vector<std::uint8_t>& picture, int y0) { return field.luma(picture, y0, y0 + 8, 2); };
    // Across the seam: the strip just below it against the grass just above it. The flat path's plate holds the
    // same grass with no seam at all, so its change across those rows is what the grass itself does.
    const double deepStep = rows(pictures.deep, *seam + 4) - rows(pictures.deep, *seam - 12);
    const double flatStep = rows(pictures.flat, *seam + 4) - rows(pictures.flat, *seam - 12);
    std::printf("seam at row %d: deep %.1f -> %.1f, flat %.1f -> %.1f\n", *seam, rows(pictures.deep, *seam - 12),
                rows(pictures.deep, *seam + 4), rows(pictures.flat, *seam - 12), rows(pictures.flat, *seam + 4));
    EXPECT_LE(std::fabs(deepStep - flatStep), 0.06 * rows(pictures.flat, *seam - 12) + 2)
        << "a hard hem where the near strip meets the live blades";
}

// The rows where the live blades fade in (from N1 to N2, where the plate still holds a share of the blades and the
// blurred near grass reaches over them) are no darker on the deep path than the same rows on the flat path, whose
// plate holds every blade baked: no dark band between the near strip and the live grass. Drawn at 1920 x 1080, where
// those rows lie well inside the picture.
class LiveGrassFadeIn : public ::testing::TestWithParam<const scene::Theme*> {};

TEST_P(LiveGrassFadeIn, RowsWhereLiveBladesFadeInAreNoDarkerThanTheBakedGrass) {
    ASSERT_TRUE(testing::composeGpu() && testing::flatGpu());
    const scene::Theme& theme = *GetParam();
    const LiveField field = LiveField::of(theme, 1920, 1080);
    const std::optional<int> nearEdge = field.rowAt(field.live.x);
    const std::optional<int> farEdge = field.rowAt(field.live.y);
    ASSERT_TRUE(nearEdge && farEdge);
    ASSERT_GT(*nearEdge - *farEdge, 8) << "the rows where the blades fade in are in the picture";

    ASSERT_TRUE(field.meadow(CompositionPath::deep).blades);
    const LiveField::BothPaths pictures = field.composeBoth(field.bareFrame());
    testing::writePng(pictures.deep, field.width, field.height, "live-grass-fade-deep-" + theme.id);
    testing::writePng(pictures.flat, field.width, field.height, "live-grass-fade-flat-" + theme.id);
    const double live = field.luma(pictures.deep, *farEdge, *nearEdge, 2);
    const double baked = field.luma(pictures.flat, *farEdge, *nearEdge, 2);
    std::printf("%s fade-in rows %d-%d: deep %.1f, flat %.1f\n", theme.id.c_str(), *farEdge, *nearEdge, live, baked);
    // The live blades there are still a little darker than the blurred baked ones (by about a twelfth in golden);
    // a band darker by a tenth or more is what the eye takes for a stripe.
    EXPECT_GE(live, baked * 0.9 - 1) << "a dark band where the live blades fade in";
    EXPECT_LE(live, baked * 1.1 + 2) << "a bright band where the live blades fade in";
}

INSTANTIATE_TEST_SUITE_P(Themes, LiveGrassFadeIn,
                         ::testing::Values(&scene::Theme::golden(), &scene::Theme::meadowDusk(),
                                           &scene::Theme::snowDusk()),
                         testing::themeName);

// A grazing sheep near the camera keeps its face: the live blades part around its head and hooves, so the head's
// pixels look as they do with no live blades at all, instead of being buried under grass.
TEST(SheepInLiveGrass, GrazingSheepShowsItsFace) {
    ASSERT_TRUE(testing::composeGpu());
    const LiveField field = LiveField::of(scene::Theme::golden(), width, height);
    ASSERT_TRUE(field.meadow(CompositionPath::deep).blades);

    // Ten metres ahead, well inside the live zone, facing right with its head down in the grass.
    ASSERT_GT(10.0f, field.live.y);
    const std::optional<LiveField::Grazing> sheep = field.grazing(10, 1, std::nullopt);
    ASSERT_TRUE(sheep);
    const scene::float3 feet = sheep->feet;
    const std::optional<scene::Camera::Projection> head =
        field.camera.project({feet.x + 0.62f, feet.y + 0.15f, feet.z});
    ASSERT_TRUE(head);
    const int hx = static_cast<int>(head->uv.x * width), hy = static_cast<int>(head->uv.y * height);
    const int r = std::max(3, static_cast<int>(0.1f * sheep->ppm));

    const double buried = field.coveredShare(sheep->frame, hx, hy, r, "sheep-face");
    std::printf("head at (%d, %d) radius %d: %.0f %% of its pixels covered\n", hx, hy, r, 100 * buried);
    EXPECT_LT(buried, 0.05) << "the live grass buries the grazing sheep's head";
}

// Each grazing sheep keeps its muzzle in sight, whatever its size and turn: the muzzle's pixels look as they do with
// no live blades at all. A sheep of the usual size and a framed one (the members' pair stands at 2.25 times the size,
// 12.8 m ahead), whose head is as much larger and further ahead, drawn at the size of a desktop.
struct GrazingCase {
    const char* name;
    int width, height;
    float distance; // metres ahead of the camera
    float size;     // times a grown sheep of the usual size
    float turn;     // the head's turn with the look, -1 to 1
};

class SheepInLiveGrassFace : public ::testing::TestWithParam<GrazingCase> {};

TEST_P(SheepInLiveGrassFace, GrazingSheepShowsItsMuzzle) {
    ASSERT_TRUE(testing::composeGpu());
    const GrazingCase& k = GetParam();
    const LiveField field = LiveField::of(scene::Theme::golden(), k.width, k.height);
    ASSERT_TRUE(field.meadow(CompositionPath::deep).blades);

    // Well inside the live zone, facing right with its head down in the grass.
    ASSERT_GT(k.distance, field.live.y);
    const std::optional<LiveField::Grazing> sheep = field.grazing(k.distance, k.size, k.turn);
    ASSERT_TRUE(sheep);
    const scene::float3 feet = sheep->feet;

    // The muzzle of a grazing head, as the sheep's shape draws it: ahead of the feet and low, turned with the look.
    const float turn = 0.55f * k.turn;
    const float along = 0.55f + 0.095f * std::cos(turn), aside = 0.195f * std::sin(turn);
    const std::optional<scene::Camera::Projection> muzzle =
        field.camera.project({feet.x + k.size * along, feet.y + k.size * 0.15f, feet.z + k.size * aside});
    ASSERT_TRUE(muzzle);
    const int hx = static_cast<int>(muzzle->uv.x * k.width), hy = static_cast<int>(muzzle->uv.y * k.height);
    // Within the muzzle: its radius is 0.1 of the sheep's metre, and the box's corners stay inside it.
    const int r = std::max(3, static_cast<int>(0.06f * sheep->ppm));

    const double buried = field.coveredShare(sheep->frame, hx, hy, r, std::string("sheep-face-") + k.name);
    std::printf("%s: muzzle at (%d, %d) radius %d: %.0f %% of its pixels covered\n", k.name, hx, hy, r, 100 * buried);
    EXPECT_LT(buried, 0.05) << "the live grass buries the grazing sheep's muzzle";
}

INSTANTIATE_TEST_SUITE_P(Sheep, SheepInLiveGrassFace,
                         ::testing::Values(GrazingCase{"usual", width, height, 10, 1, 0},
                                           GrazingCase{"turned", width, height, 10, 1, 1},
                                           GrazingCase{"framed", 1920, 1080, 12.8f, 2.25f, 0},
                                           GrazingCase{"framed_turned", 1920, 1080, 12.8f, 2.25f, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The press block: the sheep come after the scene's own presses, nearest first, and only those on the live ground.
TEST(SheepInLiveGrass, SheepPressesFollowTheScenesOwn) {
    const Meadow meadow = testing::handMadeMeadow(64, 36);
    ASSERT_TRUE(meadow.blades);
    frame::FrameUniforms u{};
    u.viewport = {64, 36, 1.0f / 64, 1.0f / 36};
    u.pressCount = {3, 0, 0, 0};
    u.press[0] = {1, 2, 3, 4};
    const scene::Camera& camera = meadow.blades->camera();
    auto sheepAt = [&](float distance, float aside = 0) {
        frame::SheepInstance q{};
        const scene::float3 feet = scene::Terrain::point(aside, camera.position.z - distance);
        const auto p = camera.project(feet);
        EXPECT_TRUE(p);
        // Drawn at its own size: a sheep drawn larger parts the grass further around it.
        q.place = {p->uv.x * 64, p->uv.y * 36, camera.widthFractionPerMetre(p->depth) * 64, 0};
        q.pose = {1, 0, 0, 0};
        q.state = {0, 1, 1, 0};
        q.depth = {0.5f, 0.6f, 0, 0};
        return q;
    };
    frame::SheepInstance lifted = sheepAt(9);
    lifted.extra.w = 1;
    frame::SheepInstance bedded = sheepAt(9);
    bedded.depth = {0, 0, 0, 0};
    // Farthest first, as the frame sorts them: one beside the live ground, one at 20 m, one at 9 m.
    const std::vector<frame::SheepInstance> sheep{sheepAt(25, 8), sheepAt(20), lifted, bedded, sheepAt(9)};
    EXPECT_EQ(SheepPresses::add(u, sheep, *meadow.blades), 2 * SheepPresses::perSheep);
    EXPECT_EQ(u.pressCount.x, 3 + 2 * SheepPresses::perSheep);
    EXPECT_EQ(u.press[0].w, 4) << "the scene's presses keep their places";
    EXPECT_GT(u.press[3].y, u.press[5].y) << "the nearer sheep comes first";

    u.pressCount = {23, 0, 0, 0};
    EXPECT_EQ(SheepPresses::add(u, sheep, *meadow.blades), 0) << "a sheep takes its two entries or none";
    EXPECT_EQ(u.pressCount.x, 23);
}

// The breeze moves the baked grass on both paths: two frames a breeze step apart differ in the field's grass rows,
// while two frames within one step are the same, so a host that redraws only what changed redraws the field only a
// few times a second. The sky and the far hills stay still.
class FieldBreezeTest : public ::testing::TestWithParam<CompositionPath> {};

TEST_P(FieldBreezeTest, BakedGrassMovesInStepsAndTheSkyStaysStill) {
    const CompositionPath path = GetParam();
    ASSERT_TRUE(testing::gpuOf(path));
    const scene::Theme& theme = scene::Theme::golden();
    const LiveField field = LiveField::of(theme, width, height);
    const Meadow& meadow = field.meadow(path);
    Compositor& compositor = path == CompositionPath::flat ? testing::flatCompositor() : testing::composeCompositor();
    frame::FrameData frame = field.bareFrame();
    frame.clouds.clear();
    frame.puffs.clear();
    frame.uniforms.counts.x = 0; // no cloud shadows drifting over the field
    const float step = 1 / FieldBreeze::rate;
    auto at = [&](float seconds) {
        frame::FrameData f = frame;
        f.uniforms.time.x = seconds;
        return testing::compose(compositor, f, meadow, testing::drawable(width, height, *testing::gpuOf(path)));
    };
    const float start = 100 * step;
    const std::vector<std::uint8_t> first = at(start + 0.1f * step);
    const std::vector<std::uint8_t> sameStep = at(start + 0.8f * step);
    const std::vector<std::uint8_t> later = at(start + 4 * step);

    // The meadow below the far hills, down to the live blades on the deep path and to the bottom on the flat one.
    const int grassTop = height * 9 / 20;
    const std::optional<int> liveTop = field.rowAt(field.live.w + 4);
    ASSERT_TRUE(liveTop);
    std::printf("rows: grass from %d, live blades from %d\n", grassTop, *liveTop);
    ASSERT_GT(*liveTop, grassTop + 8);
    const int grassBottom = path == CompositionPath::flat ? height - 2 : *liveTop;
    const double moved = testing::changedShare(first, later, width, height, 0, grassTop, width, grassBottom, 3);
    // The live blades sway on their own clock; above the rows they reach, only the breeze may change the field.
    const int stillBottom = path == CompositionPath::flat ? height : *liveTop;
    const double within = testing::changedShare(first, sameStep, width, height, 0, 0, width, stillBottom, 0);
    const double sky = testing::changedShare(first, later, width, height, 0, 0, width, height / 8, 0);
    std::printf("grass rows %d-%d: %.1f %% moved; %.2f %% within a step; sky %.2f %%\n", grassTop, grassBottom,
                100 * moved, 100 * within, 100 * sky);
    EXPECT_GT(moved, 0.05) << "no baked grass moves";
    EXPECT_EQ(within, 0.0) << "the field changes between two frames of one breeze step";
    EXPECT_EQ(sky, 0.0) << "the breeze moves the sky";

    const float kept = FieldBreeze::strength;
    FieldBreeze::strength = 0;
    const double still =
        testing::changedShare(at(start), at(start + 4 * step), width, height, 0, 0, width, stillBottom, 0);
    FieldBreeze::strength = kept;
    EXPECT_EQ(still, 0.0) << "without a breeze the field stands still";
}

INSTANTIATE_TEST_SUITE_P(Paths, FieldBreezeTest, ::testing::Values(CompositionPath::flat, CompositionPath::deep),
                         [](const auto& info) { return info.param == CompositionPath::flat ? "flat" : "deep"; });

TEST(FieldBreezeClock, StepsAtItsRateAndStopsWithoutOne) {
    const float kept = FieldBreeze::rate;
    FieldBreeze::rate = 4;
    EXPECT_EQ(FieldBreeze::clock(10.1f), 10.0f);
    EXPECT_EQ(FieldBreeze::clock(10.3f), 10.25f);
    FieldBreeze::rate = 0;
    EXPECT_EQ(FieldBreeze::clock(10.3f), 0.0f);
    FieldBreeze::rate = kept;
}

// The press map reads the presses as the scene writes them: an ellipse of the given inverse radii, as deep as its
// look says, and nothing beyond it; and once nothing presses any more the map is drawn empty, so that the grass
// stands up again where a file or a sheep was.
TEST(PressMap, PressesReachTheirRadiiAndLeaveNoMarkWhenGone) {
    ASSERT_TRUE(testing::composeGpu());
    const Meadow meadow = testing::handMadeMeadow(64, 36);
    ASSERT_TRUE(meadow.blades);
    Compositor compositor(testing::composeGpu(), PixelFormat::bgra8UnormSrgb);
    const scene::float4 ground = meadow.blades->ground(); // x origin, z origin, width, depth
    auto flatness = [&](float x, float z) {
        const std::vector<std::uint8_t> texels = compositor.pressMap()->read(0);
        const int size = compositor.pressMap()->width();
        const int column = std::clamp(static_cast<int>((x - ground.x) / ground.z * size), 0, size - 1);
        const int row = std::clamp(static_cast<int>((z - ground.y) / ground.w * size), 0, size - 1);
        std::uint16_t bits;
        std::memcpy(&bits, texels.data() + (static_cast<std::size_t>(row) * size + column) * 8 + 4, 2);
        const int exponent = (bits >> 10) & 31;
        const float mantissa = static_cast<float>(bits & 1023) / 1024.0f;
        return exponent == 0 ? mantissa / 16384.0f : std::ldexp(1 + mantissa, exponent - 15);
    };
    frame::FrameData frame;
    frame.uniforms.viewport = {64, 36, 1.0f / 64, 1.0f / 36};
    frame.uniforms.pressCount = {1, 0, 0, 0};
    frame.uniforms.press[0] = {0, -20, 1 / 0.5f, 1 / 0.5f};
    frame.uniforms.pressLook[0] = {1, 0, 0, 0};
    testing::compose(compositor, frame, meadow, testing::drawable(64, 36));
    ASSERT_TRUE(compositor.lastFrame().pressDrawn);
    EXPECT_GT(flatness(0, -20), 0.9f) << "the press's centre lies flat";
    EXPECT_LT(flatness(0, -19), 0.01f) << "a press of half a metre reaches a metre away";
    EXPECT_LT(flatness(0.7f, -20), 0.01f);

    frame.uniforms.pressCount = {0, 0, 0, 0};
    testing::compose(compositor, frame, meadow, testing::drawable(64, 36));
    EXPECT_TRUE(compositor.lastFrame().pressDrawn);
    EXPECT_LT(flatness(0, -20), 0.01f) << "the grass stays down where nothing presses any more";
    testing::compose(compositor, frame, meadow, testing::drawable(64, 36));
    EXPECT_FALSE(compositor.lastFrame().pressDrawn) << "an empty map is drawn once";
}

// A compositor whose frames have pressed nothing yet leaves the live grass standing: its press map is empty before
// it is first drawn, not whatever its memory held.
TEST(PressMap, NothingPressesBeforeTheFirstPress) {
    ASSERT_TRUE(testing::composeGpu());
    const Meadow meadow = testing::handMadeMeadow(64, 36);
    ASSERT_TRUE(meadow.blades);
    Compositor compositor(testing::composeGpu(), PixelFormat::bgra8UnormSrgb);
    frame::FrameData frame;
    frame.uniforms.viewport = {64, 36, 1.0f / 64, 1.0f / 36};
    testing::compose(compositor, frame, meadow, testing::drawable(64, 36));
    ASSERT_TRUE(compositor.lastFrame().deep);
    EXPECT_FALSE(compositor.lastFrame().pressDrawn);
    const std::vector<std::uint8_t> texels = compositor.pressMap()->read(0);
    ASSERT_FALSE(texels.empty());
    const std::size_t pressed =
        static_cast<std::size_t>(std::count_if(texels.begin(), texels.end(), [](std::uint8_t b) { return b != 0; }));
    EXPECT_EQ(pressed, 0u) << "the live grass reads a press map no frame has drawn";
}

} // namespace
} // namespace fernlow::render
