/*
 * Checks the block of numbers handed to the bake against values worked out in the tests. Most
 * tests build a block from settings, a theme, a camera and an optional pass, then read it back
 * through slot, which takes a byte offset in steps of 16, one float4 each. The grid and row rules
 * are called directly. The live-blade switch and the installed tree are shared by all tests, so a
 * test that changes one has to put it back.
 */
#include "Render/Bake/BakeTree.h"
#include "Render/Bake/BakeUniforms.h"
#include "SceneBase/Terrain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fernlow::render {
namespace {

using scene::Camera;
using scene::Theme;

// Builds the camera from the plate's own aspect, so settings and camera agree. The casts come
// before the division, as 1920 / 1080 in integers would give 1.
BakeUniforms blockFor(const BakeSettings& settings, const Theme& theme, std::optional<int> pass) {
    const Camera camera = Camera::scene(static_cast<float>(settings.width) / static_cast<float>(settings.height), theme);
    return BakeUniforms::make(settings, theme, camera, pass);
}

TEST(BakeUniformsGrid, SizesFollowTheAspectAndThePreviewFlag) {
    struct Case {
        int width, height;
        bool gallery;
        BakeUniforms::Grid expected;
    };
    // The first and third numbers scale with the aspect divided by 1.54, but by no less than 0.6.
    // For 600 × 1000 the factor would be 0.39, so 0.6 applies: 1024 gives 614, 768 gives 460 and
    // 520 gives 312. At 3080 × 1000 the factor is 2. The gallery flag changes the first two
    // numbers and leaves the last two.
    const Case cases[] = {
        // A tall, narrow plate still gets the 0.6 floor.
        {600, 1000, true, {460, 860, 312, 540}},
        {600, 1000, false, {614, 1150, 312, 540}},
        // 1.54:1 is the reference aspect: factor 1.
        {1540, 1000, false, {1024, 1150, 520, 540}},
        {1540, 1000, true, {768, 860, 520, 540}},
        {3080, 1000, false, {2048, 1150, 1040, 540}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BakeUniforms::grid({c.width, c.height, 64, 7, c.gallery}), c.expected) << c.width << "x" << c.height;
    }
}

TEST(BakeUniformsRows, AreaRuleIsContinuousAtTheKneeAndZeroAtTheNearestRow) {
    const float knee = 12;
    EXPECT_FLOAT_EQ(BakeUniforms::rowArea(1.6f, knee), 0.0f);
    // Past the knee the area grows by 12 per unit of distance, so a step of a thousandth changes
    // it by about 0.012, within the tolerance of 0.02.
    EXPECT_NEAR(BakeUniforms::rowArea(knee - 1e-3f, knee), BakeUniforms::rowArea(knee, knee), 0.02f);
    // Beyond the knee the area grows in a straight line: 12 × 8 + (144 - 2.56) / 2 = 96 + 70.72 =
    // 166.72. At the knee itself the first term is zero and 70.72 remains.
    EXPECT_FLOAT_EQ(BakeUniforms::rowArea(20, knee), knee * (20 - knee) + (knee * knee - 1.6f * 1.6f) / 2);
}

TEST(BakeUniformsBlock, WithoutAPassThereIsNoLensOffsetJitterOrPassIndex) {
    const BakeSettings settings{1920, 1080, 64, 7, false};
    const BakeUniforms u = blockFor(settings, Theme::golden(), std::nullopt);
    EXPECT_EQ(u.slot(384).x, 0.0f);
    EXPECT_EQ(u.slot(384).y, 0.0f);
    EXPECT_EQ(u.slot(400).x, 0.0f);
    EXPECT_EQ(u.slot(400).y, 0.0f);
    EXPECT_EQ(u.slot(496).z, 0.0f);
    EXPECT_EQ(u.slot(400).z, 1920.0f);
    EXPECT_EQ(u.slot(400).w, 1080.0f);
    EXPECT_EQ(u.slot(496).x, 240.0f);
    EXPECT_EQ(u.slot(496).y, 640.0f);
    EXPECT_EQ(u.slot(496).w, 460.0f);
    EXPECT_EQ(u.slot(480).x, 7.0f);
    EXPECT_EQ(u.slot(480).y, 0.7f);
    EXPECT_EQ(u.slot(480).w, Theme::golden().flowerDensity);
    // This full bake expects 1/4096; the gallery bake in the next test expects 1/2048.
    EXPECT_EQ(u.slot(720).z, 1.0f / 4096.0f);
    EXPECT_EQ(u.slot(736).x, 0.00055f);
}

TEST(BakeUniformsBlock, CameraAndThemeSlotsAreCopied) {
    const BakeSettings settings{1600, 1000, 64, 9, true};
    const Theme& theme = Theme::meadowDusk();
    // The aspect of 1.6 has to match the settings' 1600 × 1000.
    const Camera camera = Camera::scene(1.6f, theme);
    const BakeUniforms u = BakeUniforms::make(settings, theme, camera, 3);
    // The view matrix fills bytes 0 to 63 and the projection bytes 64 to 127, one column per slot.
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(u.slot(16 * static_cast<std::size_t>(c)), camera.view.columns[c]);
        EXPECT_EQ(u.slot(64 + 16 * static_cast<std::size_t>(c)), camera.proj.columns[c]);
    }
    EXPECT_EQ(u.slot(128), scene::makeFloat4(camera.position, 1));
    EXPECT_EQ(u.slot(192), scene::makeFloat4(theme.sunDir, camera.farApertureScale()));
    EXPECT_EQ(u.slot(272), scene::makeFloat4(theme.fogColor, theme.fogDensity));
    EXPECT_EQ(u.slot(368), scene::makeFloat4(theme.hillDry, 1));
    EXPECT_EQ(u.slot(416), (scene::float4{camera.tanHalfFovX, camera.tanHalfFovY, camera.near, camera.far}));
    EXPECT_EQ(u.slot(496).z, 3.0f);
    EXPECT_EQ(u.slot(720).z, 1.0f / 2048.0f);
    EXPECT_EQ(u.slot(784), (scene::float4{theme.starDensity, theme.moonRadius, theme.milkyWay, 1.0f}));
    // A theme without a moon puts the sun where the moon would be.
    EXPECT_EQ(u.slot(800), scene::makeFloat4(theme.sunDir, 0));
    EXPECT_EQ(u.slot(768), (scene::float4{0.43f, 2.45f, 6.0f, 1}));
}

