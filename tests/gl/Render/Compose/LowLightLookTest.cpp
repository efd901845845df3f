#include "gl/Render/Compose/ComposeSupport.h"

#include "SceneBase/Camera.h"
#include "SceneBase/Terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace fernlow::render {
namespace {

// The looks of the low-light and snowy themes that a broken light leaves flat: the Christmas night's hills and sky,
// the evening sun on the sheep, their shadows on snow.

constexpr int W = 320;
constexpr int H = 180;

// Which pixels of a baked plate show the sky and which the far hills, found by casting the camera's rays over the
// terrain: a pixel is hill when its ray meets the ground beyond 250 m.
struct PlateRegions {
    std::vector<testing::Rgb> hills;
    std::vector<testing::Rgb> skyTop;     // the first tenth of the picture's rows
    std::vector<testing::Rgb> skyLow;     // the six rows of sky just above the land
};

PlateRegions regionsOf(const std::vector<std::uint8_t>& bgra, const scene::Theme& theme) {
    const scene::Camera camera = scene::Camera::scene(static_cast<float>(W) / H, theme);
    PlateRegions regions;
    for (int x = 2; x < W; x += 4) {
        int land = H;
        for (int y = 0; y < H; ++y) {
            const scene::float2 uv{(x + 0.5f) / W, (y + 0.5f) / H};
            const auto hit = scene::Terrain::raycast(camera.position, camera.ray(uv), 3500.0f);
            if (!hit) continue;
            if (land == H) land = y;
            const float d = length(*hit - camera.position);
            if (d > 250.0f && y > land + 1) regions.hills.push_back(testing::pixelAt(bgra, W, x, y));
        }
        for (int y = 0; y < std::min(land, H / 10); ++y) regions.skyTop.push_back(testing::pixelAt(bgra, W, x, y));
        for (int y = std::max(land - 8, 0); y < land - 2; ++y) regions.skyLow.push_back(testing::pixelAt(bgra, W, x, y));
    }
    return regions;
}

double meanLuma(const std::vector<testing::Rgb>& pixels) {
    double sum = 0;
    for (const testing::Rgb& p : pixels) sum += p.luma();
    return pixels.empty() ? 0 : sum / static_cast<double>(pixels.size());
}

TEST(LowLightLook, TheChristmasNightsHillsHoldTheSnowsLightUnderAGradedSky) {
    ASSERT_TRUE(testing::composeGpu());
    // Another test of this program may have left its own context current.
    ASSERT_TRUE(testing::composeGpu()->makeCurrent());
    const scene::Theme& noel = scene::Theme::noel();
    const Meadow& meadow = testing::bakedMeadow(noel, W, H);
    const std::vector<std::uint8_t> plate = meadow.plate->read(0);
    testing::writePng(plate, W, H, "low-light-noel-plate");
    const PlateRegions regions = regionsOf(plate, noel);
    ASSERT_GT(regions.hills.size(), 200u) << "the far hills are in view";
    ASSERT_GT(regions.skyTop.size(), 100u);
    ASSERT_GT(regions.skyLow.size(), 100u);
    const double hills = meanLuma(regions.hills);
    const double top = meanLuma(regions.skyTop);
    const double low = meanLuma(regions.skyLow);
    EXPECT_GT(hills, 22.0) << "the snowy hills are not a black wall";
    EXPECT_GT(low, top * 1.12 + 4.0) << "the sky lifts from overhead towards the horizon";
}

// Under first snow the far hills are white, and only their shading shows their form: the sunward slopes and crowns
// bright, the flanks turned away and the steep ones darker. Neighbouring pixels of the hills differ as their slopes
// do, instead of standing as one pale wall whose brightness changes only with the haze, and the brightest of them
// stay short of paper white.
// The least relief each theme's hills keep, as a share of their mean brightness: the dusk's lower sun draws longer
// shades over them than the day's.
struct SnowyHillsCase {
    const scene::Theme* theme;
    double relief;
};

class SnowyHills : public ::testing::TestWithParam<SnowyHillsCase> {};

TEST_P(SnowyHills, FarHillsKeepTheirReliefUnderTheSnow) {
    ASSERT_TRUE(testing::composeGpu());
    // Another test of this program may have left its own context current.
    ASSERT_TRUE(testing::composeGpu()->makeCurrent());
    const scene::Theme& theme = *GetParam().theme;
    const Meadow& meadow = testing::bakedMeadow(theme, W, H);
    const std::vector<std::uint8_t> plate = meadow.plate->read(0);
    testing::writePng(plate, W, H, "snowy-hills-" + theme.id);
    // Which pixels show the far hills: the camera's ray meets the ground beyond 250 m.
    const scene::Camera camera = scene::Camera::scene(static_cast<float>(W) / H, theme);
    std::vector<char> hill(static_cast<std::size_t>(W) * H, 0);
    for (int x = 0; x < W; ++x) {
        for (int y = 0; y < H; ++y) {
            const scene::float2 uv{(x + 0.5f) / W, (y + 0.5f) / H};
            const auto hit = scene::Terrain::raycast(camera.position, camera.ray(uv), 3500.0f);
            if (hit && length(*hit - camera.position) > 250.0f) hill[static_cast<std::size_t>(y) * W + x] = 1;
        }
    }
    auto isHill = [&](int x, int y) { return x >= 0 && y >= 0 && x < W && y < H && hill[static_cast<std::size_t>(y) * W + x]; };
    // The relief: how far a hill pixel's brightness lies from its neighbours' three pixels away, against the mean.
    double steps = 0, sum = 0, brightest = 0;
    int pairs = 0, pixels = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (!isHill(x, y)) continue;
            const double l = testing::pixelAt(plate, W, x, y).luma();
            sum += l;
            brightest = std::max(brightest, l);
            ++pixels;
            if (isHill(x + 3, y) && isHill(x, y + 3) && isHill(x, y - 2)) {
                steps += std::fabs(testing::pixelAt(plate, W, x + 3, y).luma() - l) +
                         std::fabs(testing::pixelAt(plate, W, x, y + 3).luma() - l);
                ++pairs;
            }
        }
    }
    ASSERT_GT(pairs, 200) << "the far hills are in view";
    const double mean = sum / pixels, relief = steps / pairs / 2;
    std::printf("%s hills: mean %.1f, brightest %.1f, relief %.2f (%.2f %% of the mean)\n", theme.id.c_str(), mean,
                brightest, relief, 100 * relief / mean);
    EXPECT_GT(relief, GetParam().relief * mean) << "the snowy hills read as one flat sheet";
    EXPECT_LT(brightest, 240.0) << "the snowy hills are paper white";
}

