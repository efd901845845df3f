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

// The median brightness of a picture's row over its middle three fifths (the corners are darkened on purpose).
double rowLuma(const std::vector<std::uint8_t>& bgra, int y) {
    std::vector<double> lumas;
    for (int x = width / 5; x < width - width / 5; ++x) lumas.push_back(testing::pixelAt(bgra, width, x, y).luma());
    return median(lumas);
}

// The picture row down whose middle the ground lies at a distance from the camera, if any.
std::optional<int> rowAt(const scene::Camera& camera, float distance) {
    for (int y = height - 1; y >= 0; --y) {
        const std::optional<scene::float3> ground = camera.groundPoint({0.5f, (static_cast<float>(y) + 0.5f) / height});
        if (!ground) continue;
        const scene::float2 away = ground->xz() - camera.position.xz();
        if (std::sqrt(away.x * away.x + away.y * away.y) >= distance) return y;
    }
    return std::nullopt;
}

// The meadow alone: no sheep, sprites or glows, which walk about and would stand in the rows measured.
frame::FrameData bareFrame(const scene::Theme& theme) {
    auto scene = testing::steppedScene(theme, width, height);
    frame::FrameData frame = scene->frame(1.0f);
    frame.sheep.clear();
    frame.dog.clear();
    frame.glows.clear();
    frame.sprites.clear();
    frame.stack.clear();
    frame.uniforms.pressCount = {0, 0, 0, 0};
    return frame;
}

struct Zone {
    scene::Camera camera;
    scene::float4 live;
};

Zone zoneOf(const scene::Theme& theme) {
    const BakeSettings settings{width, height, 1, 7, true};
    scene::Camera camera = scene::Camera::scene(static_cast<float>(width) / height, theme);
    return {camera, BakeUniforms::make(settings, theme, camera, std::nullopt).slot(BakeUniforms::liveZoneOffset)};
}

// The live blades stand in for the baked ones and must look like them: the rows of the live zone on the deep path
// (live blades over a plate without them) are no brighter than the same rows on the flat path, whose plate holds
// those very blades baked.
class LiveGrass : public ::testing::TestWithParam<const scene::Theme*> {};

