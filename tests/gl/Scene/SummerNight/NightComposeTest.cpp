/*
 * Composes glows, sky figures and two whole night scenes over a dark meadow, and checks brightness
 * at chosen pixels or the share of pixels changed in a region. Most checks draw a frame with and
 * without the lights in question, so a difference can come from nothing else. The small tests
 * start from an otherwise empty frame; the last two take frames from real simulations. The meadow
 * and the target texture are made once, on the first draw, and shared by the tests.
 */
#include "gl/Render/Compose/ComposeSupport.h"

#include "Scene/SummerNight/NightSimulation.h"
#include "Scene/Pasture/Simulation.h"

namespace fernlow::render {
namespace {

constexpr int W = 320;
constexpr int H = 200;

// The viewport holds the size and its reciprocals, and the light colour comes from the night
// theme. The lists of sprites and glows are left for each test to fill.
frame::FrameData darkFrame() {
    frame::FrameData frame;
    frame.uniforms.viewport = {W, H, 1.0f / W, 1.0f / H};
    const scene::Theme& night = scene::Theme::night();
    frame.uniforms.lightWarm = {night.spriteWarm.x, night.spriteWarm.y, night.spriteWarm.z, 1};
    return frame;
}

// This is the plain round glow that the shape test copies and then alters one feature at a time.
frame::GlowInstance glowAt(float x, float y) {
    return {{x, y, 2, 8}, {1, 0.9f, 0.6f, 1.2f}, {0, 0, 1, 0.2f}, {0.99999f, 0, 0, 0}};
}

class NightCompose : public ::testing::Test {
protected:
    // Other suites make contexts of their own current; the shared one is made current again here.
    void SetUp() override {
        ASSERT_TRUE(testing::composeGpu());
        // The GPU is checked for null just before this, since it is dereferenced here.
        ASSERT_TRUE(testing::composeGpu()->makeCurrent());
    }

    // The hand-made meadow under a night sky, so that added light does not saturate.
    static Meadow nightMeadow() {
        Meadow meadow = testing::handMadeMeadow(W, H, false);
        std::vector<std::uint8_t> plate(static_cast<std::size_t>(W) * H * 4);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                std::uint8_t* p = &plate[(static_cast<std::size_t>(y) * W + x) * 4];
                // Rows 0 to 99 are sky and 100 to 199 are ground. No channel is above 40, which
                // leaves at least 215 of the 255 levels for added light.
                const bool sky = y < H / 2;
                p[0] = sky ? 40 : 20;
                p[1] = sky ? 20 : 40;
                p[2] = sky ? 12 : 15;
                p[3] = 0;
            }
        }
        meadow.plate->replace(0, plate);
        return meadow;
    }

    std::vector<std::uint8_t> draw(const frame::FrameData& frame) {
        // Both statics are built on the first call, which needs the context that SetUp has made
        // current.
        static const Meadow meadow = nightMeadow();
        static const std::shared_ptr<Texture> into = testing::drawable(W, H);
        return testing::compose(testing::composeCompositor(), frame, meadow, into);
    }
};

// A glow is a bright core in a soft halo; its light stays round its centre.
TEST_F(NightCompose, AGlowLightsItsSpotAndNothingFarFromIt) {
    const std::vector<std::uint8_t> bare = draw(darkFrame());
    frame::FrameData frame = darkFrame();
    frame.glows.push_back(glowAt(80, 40));
    const std::vector<std::uint8_t> lit = draw(frame);
    // The centre must gain over 60 and a point 5 pixels out over 5, while from x 100 on, 20 pixels
    // away, fewer than one pixel in a thousand may change.
    EXPECT_GT(testing::pixelAt(lit, W, 80, 40).luma(), testing::pixelAt(bare, W, 80, 40).luma() + 60);
    EXPECT_GT(testing::pixelAt(lit, W, 85, 40).luma(), testing::pixelAt(bare, W, 85, 40).luma() + 5) << "its halo";
    EXPECT_LT(testing::changedShare(bare, lit, W, H, 100, 0, W, H, 2), 0.001);
}

// A streak reaches back along the tail; rays cross the halo along the axes; blur spreads a core into a disc.
TEST_F(NightCompose, TailsRaysAndBlurShapeTheGlow) {
    frame::FrameData plain = darkFrame();
    plain.glows.push_back(glowAt(100, 60));
    const std::vector<std::uint8_t> round = draw(plain);

    frame::FrameData streaked = plain;
    streaked.glows[0].tail = {-40, 0, 0.3f, 0.6f};
    const std::vector<std::uint8_t> streak = draw(streaked);
    // The tail reaches 40 pixels to the left of the glow at x 100. Pixel 75 lies 25 back along it,
    // and 125 is its mirror image ahead, where the light must stay the same.
    EXPECT_GT(testing::pixelAt(streak, W, 75, 60).luma(), testing::pixelAt(round, W, 75, 60).luma() + 8);
    EXPECT_LT(std::abs(testing::pixelAt(streak, W, 125, 60).luma() - testing::pixelAt(round, W, 125, 60).luma()), 2)
        << "nothing ahead of it";

    frame::FrameData rayed = plain;
    rayed.glows[0].shape.y = 1;
    const std::vector<std::uint8_t> rays = draw(rayed);
    // Pixel 112 lies on the horizontal axis through the centre, where a ray runs; (108, 68) lies
    // on the diagonal, between two rays.
    EXPECT_GT(testing::pixelAt(rays, W, 112, 60).luma(), testing::pixelAt(round, W, 112, 60).luma() + 4);
    EXPECT_LT(std::abs(testing::pixelAt(rays, W, 108, 68).luma() - testing::pixelAt(round, W, 108, 68).luma()), 6)
        << "between the rays the halo is unchanged";

    frame::FrameData blurred = plain;
    blurred.glows[0].pos.z = 6;
    blurred.glows[0].shape.z = 1;
    const std::vector<std::uint8_t> disc = draw(blurred);
    // Blur spreads the core's light, so the centre dims while a point 4 pixels out, past the sharp
    // core, gets brighter.
    EXPECT_LT(testing::pixelAt(disc, W, 100, 60).luma(), testing::pixelAt(round, W, 100, 60).luma());
    EXPECT_GT(testing::pixelAt(disc, W, 104, 60).luma(), testing::pixelAt(round, W, 104, 60).luma());
}