INSTANTIATE_TEST_SUITE_P(Themes, SnowyHills,
                         ::testing::Values(SnowyHillsCase{&scene::Theme::firstSnow(), 0.041},
                                           SnowyHillsCase{&scene::Theme::snowDusk(), 0.055}),
                         [](const auto& info) { return testing::themeName({info.param.theme, info.index}); });

// One sheep of a real frame at a time over a plain plate, drawn as the frame has it and drawn changed (left out, or
// without its ground shadow), so that neither its neighbours nor their shadows enter what is measured.
struct SheepPictures {
    const frame::SheepInstance* sheep = nullptr;
    std::vector<std::uint8_t> as;
    std::vector<std::uint8_t> changed;
};

Meadow plainMeadow(const testing::Rgb& ground) {
    Meadow meadow = testing::handMadeMeadow(W, H, false);
    std::vector<std::uint8_t> plain(static_cast<std::size_t>(W) * H * 4);
    for (std::size_t i = 0; i < plain.size(); i += 4) {
        plain[i] = static_cast<std::uint8_t>(ground.b);
        plain[i + 1] = static_cast<std::uint8_t>(ground.g);
        plain[i + 2] = static_cast<std::uint8_t>(ground.r);
        plain[i + 3] = 0;
    }
    meadow.plate->replace(0, plain);
    return meadow;
}

// The grown, standing sheep of the frame drawn at least `atLeast` pixels a metre, away from the picture's sides.
std::vector<SheepPictures> eachNearSheep(const frame::FrameData& frame, const Meadow& meadow, float atLeast,
                                         bool dropShadow) {
    std::vector<SheepPictures> pictures;
    auto into = testing::drawable(W, H);
    for (std::size_t i = 0; i < frame.sheep.size(); ++i) {
        const frame::SheepInstance& s = frame.sheep[i];
        if (s.place.z < atLeast || s.state.y < 0.99f || s.place.x < 0.1f * W || s.place.x > 0.9f * W) continue;
        frame::FrameData alone = frame;
        for (std::size_t j = 0; j < alone.sheep.size(); ++j) {
            if (j != i) alone.sheep[j].state.y = 0;
        }
        frame::FrameData other = alone;
        if (dropShadow) {
            other.sheep[i].extra.y = 0;
        } else {
            other.sheep[i].state.y = 0;
        }
        SheepPictures p;
        p.sheep = &s;
        p.as = testing::compose(testing::composeCompositor(), alone, meadow, into);
        p.changed = testing::compose(testing::composeCompositor(), other, meadow, into);
        pictures.push_back(std::move(p));
    }
    return pictures;
}

