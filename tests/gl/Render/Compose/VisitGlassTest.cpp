#include "gl/Render/Compose/ComposeSupport.h"

#include "Platform/ManualClock.h"
#include "Scene/Pasture/Simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fernlow::render {
namespace {

using frame::FrameData;

constexpr int W = 320;
constexpr int H = 180;
// Where the scene puts the glass on a 320 by 180 drawable: its unit and origin, pixels.
constexpr float unit = 0.625f * H;
constexpr float originX = 0.5f * W;
constexpr float originY = 0.56f * H;

FrameData plainFrame() {
    FrameData frame;
    frame.uniforms.viewport = {W, H, 1.0f / W, 1.0f / H};
    return frame;
}

frame::VisitUniforms glassOnly(float fog) {
    frame::VisitUniforms v{};
    v.glass = {0, fog, unit, 0};
    v.style = {originX, originY, 0, 0};
    v.pen = {originX, originY, 0.03f, 1};
    v.light = {1, 1, 1, 0};
    v.coat = {1, 1, 1, 0.35f};
    return v;
}

class VisitGlass : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing::composeGpu());
        compositor = std::make_unique<Compositor>(testing::composeGpu(), PixelFormat::bgra8UnormSrgb);
        meadow = testing::handMadeMeadow(W, H, false);
        into = testing::drawable(W, H);
    }
    std::vector<std::uint8_t> draw(const FrameData& frame) { return testing::compose(*compositor, frame, meadow, into); }

    std::unique_ptr<Compositor> compositor;
    Meadow meadow;
    std::shared_ptr<Texture> into;
};

int px(float glass, float origin) { return static_cast<int>(std::lround(origin + glass * unit)); }

TEST_F(VisitGlass, BreathFogsTheGlassAndTheNoseWipesItClear) {
    const std::vector<std::uint8_t> clear = draw(plainFrame());

    FrameData frame = plainFrame();
    frame.visit = glassOnly(1);
    // A level stroke across the upper part of the note, in glass units.
    frame.ink = {{-0.3f, -0.25f, 0.3f, -0.25f}};
    const std::vector<std::uint8_t> fogged = draw(frame);
    ASSERT_TRUE(compositor->lastFrame().inkDrawn);

    const int x = px(0, originX);
    const int onInk = px(-0.25f, originY);
    const int offInk = px(-0.19f, originY);
    const testing::Rgb before = testing::pixelAt(clear, W, x, offInk);
    const testing::Rgb misty = testing::pixelAt(fogged, W, x, offInk);
    const testing::Rgb wiped = testing::pixelAt(fogged, W, x, onInk);
    EXPECT_GT(misty.r, before.r + 20) << "fog whitens the sky behind the glass";
    EXPECT_LT(std::fabs(wiped.r - testing::pixelAt(clear, W, x, onInk).r), 20) << "the written line is clear glass";
    // Away from the note the glass stays clear.
    const testing::Rgb corner = testing::pixelAt(fogged, W, 4, 4);
    EXPECT_LT(std::fabs(corner.r - testing::pixelAt(clear, W, 4, 4).r), 4);
    EXPECT_LT(std::fabs(corner.g - testing::pixelAt(clear, W, 4, 4).g), 4);

    // Without fog the ink leaves no mark.
    frame.visit = glassOnly(0);
    const std::vector<std::uint8_t> dry = draw(frame);
    EXPECT_LT(std::fabs(testing::pixelAt(dry, W, x, offInk).r - before.r), 4);
}

TEST_F(VisitGlass, TheSheepsFacePressesAgainstTheGlass) {
    const std::vector<std::uint8_t> clear = draw(plainFrame());
    FrameData frame = plainFrame();
    frame.visit = glassOnly(0);
    frame.visit->head = {160, 110, 30, 0};
    frame.visit->body = {160, 162, 46, 34};
    frame.visit->pose = {1, 1, 1, 0};
    const std::vector<std::uint8_t> shown = draw(frame);

    // The darkest pixel around the eye's middle: its pupil (the drawable stores sRGB, so black reads about 60).
    double eye = 255;
    for (int y = 108; y <= 115; ++y) {
        for (int x = 148; x <= 155; ++x) eye = std::min(eye, testing::pixelAt(shown, W, x, y).luma());
    }
    const testing::Rgb nose = testing::pixelAt(shown, W, 160, static_cast<int>(110 + 0.72f * 30));
    const testing::Rgb wool = testing::pixelAt(shown, W, 160, static_cast<int>(110 - 0.8f * 30));
    EXPECT_LT(eye, 75);
    EXPECT_GT(nose.r, nose.g + 15) << "a pink nose";
    EXPECT_GT(wool.luma(), 180) << "white wool on its head";
    EXPECT_LT(std::fabs(testing::pixelAt(shown, W, 10, 10).r - testing::pixelAt(clear, W, 10, 10).r), 4);

    // Gone from the glass, the glass shows the meadow again.
    frame.visit->pose.x = 0;
    const std::vector<std::uint8_t> gone = draw(frame);
    const testing::Rgb empty = testing::pixelAt(gone, W, 160, static_cast<int>(110 - 0.8f * 30));
    EXPECT_LT(std::fabs(empty.r - testing::pixelAt(clear, W, 160, static_cast<int>(110 - 0.8f * 30)).r), 4);
}

