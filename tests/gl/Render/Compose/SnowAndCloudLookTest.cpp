#include "gl/Render/Compose/ComposeSupport.h"

#include "SceneBase/Camera.h"
#include "SceneBase/Terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fernlow::render {
namespace {

// The snow's ground, the lodge of Christmas Eve and the clouds' light, judged on small pictures where the faults
// they had show as numbers: stubs spread evenly through the snow, blades through the lodge's floor, clouds shaded
// puff by puff.

constexpr int W = 320;
constexpr int H = 180;

// Where the snow lies between the clumps of stalks it is smooth, not a grey field of stubs.
TEST(SnowLook, StalksStandInClumpsAndTheSnowBetweenThemLiesSmooth) {
    ASSERT_TRUE(testing::flatGpu());
    ASSERT_TRUE(testing::flatGpu()->makeCurrent());
    // Large enough that a stalk is a few pixels wide.
    const int w = 2 * W, h = 2 * H;
    const Meadow& meadow = testing::bakedMeadow(scene::Theme::firstSnow(), w, h, 1, CompositionPath::flat);
    const std::vector<std::uint8_t> plate = meadow.plate->read(0);
    testing::writePng(plate, w, h, "snow-ground-plate");
    // Over the snow of the near ground, how much each pixel differs from the next: an even field of stubs
    // speckles the snow everywhere, while clumps leave it smooth between them.
    double speckle = 0;
    int snowy = 0;
    for (int y = h * 3 / 5; y < h; ++y) {
        for (int x = 0; x + 1 < w; ++x) {
            const testing::Rgb p = testing::pixelAt(plate, w, x, y);
            if (p.luma() < 150 || std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 45) continue;
            speckle += std::abs(p.luma() - testing::pixelAt(plate, w, x + 1, y).luma());
            ++snowy;
        }
    }
    ASSERT_GT(snowy, w * h / 20) << "snow lies on the near ground";
    EXPECT_LT(speckle / snowy, 14.9) << "the snow between the clumps is smooth";
}

// The Christmas-Eve lodge on the multisampled path, where live blades stand in the meadow: drawn over a plate set
// with live blades and over the same plates without them, its walls and floor are the same.
TEST(SnowLook, NoBladeGrowsThroughTheLodge) {
    ASSERT_TRUE(testing::composeGpu());
    // Another test of this program may have left its own context current.
    ASSERT_TRUE(testing::composeGpu()->makeCurrent());
    const scene::Theme& noel = scene::Theme::noel();
    const Meadow& meadow = testing::bakedMeadow(noel, W, H, 1, CompositionPath::deep);
    ASSERT_TRUE(meadow.blades) << "the near meadow is left to live blades";
    Meadow bare = meadow;
    bare.blades = nullptr;
    auto scene = testing::steppedScene(noel, W, H);
    const frame::FrameData frame = scene->frame(1.0f);
    const auto shell = std::find_if(frame.sprites.begin(), frame.sprites.end(),
                                    [](const frame::SpriteInstance& s) { return s.shape.x == 17; });
    ASSERT_NE(shell, frame.sprites.end()) << "the lodge stands in the noel pasture";
    auto into = testing::drawable(W, H);
    const std::vector<std::uint8_t> with = testing::compose(testing::composeCompositor(), frame, meadow, into);
    const std::vector<std::uint8_t> without = testing::compose(testing::composeCompositor(), frame, bare, into);
    testing::writePng(with, W, H, "lodge-with-blades");
    // The lower part of the room: the back wall behind the beds and the floor, inside the side walls. Room
    // coordinates run from the right wall (0) to the left (1) and from the roof's top (0) down to the floor.
    const float e = shell->extra.y;
    auto pixel = [&](float rx, float ry) {
        return scene::float2{shell->pos.x + (0.5f - rx) * e, shell->pos.y + (ry - 0.5f) * 0.625f * e};
    };
    const scene::float2 a = pixel(0.88f, 0.62f), b = pixel(0.12f, 0.86f);
    const double changed = testing::changedShare(with, without, W, H, static_cast<int>(a.x), static_cast<int>(a.y),
                                                 static_cast<int>(b.x), static_cast<int>(b.y), 24);
    EXPECT_LT(changed, 0.01) << "blades show through the lodge";
}

// The lodge stands on its slope: along its width, the lowest pixels it changes (its sill, the drifts at its foot and
// its shadow on the snow) lie a few pixels under the line where the land at the room's distance meets it, never
// with meadow showing between them, and never sunk far into the ground.
TEST(SnowLook, TheLodgesSillFollowsTheGroundUnderIt) {
    ASSERT_TRUE(testing::composeGpu());
    ASSERT_TRUE(testing::composeGpu()->makeCurrent());
    const int w = 2 * W, h = 2 * H;
    const scene::Theme& noel = scene::Theme::noel();
    Meadow meadow = testing::bakedMeadow(noel, w, h, 1, CompositionPath::deep);
    // Without live blades, so that the grass before the sill does not hide where it ends.
    meadow.blades = nullptr;
    auto scene = testing::steppedScene(noel, w, h);
    const frame::FrameData frame = scene->frame(1.0f);
    const auto shell = std::find_if(frame.sprites.begin(), frame.sprites.end(),
                                    [](const frame::SpriteInstance& s) { return s.shape.x == 17; });
    ASSERT_NE(shell, frame.sprites.end()) << "the lodge stands in the noel pasture";
    frame::FrameData bare = frame;
    for (frame::SpriteInstance& s : bare.sprites) {
        if (s.shape.x != 17 && s.shape.x != 20) continue;
        // A clear spot of no size keeps the stack's sprite ranges as they are.
        s = frame::SpriteInstance{{s.pos.x, s.pos.y, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    }
    auto into = testing::drawable(w, h);
    const std::vector<std::uint8_t> with = testing::compose(testing::composeCompositor(), frame, meadow, into);
    const std::vector<std::uint8_t> without = testing::compose(testing::composeCompositor(), bare, meadow, into);
    testing::writePng(with, w, h, "lodge-on-its-slope");

    // The land's line at the floor's distance, from the camera and the terrain the scene uses.
    const scene::Camera camera = scene::Camera::scene(static_cast<float>(w) / h, noel);
    const float e = shell->extra.y;
    const float floorU = (shell->pos.x + (0.5f - 0.45f) * e) / w;
    const float floorV = (shell->pos.y + (0.93f - 0.5f) * 0.625f * e) / h;
    const auto floorPoint = camera.groundPoint({floorU, floorV});
    ASSERT_TRUE(floorPoint);
    const auto floorSeen = camera.project(*floorPoint);
    ASSERT_TRUE(floorSeen);
    auto groundRow = [&](int x) {
        const scene::float3 ray = camera.ray({(x + 0.5f) / w, 0.5f});
        const scene::float3 at = camera.position + ray * (floorSeen->depth / dot(ray, camera.forward));
        return camera.project(scene::Terrain::point(at.x, at.z))->uv.y * h;
    };
    auto differs = [&](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) * 4;
        int most = 0;
        for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(with[at + c]) - int(without[at + c])));
        return most > 24;
    };
    const int bottom = std::min(static_cast<int>(shell->pos.y + shell->pos.w), h - 1);
    float lowestGap = 1e9f, highestGap = -1e9f;
    for (float rx = 0.1f; rx <= 0.9f; rx += 0.05f) {
        const int x = static_cast<int>(shell->pos.x + (0.5f - rx) * e);
        int y = bottom;
        while (y > 0 && !differs(x, y)) --y;
        const float gap = static_cast<float>(y) - groundRow(x);
        lowestGap = std::min(lowestGap, gap);
        highestGap = std::max(highestGap, gap);
    }
    EXPECT_GE(lowestGap, -1.5f) << "meadow shows between the sill and the ground";
    EXPECT_LE(highestGap, 11.0f) << "the sill sinks into the ground";
}