TEST(LowLightLook, DuskSheepCarryTheEveningSunOnTheirSunwardSide) {
    ASSERT_TRUE(testing::composeGpu());
    // Another test of this program may have left its own context current.
    ASSERT_TRUE(testing::composeGpu()->makeCurrent());
    auto scene = testing::steppedScene(scene::Theme::meadowDusk(), W, H);
    const frame::FrameData frame = scene->frame(1.0f);
    const Meadow meadow = plainMeadow({90, 110, 40});
    const std::vector<SheepPictures> pictures = eachNearSheep(frame, meadow, 14.0f, false);
    ASSERT_GE(pictures.size(), 3u);
    double brighter = 0, warmer = 0, golden = 0;
    for (const SheepPictures& p : pictures) {
        // The fleece's pixels, found by what the sheep changed, split at the body's middle: the sun stands to the
        // right. The dark face and legs are left out.
        const frame::SheepInstance& s = *p.sheep;
        const float ppm = s.place.z;
        std::vector<std::pair<int, testing::Rgb>> fleece;
        double middle = 0;
        for (int y = static_cast<int>(s.place.y - 1.2f * ppm); y < static_cast<int>(s.place.y - 0.3f * ppm); ++y) {
            for (int x = static_cast<int>(s.place.x - ppm); x < static_cast<int>(s.place.x + ppm); ++x) {
                if (x < 0 || y < 0 || x >= W || y >= H) continue;
                const testing::Rgb a = testing::pixelAt(p.as, W, x, y);
                const testing::Rgb b = testing::pixelAt(p.changed, W, x, y);
                if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 60 || a.luma() < 70) continue;
                fleece.push_back({x, a});
                middle += x;
            }
        }
        ASSERT_GT(fleece.size(), 30u);
        middle /= static_cast<double>(fleece.size());
        testing::Rgb sides[2];
        int counts[2] = {0, 0};
        for (const auto& [x, c] : fleece) {
            const int k = x > middle ? 0 : 1;
            sides[k].r += c.r;
            sides[k].g += c.g;
            sides[k].b += c.b;
            counts[k] += 1;
        }
        for (int k = 0; k < 2; ++k) {
            sides[k].r /= counts[k];
            sides[k].g /= counts[k];
            sides[k].b /= counts[k];
        }
        const testing::Rgb& lit = sides[0];
        const testing::Rgb& shade = sides[1];
        const double n = static_cast<double>(pictures.size());
        brighter += (lit.luma() - shade.luma()) / n;
        warmer += ((lit.r - lit.b) - (shade.r - shade.b)) / n;
        golden += (lit.g - lit.b) / n;
    }
    testing::writePng(pictures.front().as, W, H, "low-light-dusk-sheep");
    EXPECT_GT(brighter, 20.0) << "the sunward side of the fleece is brighter";
    EXPECT_GT(warmer, 16.0) << "and warmer";
    // The evening sun is orange: where it falls, the fleece turns golden (green well above blue), not the pink of
    // the sky's light on white wool.
    EXPECT_GT(golden, 20.0) << "the sunlit fleece is golden";
}

TEST(LowLightLook, SheepCastAShadowThatShowsOnSnow) {
    ASSERT_TRUE(testing::composeGpu());
    // Another test of this program may have left its own context current.
    ASSERT_TRUE(testing::composeGpu()->makeCurrent());
    auto scene = testing::steppedScene(scene::Theme::firstSnow(), W, H);
    const frame::FrameData frame = scene->frame(1.0f);
    const Meadow meadow = plainMeadow({232, 236, 244});
    const std::vector<SheepPictures> pictures = eachNearSheep(frame, meadow, 14.0f, true);
    ASSERT_GE(pictures.size(), 3u);
    testing::writePng(pictures.front().as, W, H, "low-light-snow-shadow");
    for (const SheepPictures& p : pictures) {
        // The snow just below and beside the hooves.
        const frame::SheepInstance& s = *p.sheep;
        const float ppm = s.place.z;
        const int x0 = static_cast<int>(s.place.x - 0.45f * ppm), x1 = static_cast<int>(s.place.x + 0.45f * ppm);
        const int y0 = static_cast<int>(s.place.y), y1 = static_cast<int>(s.place.y + 0.14f * ppm) + 1;
        const double dark = testing::meanOf(p.changed, W, H, x0, y0, x1, y1).luma() -
                            testing::meanOf(p.as, W, H, x0, y0, x1, y1).luma();
        EXPECT_GT(dark, 28.0) << "the shadow of the sheep at " << s.place.x << ", " << s.place.y;
    }
}

} // namespace
} // namespace fernlow::render