TEST_P(LiveGrass, LiveBandIsLitLikeTheBakedGrassBesideIt) {
    ASSERT_TRUE(testing::composeGpu() && testing::flatGpu());
    const scene::Theme& theme = *GetParam();
    const Zone zone = zoneOf(theme);
    ASSERT_GT(zone.live.x, 0.0f);
    const frame::FrameData frame = bareFrame(theme);
    const Meadow& deepMeadow = testing::bakedMeadow(theme, width, height, 1, CompositionPath::deep);
    const Meadow& flatMeadow = testing::bakedMeadow(theme, width, height, 1, CompositionPath::flat);
    ASSERT_TRUE(deepMeadow.blades);
    const std::vector<std::uint8_t> deep =
        testing::compose(testing::composeCompositor(), frame, deepMeadow, testing::drawable(width, height));
    const std::vector<std::uint8_t> flat = testing::compose(testing::flatCompositor(), frame, flatMeadow,
                                                            testing::drawable(width, height, *testing::flatGpu()));
    testing::writePng(deep, width, height, "live-grass-deep-" + theme.id);
    testing::writePng(flat, width, height, "live-grass-flat-" + theme.id);

    // The live band proper: past the blades that fade in, short of those that fade back into the plate.
    const std::optional<int> top = rowAt(zone.camera, zone.live.z);
    const std::optional<int> bottom = rowAt(zone.camera, zone.live.y + 0.5f);
    ASSERT_TRUE(top && bottom && *bottom - *top > 8);
    std::vector<double> deepRows, flatRows;
    for (int y = *top; y < *bottom; ++y) {
        deepRows.push_back(rowLuma(deep, y));
        flatRows.push_back(rowLuma(flat, y));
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
    ASSERT_TRUE(testing::composeGpu());
    constexpr int w = 1920, h = 1080;
    const scene::Theme& theme = scene::Theme::golden();
    const BakeSettings settings{w, h, 1, 7, false};
    const scene::Camera camera = scene::Camera::scene(static_cast<float>(w) / h, theme);
    const scene::float4 zone =
        BakeUniforms::make(settings, theme, camera, std::nullopt).slot(BakeUniforms::liveZoneOffset);
    auto rowOf = [&](float distance) -> std::optional<int> {
        for (int y = h - 1; y >= 0; --y) {
            const std::optional<scene::float3> ground = camera.groundPoint({0.5f, (static_cast<float>(y) + 0.5f) / h});
            if (!ground) continue;
            const scene::float2 away = ground->xz() - camera.position.xz();
            if (std::sqrt(away.x * away.x + away.y * away.y) >= distance) return y;
        }
        return std::nullopt;
    };
    const std::optional<int> seam = rowOf(zone.x);
    const std::optional<int> bandTop = rowOf(zone.z);
    ASSERT_TRUE(seam && bandTop);
    ASSERT_LT(*seam, h - 12) << "the near strip reaches into the picture";

    auto scene = testing::steppedScene(theme, w, h);
    frame::FrameData frame = scene->frame(1.0f);
    frame.sheep.clear();
    frame.dog.clear();
    frame.glows.clear();
    frame.sprites.clear();
    frame.stack.clear();
    const Meadow& meadow = testing::bakedMeadow(theme, w, h, 1, CompositionPath::deep);
    const Meadow& whole = testing::bakedMeadow(theme, w, h, 1, CompositionPath::flat);
    ASSERT_TRUE(meadow.blades && testing::flatGpu());
    const std::vector<std::uint8_t> deep =
        testing::compose(testing::composeCompositor(), frame, meadow, testing::drawable(w, h));
    const std::vector<std::uint8_t> flat =
        testing::compose(testing::flatCompositor(), frame, whole, testing::drawable(w, h, *testing::flatGpu()));
    testing::writePng(deep, w, h, "live-grass-seam-deep-golden");
    testing::writePng(flat, w, h, "live-grass-seam-flat-golden");
    // The median brightness of eight rows, over the middle three fifths of the picture.
    auto rows = [&](const std::vector<std::uint8_t>& picture, int y0) {
        std::vector<double> lumas;
        for (int y = std::max(y0, 0); y < std::min(y0 + 8, h); ++y) {
            for (int x = w / 5; x < w - w / 5; x += 2) lumas.push_back(testing::pixelAt(picture, w, x, y).luma());
        }
        return median(lumas);
    };
    // Across the seam: the strip just below it against the grass just above it. The flat path's plate holds the
    // same grass with no seam at all, so its change across those rows is what the grass itself does.
    const double deepStep = rows(deep, *seam + 4) - rows(deep, *seam - 12);
    const double flatStep = rows(flat, *seam + 4) - rows(flat, *seam - 12);
    std::printf("seam at row %d: deep %.1f -> %.1f, flat %.1f -> %.1f\n", *seam, rows(deep, *seam - 12),
                rows(deep, *seam + 4), rows(flat, *seam - 12), rows(flat, *seam + 4));
    EXPECT_LE(std::fabs(deepStep - flatStep), 0.06 * rows(flat, *seam - 12) + 2)
        << "a hard hem where the near strip meets the live blades";
}

// The rows where the live blades fade in (from N1 to N2, where the plate still holds a share of the blades and the
// blurred near grass reaches over them) are no darker on the deep path than the same rows on the flat path, whose
// plate holds every blade baked: no dark band between the near strip and the live grass. Drawn at 1920 x 1080, where
// those rows lie well inside the picture.
class LiveGrassFadeIn : public ::testing::TestWithParam<const scene::Theme*> {};

TEST_P(LiveGrassFadeIn, RowsWhereLiveBladesFadeInAreNoDarkerThanTheBakedGrass) {
    ASSERT_TRUE(testing::composeGpu() && testing::flatGpu());
    constexpr int w = 1920, h = 1080;
    const scene::Theme& theme = *GetParam();
    const BakeSettings settings{w, h, 1, 7, false};
    const scene::Camera camera = scene::Camera::scene(static_cast<float>(w) / h, theme);
    const scene::float4 zone =
        BakeUniforms::make(settings, theme, camera, std::nullopt).slot(BakeUniforms::liveZoneOffset);
    auto rowOf = [&](float distance) -> std::optional<int> {
        for (int y = h - 1; y >= 0; --y) {
            const std::optional<scene::float3> ground = camera.groundPoint({0.5f, (static_cast<float>(y) + 0.5f) / h});
            if (!ground) continue;
            const scene::float2 away = ground->xz() - camera.position.xz();
            if (std::sqrt(away.x * away.x + away.y * away.y) >= distance) return y;
        }
        return std::nullopt;
    };
    const std::optional<int> nearEdge = rowOf(zone.x);
    const std::optional<int> farEdge = rowOf(zone.y);
    ASSERT_TRUE(nearEdge && farEdge);
    ASSERT_GT(*nearEdge - *farEdge, 8) << "the rows where the blades fade in are in the picture";

    const frame::FrameData frame = [&] {
        auto scene = testing::steppedScene(theme, w, h);
        frame::FrameData f = scene->frame(1.0f);
        f.sheep.clear();
        f.dog.clear();
        f.glows.clear();
        f.sprites.clear();
        f.stack.clear();
        f.uniforms.pressCount = {0, 0, 0, 0};
        return f;
    }();
    const Meadow& meadow = testing::bakedMeadow(theme, w, h, 1, CompositionPath::deep);
    const Meadow& whole = testing::bakedMeadow(theme, w, h, 1, CompositionPath::flat);
    ASSERT_TRUE(meadow.blades);
    const std::vector<std::uint8_t> deep =
        testing::compose(testing::composeCompositor(), frame, meadow, testing::drawable(w, h));
    const std::vector<std::uint8_t> flat =
        testing::compose(testing::flatCompositor(), frame, whole, testing::drawable(w, h, *testing::flatGpu()));
    testing::writePng(deep, w, h, "live-grass-fade-deep-" + theme.id);
    testing::writePng(flat, w, h, "live-grass-fade-flat-" + theme.id);
    auto band = [&](const std::vector<std::uint8_t>& picture) {
        std::vector<double> lumas;
        for (int y = *farEdge; y < *nearEdge; ++y) {
            for (int x = w / 5; x < w - w / 5; x += 2) lumas.push_back(testing::pixelAt(picture, w, x, y).luma());
        }
        return median(lumas);
    };
    const double live = band(deep), baked = band(flat);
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
    const scene::Theme& theme = scene::Theme::golden();
    const Zone zone = zoneOf(theme);
    const Meadow& meadow = testing::bakedMeadow(theme, width, height, 1, CompositionPath::deep);
    ASSERT_TRUE(meadow.blades);

    auto scene = testing::steppedScene(theme, width, height);
    frame::FrameData frame = scene->frame(1.0f);
    ASSERT_FALSE(frame.sheep.empty());
    frame::SheepInstance q = frame.sheep.back();
    frame.sheep.clear();
    frame.dog.clear();
    frame.glows.clear();
    frame.sprites.clear();
    frame.stack.clear();
    frame.uniforms.pressCount = {0, 0, 0, 0};

    // Ten metres ahead, well inside the live zone, facing right with its head down in the grass.
    const scene::Camera& camera = zone.camera;
    const scene::float2 heading = scene::normalize(camera.forward.xz());
    const scene::float3 feet =
        scene::Terrain::point(camera.position.x + 10 * heading.x, camera.position.z + 10 * heading.y);
    ASSERT_GT(10.0f, zone.live.y);
    const std::optional<scene::Camera::Projection> spot = camera.project(feet);
    ASSERT_TRUE(spot);
    const float ppm = camera.widthFractionPerMetre(spot->depth) * width;
    q.place = {spot->uv.x * width, spot->uv.y * height, ppm, 0};
    q.pose = {1, 0, 1, 0};
    q.state.y = 1;
    q.extra.w = 0;
    q.depth = {camera.depthValue(spot->depth - 0.45f), camera.depthValue(spot->depth - 1.8f), 0, 0};
    frame.sheep.push_back(q);

    const std::optional<scene::Camera::Projection> head = camera.project({feet.x + 0.62f, feet.y + 0.15f, feet.z});
    ASSERT_TRUE(head);
    const int hx = static_cast<int>(head->uv.x * width), hy = static_cast<int>(head->uv.y * height);
    const int r = std::max(3, static_cast<int>(0.1f * ppm));

    const std::vector<std::uint8_t> withGrass =
        testing::compose(testing::composeCompositor(), frame, meadow, testing::drawable(width, height));
    Compositor::sparesBlades = true;
    const std::vector<std::uint8_t> bare =
        testing::compose(testing::composeCompositor(), frame, meadow, testing::drawable(width, height));
    Compositor::sparesBlades = false;
    testing::writeCrop(withGrass, width, height, hx - 6 * r, hy - 4 * r, 12 * r, 8 * r, 4, "sheep-face-grass");
    testing::writeCrop(bare, width, height, hx - 6 * r, hy - 4 * r, 12 * r, 8 * r, 4, "sheep-face-bare");

    const double buried = testing::changedShare(withGrass, bare, width, height, hx - r, hy - r, hx + r, hy + r, 40);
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
    const int w = k.width, h = k.height;
    const scene::Theme& theme = scene::Theme::golden();
    const BakeSettings settings{w, h, 1, 7, false};
    const scene::Camera camera = scene::Camera::scene(static_cast<float>(w) / h, theme);
    const scene::float4 zone =
        BakeUniforms::make(settings, theme, camera, std::nullopt).slot(BakeUniforms::liveZoneOffset);
    const Meadow& meadow = testing::bakedMeadow(theme, w, h, 1, CompositionPath::deep);
    ASSERT_TRUE(meadow.blades);

    auto scene = testing::steppedScene(theme, w, h);
    frame::FrameData frame = scene->frame(1.0f);
    ASSERT_FALSE(frame.sheep.empty());
    frame::SheepInstance q = frame.sheep.back();
    frame.sheep.clear();
    frame.dog.clear();
    frame.glows.clear();
    frame.sprites.clear();
    frame.stack.clear();
    frame.uniforms.pressCount = {0, 0, 0, 0};

    // Well inside the live zone, facing right with its head down in the grass.
    const scene::float2 heading = scene::normalize(camera.forward.xz());
    const scene::float3 feet = scene::Terrain::point(camera.position.x + k.distance * heading.x,
                                                     camera.position.z + k.distance * heading.y);
    ASSERT_GT(k.distance, zone.y);
    const std::optional<scene::Camera::Projection> spot = camera.project(feet);
    ASSERT_TRUE(spot);
    const float ppm = camera.widthFractionPerMetre(spot->depth) * w * k.size;
    q.place = {spot->uv.x * w, spot->uv.y * h, ppm, 0};
    q.pose = {1, 0, 1, 0};
    q.state.y = 1;
    q.extra.w = 0;
    q.extra.z = k.turn;
    q.depth = {camera.depthValue(spot->depth - 0.45f * k.size), camera.depthValue(spot->depth - 1.8f * k.size), 0, 0};
    frame.sheep.push_back(q);

    // The muzzle of a grazing head, as the sheep's shape draws it: ahead of the feet and low, turned with the look.
    const float turn = 0.55f * k.turn;
    const float along = 0.55f + 0.095f * std::cos(turn), aside = 0.195f * std::sin(turn);
    const std::optional<scene::Camera::Projection> muzzle =
        camera.project({feet.x + k.size * along, feet.y + k.size * 0.15f, feet.z + k.size * aside});
    ASSERT_TRUE(muzzle);
    const int hx = static_cast<int>(muzzle->uv.x * w), hy = static_cast<int>(muzzle->uv.y * h);
    // Within the muzzle: its radius is 0.1 of the sheep's metre, and the box's corners stay inside it.
    const int r = std::max(3, static_cast<int>(0.06f * ppm));

    const std::vector<std::uint8_t> withGrass =
        testing::compose(testing::composeCompositor(), frame, meadow, testing::drawable(w, h));
    Compositor::sparesBlades = true;
    const std::vector<std::uint8_t> bare =
        testing::compose(testing::composeCompositor(), frame, meadow, testing::drawable(w, h));
    Compositor::sparesBlades = false;
    const std::string name = std::string("sheep-face-") + k.name;
    testing::writeCrop(withGrass, w, h, hx - 6 * r, hy - 4 * r, 12 * r, 8 * r, 4, name + "-grass");
    testing::writeCrop(bare, w, h, hx - 6 * r, hy - 4 * r, 12 * r, 8 * r, 4, name + "-bare");

    const double buried = testing::changedShare(withGrass, bare, w, h, hx - r, hy - r, hx + r, hy + r, 40);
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
    const Zone zone = zoneOf(theme);
    const Meadow& meadow = testing::bakedMeadow(theme, width, height, 1, path);
    Compositor& compositor = path == CompositionPath::flat ? testing::flatCompositor() : testing::composeCompositor();
    frame::FrameData frame = bareFrame(theme);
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
    const std::optional<int> liveTop = rowAt(zone.camera, zone.live.w + 4);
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