// The clouds of the golden meadow over a plain sky: each is lit as one heap, its crown brighter than its belly, and
// along its middle the light changes from one side to the other without a stripe at every puff.
TEST(CloudLook, CloudsAreLitAsWholeHeapsWithoutStripes) {
    ASSERT_TRUE(testing::composeGpu());
    // Another test of this program may have left its own context current.
    ASSERT_TRUE(testing::composeGpu()->makeCurrent());
    const Meadow meadow = testing::handMadeMeadow(W, H, false);
    auto scene = testing::steppedScene(scene::Theme::golden(), W, H);
    const frame::FrameData frame = scene->frame(1.0f);
    auto into = testing::drawable(W, H);
    const std::vector<std::uint8_t> pixels = testing::compose(testing::composeCompositor(), frame, meadow, into);
    testing::writePng(pixels, W, H, "cloud-light");
    const testing::Rgb sky{140, 190, 230};
    auto isCloud = [&](int x, int y) {
        const testing::Rgb p = testing::pixelAt(pixels, W, x, y);
        return std::abs(p.r - sky.r) + std::abs(p.g - sky.g) + std::abs(p.b - sky.b) > 60;
    };
    int judged = 0;
    double strayAll = 0;
    for (const frame::CloudInstance& cloud : frame.clouds) {
        const int x0 = std::max(static_cast<int>(cloud.rect.x), 0), x1 = std::min(static_cast<int>(cloud.rect.z), W);
        const int y0 = std::max(static_cast<int>(cloud.rect.y), 0), y1 = std::min(static_cast<int>(cloud.rect.w), H / 2);
        if (x1 - x0 < 40 || y1 - y0 < 16) continue;
        // The cloud's rows from its first to its last covered one.
        std::vector<std::vector<int>> rows;
        for (int y = y0; y < y1; ++y) {
            std::vector<int> xs;
            for (int x = x0; x < x1; ++x) {
                if (isCloud(x, y)) xs.push_back(x);
            }
            if (xs.size() > 4) rows.push_back(std::move(xs));
        }
        if (rows.size() < 12) continue;
        auto bandLuma = [&](std::size_t from, std::size_t to, int& columns) {
            double sum = 0;
            columns = 0;
            for (std::size_t r = from; r < to; ++r) {
                for (int x : rows[r]) {
                    sum += testing::pixelAt(pixels, W, x, y0 + static_cast<int>(r)).luma();
                    ++columns;
                }
            }
            return columns > 0 ? sum / columns : 0.0;
        };
        int n = 0;
        const std::size_t third = rows.size() / 3;
        const double crown = bandLuma(0, third, n);
        const double belly = bandLuma(rows.size() - third, rows.size(), n);
        EXPECT_GT(crown - belly, 14.0) << "the crown of the cloud at " << cloud.rect.x << " is sunlit";
        // Along the cloud's middle row: how far each column's brightness strays from its neighbourhood.
        const std::size_t mid = rows.size() / 2;
        std::vector<double> profile;
        for (int x : rows[mid]) profile.push_back(testing::pixelAt(pixels, W, x, y0 + static_cast<int>(mid)).luma());
        double stray = 0;
        int counted = 0;
        for (std::size_t i = 4; i + 4 < profile.size(); ++i) {
            double around = 0;
            for (std::size_t k = i - 4; k <= i + 4; ++k) around += profile[k];
            stray += std::abs(profile[i] - around / 9);
            ++counted;
        }
        ASSERT_GT(counted, 0);
        strayAll += stray / counted;
        ++judged;
    }
    ASSERT_GT(judged, 0);
    EXPECT_LT(strayAll / judged, 6.2) << "the clouds are striped puff by puff";
}

} // namespace
} // namespace fernlow::render