// The sleigh and the two reindeer of the procession are golden figures in the sky, turned to their heading.
TEST_F(NightCompose, TheProcessionsFiguresShowInTheSky) {
    const std::vector<std::uint8_t> bare = draw(darkFrame());
    for (float kind : {15.0f, 16.0f}) {
        frame::FrameData frame = darkFrame();
        frame.sprites.push_back({{160, 50, 24, 24}, {1.0f, 0.69f, 0.33f, 1}, {kind, 1.0f, -0.2f, 0}, {}});
        // The count covers the one sprite just added, which makes it a sky sprite.
        frame.skySprites = 1;
        const std::vector<std::uint8_t> drawn = draw(frame);
        // The box reaches 24 pixels each way from the sprite's centre at (160, 50). The lower
        // bound on the share catches a missing figure and the upper one a filled square.
        const double share = testing::changedShare(bare, drawn, W, H, 136, 26, 184, 74, 10);
        EXPECT_GT(share, 0.08) << kind;
        EXPECT_LT(share, 0.8) << kind << ": a figure, not a box";
        EXPECT_LT(testing::changedShare(bare, drawn, W, H, 0, 100, W, H, 2), 0.001) << kind;
        const testing::Rgb mean = testing::meanOf(drawn, W, H, 136, 26, 184, 74);
        const testing::Rgb under = testing::meanOf(bare, W, H, 136, 26, 184, 74);
        // Red must rise by more than blue over the bare sky. Comparing gains keeps the sky's own
        // colour out of it.
        EXPECT_GT(mean.r - under.r, mean.b - under.b) << "golden";
        testing::writePng(drawn, W, H, kind == 15 ? "sleigh" : "reindeer");
    }
}

// A real summer night: its stars brighten the sky where they are.
TEST_F(NightCompose, TheSummerNightsStarsAndFirefliesShine) {
    scene::NightSimulation night({W, H}, scene::Theme::night(), 5);
    for (int i = 0; i < 30; ++i) night.step(1.0f / 30);
    const frame::FrameData frame = night.frame(1);
    frame::FrameData empty = frame;
    empty.glows.clear();
    const std::vector<std::uint8_t> bare = draw(empty);
    const std::vector<std::uint8_t> lit = draw(frame);
    int brighter = 0;
    for (const auto& star : night.stars) {
        const int x = static_cast<int>(star.pos.x), y = static_cast<int>(star.pos.y);
        if (testing::pixelAt(lit, W, x, y).luma() > testing::pixelAt(bare, W, x, y).luma() + 10) ++brighter;
    }
    // A quarter of the stars may miss the mark. The product is taken before the division, so 50
    // stars require 37.
    EXPECT_GE(brighter, static_cast<int>(night.stars.size()) * 3 / 4);
    testing::writePng(lit, W, H, "night");
}

// Under Christmas Eve the sky lights and the procession are drawn over the bedroom's meadow.
TEST_F(NightCompose, TheChristmasEveSkyCarriesItsLightsAndProcession) {
    scene::Simulation eve({W, H}, scene::Theme::noel(), 5);
    ASSERT_TRUE(eve.eve);
    // Setting the clock moves the scene ten past the flight's start without stepping through the
    // wait. The three sky sprites asserted next show that the procession is in the frame.
    eve.time = eve.flightEpoch + 4 + 6;
    const frame::FrameData frame = eve.frame(1);
    ASSERT_EQ(frame.skySprites, 3);
    frame::FrameData dark = frame;
    dark.glows.clear();
    // The two counts are cleared with the list, so that neither refers to glows that are gone.
    dark.skyGlows = 0;
    dark.fieldGlows = 0;
    const std::vector<std::uint8_t> lit = draw(frame);
    const std::vector<std::uint8_t> unlit = draw(dark);
    // Only rows 0 to 65 are compared, the top third, so lights over the field cannot satisfy this.
    EXPECT_GT(testing::changedShare(unlit, lit, W, H, 0, 0, W, H / 3, 2), 0.01);
    testing::writePng(lit, W, H, "christmas-eve");
}

} // namespace
} // namespace fernlow::render