// The visitor's wool is a meadow sheep's, not a flat cut-out: over its body the wool falls into lumps, each lit on
// its sunward side and shaded in its creases, so the brightness of the wool changes from pixel to pixel well beyond
// what curls on one smooth dome give, and its shaded side is darker than its lit side.
TEST_F(VisitGlass, TheVisitorsWoolFallsIntoLitLumps) {
    FrameData frame = plainFrame();
    frame.visit = glassOnly(0);
    frame.visit->head = {160, 100, 26, 0};
    frame.visit->body = {160, 140, 62, 36};
    frame.visit->pose = {1, 0, 1, 0};
    frame.visit->coat = {0.92f, 0.9f, 0.86f, 0.35f};
    const std::vector<std::uint8_t> shown = draw(frame);
    testing::writePng(shown, W, H, "visit-wool");
    // The wool beside the head, on both flanks, where no face or ear lies.
    std::vector<double> relief;
    double lit = 0, shaded = 0;
    int litCount = 0, shadedCount = 0;
    for (int y = 118; y < 170; ++y) {
        for (int x = 102; x < 218; ++x) {
            if (std::abs(x - 160) < 40 && y < 140) continue;
            const double here = testing::pixelAt(shown, W, x, y).luma();
            double around = 0;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) around += testing::pixelAt(shown, W, x + dx, y + dy).luma();
            }
            relief.push_back(std::abs(here - around / 25));
            if (x < 140) lit += here, ++litCount;
            if (x > 180) shaded += here, ++shadedCount;
        }
    }
    ASSERT_FALSE(relief.empty());
    std::sort(relief.begin(), relief.end());
    const double upper = relief[relief.size() * 9 / 10];
    std::printf("wool relief p90 %.2f lit %.1f shaded %.1f\n", upper, lit / litCount, shaded / shadedCount);
    EXPECT_GT(upper, 9.5) << "the wool is shaded lump by lump";
    EXPECT_GT(std::fabs(lit / litCount - shaded / shadedCount), 6.0) << "one flank takes the sun";
}

// The visit of a real meadow at a few moments of its timeline, written to test-output/compose for a person to look
// at: walking up, at the glass, writing, and the word left on the glass as the sheep goes.
TEST_F(VisitGlass, AVisitToLookAt) {
    platform::ManualClock clock{0, 100};
    const scene::Theme& theme = scene::Theme::golden();
    scene::Simulation scene({W, H}, theme, 11);
    scene.visits.setClock(&clock);
    for (int i = 0; i < 60; ++i) scene.step(1.0f / 30.0f);
    scene.requestVisit(circle::VisitReason::water);
    scene.step(1.0f / 30.0f);
    ASSERT_TRUE(scene.visits.visit());
    const Meadow& baked = testing::bakedMeadow(theme, W, H);
    const float duration = scene.visits.visit()->writing->duration;
    const double start = scene.visits.visit()->start;
    std::vector<std::uint8_t> before;
    for (const double at : {1.2, 1.9, 3.5, scene::NoseVisit::penDown + 0.6 * duration, 8.3 + duration, 8.6 + duration}) {
        while (scene.time < start + at) scene.step(1.0f / 30.0f);
        ASSERT_TRUE(scene.visits.visit()) << at;
        const FrameData frame = scene.frame(1);
        const std::vector<std::uint8_t> pixels = testing::compose(*compositor, frame, baked, into);
        char name[64];
        std::snprintf(name, sizeof name, "visit-%04.1f", at);
        testing::writePng(pixels, W, H, name);
        if (at == 3.5) before = pixels;
    }
    // At the glass the frame's middle has changed from the plain meadow's.
    FrameData still = scene.frame(1);
    still.visit.reset();
    const std::vector<std::uint8_t> plain = testing::compose(*compositor, still, baked, into);
    EXPECT_GT(testing::changedShare(before, plain, W, H, W / 4, H / 4, 3 * W / 4, H), 0.1);
}

TEST_F(VisitGlass, AReminderVisitOfARealSceneWritesOnTheGlass) {
    platform::ManualClock clock{0, 100};
    scene::Simulation scene({W, H}, scene::Theme::golden(), 7);
    scene.visits.setClock(&clock);
    scene.requestVisit(circle::VisitReason::water);
    scene.advanceVisit();
    ASSERT_TRUE(scene.visits.visit());
    scene.time += scene::NoseVisit::penDown + scene.visits.visit()->writing->duration + 0.5;
    const FrameData frame = scene.frame(1);
    ASSERT_TRUE(frame.visit);
    ASSERT_FALSE(frame.ink.empty());
    draw(frame);
    EXPECT_TRUE(compositor->lastFrame().inkDrawn);
    EXPECT_TRUE(compositor->lastFrame().visitDrawn);
    EXPECT_TRUE(compositor->lastFrame().inkDropsBound);
}

} // namespace
} // namespace fernlow::render