TEST(BakeUniformsBlock, PassOneOfOneLooksThroughTheHalfRadiusOfTheAperture) {
    const BakeSettings settings{800, 500, 1, 7, false};
    const Theme& theme = Theme::golden();
    const Camera camera = Camera::scene(1.6f, theme);
    const BakeUniforms u = BakeUniforms::make(settings, theme, camera, 0);
    // Only the length of the offset is checked, not its direction. With one pass the index is 0,
    // so the radius is sqrt(0.5 / 1), about 0.707 of the aperture.
    const float r = std::hypot(u.slot(384).x, u.slot(384).y);
    EXPECT_NEAR(r, std::sqrt(0.5f) * camera.apertureRadius, 1e-7f);
    // Pass 0's jitter: 2 (frac(0.5) - 0.5) = 0.
    EXPECT_EQ(u.slot(400).x, 0.0f);
    EXPECT_EQ(u.slot(400).y, 0.0f);
}

TEST(BakeUniformsBlock, PassesSpiralOverTheApertureInAScrambledOrder) {
    const BakeSettings settings{800, 500, 64, 7, false};
    const Theme& theme = Theme::golden();
    const Camera camera = Camera::scene(1.6f, theme);
    const BakeUniforms u = BakeUniforms::make(settings, theme, camera, 5);
    // 37 and 64 share no factor, so the 64 passes get 64 different indices. Pass 5 gives 185 mod
    // 64 = 57 and a radius of sqrt(57.5 / 64), about 0.95 of the aperture.
    const int scrambled = (37 * 5) % 64; // 57
    const float r = std::sqrt((scrambled + 0.5f) / 64.0f) * camera.apertureRadius;
    const float angle = scrambled * 2.3999631f;
    EXPECT_NEAR(u.slot(384).x, std::cos(angle) * r, 1e-7f);
    EXPECT_NEAR(u.slot(384).y, std::sin(angle) * r, 1e-7f);
    // The jitter is a fractional part moved to the range from -1 up to 1. For pass 5, 0.5 + 3.7744
    // = 4.2744, so the fraction is 0.2744 and jx is about -0.451, which is then divided by the
    // width.
    const float jx = 2 * ((0.5f + 5 * 0.7548777f) - std::floor(0.5f + 5 * 0.7548777f) - 0.5f);
    EXPECT_FLOAT_EQ(u.slot(400).x, jx / 800.0f);
    EXPECT_GE(u.slot(400).y * 500.0f, -1.0f);
    EXPECT_LT(u.slot(400).y * 500.0f, 1.0f);
}

TEST(BakeUniformsBlock, KneeIsClampedBetweenEightAndTwentyMetres) {
    const Theme& theme = Theme::golden();
    // The pixel's angle shrinks with the plate height: a tall plate sees a blade as 1.3 pixels only far away.
    const BakeSettings tall{1000, 2000, 64, 7, false};
    EXPECT_EQ(blockFor(tall, theme, std::nullopt).slot(432).x, 20.0f);
    const BakeSettings tiny{40, 30, 64, 7, false};
    EXPECT_EQ(blockFor(tiny, theme, std::nullopt).slot(432).x, 8.0f);
    const BakeSettings normal{1920, 1080, 64, 7, false};
    const scene::float4 knee = blockFor(normal, theme, std::nullopt).slot(432);
    // Strict bounds on both sides show that neither clamp is at work for an ordinary plate.
    EXPECT_GT(knee.x, 8.0f);
    EXPECT_LT(knee.x, 20.0f);
    EXPECT_EQ(knee.y, 150.0f);
    EXPECT_EQ(knee.w, 1.6f);
}

TEST(BakeUniformsBlock, LiveZoneFollowsTheLensAndCanBeSwitchedOff) {
    const BakeSettings settings{1920, 1080, 64, 7, false};
    const Theme& theme = Theme::golden();
    const Camera camera = Camera::scene(1920.0f / 1080.0f, theme);
    // c turns a difference of inverse distances into a blur in pixels, b = c (1/d - 1/f). Solved
    // for d this gives 1 / (1/f + b/c), the form checked below.
    const float c = 0.5f * 1920 * camera.apertureRadius / camera.tanHalfFovX;
    const float f = camera.focusDistance;
    const scene::float4 zone = BakeUniforms::make(settings, theme, camera, std::nullopt).slot(752);
    // The larger blur of 3.2 belongs to the shorter distance, so x comes before y. Both are then
    // moved 0.7 further out.
    EXPECT_FLOAT_EQ(zone.x, 1 / (1 / f + 3.2f / c) + 0.7f);
    EXPECT_FLOAT_EQ(zone.y, 1 / (1 / f + 1.9f / c) + 0.7f);
    EXPECT_EQ(zone.z, 14.0f);
    EXPECT_EQ(zone.w, 38.0f);

    BakeUniforms::bakesLiveBlades = false;
    const scene::float4 off = BakeUniforms::make(settings, theme, camera, std::nullopt).slot(752);
    // The flag is static, so it is switched back at once; left off, it would give later tests an
    // empty zone.
    BakeUniforms::bakesLiveBlades = true;
    EXPECT_EQ(off, (scene::float4{}));
}

TEST(BakeUniformsBlock, LiveStyleByTheme) {
    const BakeSettings settings{1000, 800, 64, 7, false};
    EXPECT_EQ(blockFor(settings, Theme::noel(), std::nullopt).slot(768), (scene::float4{0.36f, 1.73f, 5.3f, 1}));
    EXPECT_EQ(blockFor(settings, Theme::firstSnow(), std::nullopt).slot(768), (scene::float4{0.43f, 2.45f, 6.0f, 1}));
    EXPECT_EQ(blockFor(settings, Theme::day(), std::nullopt).slot(768), (scene::float4{0.45f, 2.4f, 5.6f, 0}));
    // moonDir is optional and is dereferenced here, so this check needs a night theme that has a
    // moon.
    EXPECT_EQ(blockFor(settings, Theme::night(), std::nullopt).slot(800), scene::makeFloat4(*Theme::night().moonDir, 0));
    EXPECT_EQ(blockFor(settings, Theme::firstSnow(), std::nullopt).slot(512).w, 1.0f);
    EXPECT_EQ(blockFor(settings, Theme::golden(), std::nullopt).slot(512).w, 0.0f);
}

// The program hands the baker a grower, not a grown tree: only the first bake of a christmas-kind theme grows it
// (once, however many bakes ask), and a meadow of any other theme never holds it. Installing a tree or nothing
// replaces the grower.
TEST(BakeTreeGrower, GrowsOnlyForAChristmasBakeAndOnce) {
    // The grower counts into this local by reference, so it must not stay installed when the test
    // ends. Installing nothing further down removes it.
    int grown = 0;
    auto grower = [&grown] {
        ++grown;
        BakeTree tree;
        tree.base = {-2.85f, 0.1f, -14.3f};
        tree.lamps = {{1, 2, 3, 1}, {4, 5, 6, 1}};
        return tree;
    };
    const BakeSettings settings{1000, 800, 64, 7, false};
    BakeTree::installGrower(grower);
    (void)blockFor(settings, Theme::golden(), std::nullopt);
    (void)blockFor(settings, Theme::night(), std::nullopt);
    EXPECT_EQ(grown, 0) << "no christmas bake asked for the tree";

    const BakeUniforms first = blockFor(settings, Theme::christmas(), std::nullopt);
    const BakeUniforms second = blockFor(settings, Theme::christmas(), std::nullopt);
    EXPECT_EQ(grown, 1);
    EXPECT_EQ(first.slot(848).y, 2.0f) << "the grown tree's lamps reach the bake";
    // Asking twice gives the same pointer, and the count checked at the end shows that asking
    // grows no second tree.
    EXPECT_EQ(BakeTree::standard(), BakeTree::standard());

    // This grower is dropped before anything asks for its tree, so the count stays at 1.
    BakeTree::installGrower(grower);
    BakeTree::install(std::nullopt);
    EXPECT_EQ(BakeTree::standard(), nullptr) << "installing nothing drops the grower too";
    // The block keeps its own copy of the lamp count, which is still there after the tree has been
    // removed.
    EXPECT_EQ(second.slot(848).y, 2.0f);
    EXPECT_EQ(grown, 1);
}

TEST(BakeUniformsBlock, ChristmasSlotsPassAtMostFortyLampsButCountThemAll) {
    BakeTree tree;
    tree.base = {-2.85f, 0.1f, -14.3f};
    // Each lamp carries its index as x, so the loop below can tell that the lamps keep their
    // order.
    for (int i = 0; i < 45; ++i) tree.lamps.push_back({static_cast<float>(i), 1, 2, 1});
    BakeTree::install(tree);
    const BakeSettings settings{1000, 800, 64, 7, false};
    const Theme& theme = Theme::christmas();
    const BakeUniforms u = blockFor(settings, theme, std::nullopt);
    // The tree is removed as soon as the block is made, since it would otherwise stay for the
    // tests that follow.
    BakeTree::install(std::nullopt);

    EXPECT_EQ(u.slot(816), (scene::float4{theme.snow, theme.straw, theme.glitter, theme.snowLight}));
    EXPECT_EQ(u.slot(832), (scene::float4{-2.85f, 0.1f, -14.3f, 2.85f}));
    // The count says 45 although the block has room for 40 lamps: 40 slots of 16 bytes from 896
    // end at 1536.
    EXPECT_EQ(u.slot(848), (scene::float4{1.22f, 45, theme.lampStrength, 0}));
    EXPECT_EQ(u.slot(864), scene::makeFloat4(theme.lampColor, 1));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(u.slot(896 + 16 * static_cast<std::size_t>(i)).x, static_cast<float>(i));
    // A pasture theme leaves every christmas slot zero.
    const BakeUniforms pasture = blockFor(settings, Theme::golden(), std::nullopt);
    for (std::size_t offset = 816; offset < 1536; offset += 16) EXPECT_EQ(pasture.slot(offset), (scene::float4{}));
}

TEST(BakeUniformsBlock, CascadesCentreOnTheGroundAheadAndMapDepthAlongTheSun) {
    const BakeSettings settings{1540, 1000, 64, 7, false};
    const Theme& theme = Theme::golden();
    const Camera camera = Camera::scene(1.54f, theme);
    const BakeUniforms u = BakeUniforms::make(settings, theme, camera, std::nullopt);
    // The view direction is flattened to the ground and normalised, so the distances ahead are
    // measured level, however far the camera tilts.
    const scene::float2 g = scene::normalize(camera.forward.xz());
    const float ahead[3] = {9, 38, 100};
    for (int i = 0; i < 3; ++i) {
        scene::float4x4 m;
        // The three matrices lie one after another, 64 bytes each, starting at 528, 592 and 656.
        for (int c = 0; c < 4; ++c) m.columns[c] = u.slot(528 + 64 * static_cast<std::size_t>(i) + 16 * static_cast<std::size_t>(c));
        const scene::float3 centre = scene::Terrain::point(camera.position.x + ahead[i] * g.x,
                                                          camera.position.z + ahead[i] * g.y);
        const scene::float4 p = m * scene::makeFloat4(centre, 1);
        // The ground point must land in the middle of its cascade: zero across both axes and
        // halfway through the depth range.
        EXPECT_NEAR(p.x, 0, 1e-4f);
        EXPECT_NEAR(p.y, 0, 1e-4f);
        EXPECT_NEAR(p.z, 0.5f, 1e-5f);
        // A point towards the sun is nearer the light: smaller depth.
        const scene::float4 q = m * scene::makeFloat4(centre + theme.sunDir, 1);
        EXPECT_LT(q.z, 0.5f);
    }
}

TEST(BakeUniformsRows, LiveRowRangeCoversTheZoneWithAMarginRow) {
    const float knee = 15;
    const scene::float4 zone{10, 12, 14, 38};
    const BakeUniforms::RowRange rows = BakeUniforms::liveRows(zone, knee, 1150);
    // Rows are shared out by area up to distance 150. With a knee of 15 the total is 15 × 135 +
    // 111.22 = 2136.22.
    const float total = BakeUniforms::rowArea(150, knee);
    EXPECT_EQ(rows.first, static_cast<int>(std::floor(BakeUniforms::rowArea(10, knee) / total * 1150)) - 1);
    // Distance 38 has an area of 15 × 23 + 111.22 = 456.22, which falls at row 245.6 of 1150.
    // Rounding up and adding the margin row gives an end of 247.
    EXPECT_EQ(rows.end, static_cast<int>(std::ceil(BakeUniforms::rowArea(38, knee) / total * 1150)) + 1);
    // Distance 1.6 has area zero, so the margin row would start the range at -1; it is held at 0.
    const BakeUniforms::RowRange nearest = BakeUniforms::liveRows({1.6f, 2, 14, 38}, knee, 1150);
    EXPECT_EQ(nearest.first, 0);
    const BakeUniforms::RowRange all = BakeUniforms::liveRows({1.6f, 2, 14, 150}, knee, 1150);
    // Likewise the far end would come to 1151 with its margin and is held at the number of rows.
    EXPECT_EQ(all.end, 1150);
}

} // namespace
} // namespace fernlow::render
