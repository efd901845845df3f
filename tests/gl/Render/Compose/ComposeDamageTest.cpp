#include "gl/Render/Compose/ComposeSupport.h"

#include "Render/Compose/FieldBreeze.h"
#include "Render/Compose/FrameDamage.h"
#include "SceneBase/SplitMix64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace fernlow::render {
namespace {

using frame::FrameData;
using Rect = FrameDamage::Rect;

constexpr int W = 320;
constexpr int H = 180;

// Cloud shadows tinted as a theme tints them, so that a shadow that moved shows in the pixels.
FrameData litFrame() {
    FrameData frame = testing::litFrame(W, H);
    frame.uniforms.shadowTint = {0.5f, 0.55f, 0.8f, 0.6f};
    return frame;
}

using testing::sheepAt;

void addCloud(FrameData& frame, float x0, float y0, float x1, float y1) {
    const int first = static_cast<int>(frame.puffs.size());
    frame.puffs.push_back({{(x0 + x1) / 2, (y0 + y1) / 2, (y1 - y0) / 2.5f, 0}});
    frame.clouds.push_back(testing::cloudOver(x0, y0, x1, y1, first));
}

// The largest difference of any channel between two pictures, and how many pixels differ at all.
struct Difference {
    int largest = 0;
    int pixels = 0;
};
Difference difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int x0 = 0, int y0 = 0,
                      int x1 = W, int y1 = H) {
    Difference d;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x)) * 4;
            int most = 0;
            for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(a[at + c]) - int(b[at + c])));
            d.largest = std::max(d.largest, most);
            d.pixels += most > 0 ? 1 : 0;
        }
    }
    return d;
}

bool inside(const std::vector<Rect>& parts, int x, int y) {
    return std::any_of(parts.begin(), parts.end(), [&](const Rect& r) {
        return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
    });
}

// Pixels outside the parts that differ between the two pictures.
int changedOutside(const std::vector<Rect>& parts, const std::vector<std::uint8_t>& a,
                   const std::vector<std::uint8_t>& b) {
    int changed = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (inside(parts, x, y)) continue;
            const std::size_t at = (static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x)) * 4;
            if (a[at] != b[at] || a[at + 1] != b[at + 1] || a[at + 2] != b[at + 2]) ++changed;
        }
    }
    return changed;
}

// Two compositors on the flat path (as on a software rasteriser) fed the same frames: one composes into a retained
// target only what changed, the other composes every frame whole, which is what the first must show.
class ComposeDamage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing::composeGpu());
        Compositor::sparesBlades = true;
        damaged = std::make_unique<Compositor>(testing::composeGpu(), PixelFormat::bgra8UnormSrgb);
        whole = std::make_unique<Compositor>(testing::composeGpu(), PixelFormat::bgra8UnormSrgb);
        meadow = testing::handMadeMeadow(W, H, false);
        // Grass in stripes, so that the breeze's sideways shift of the plate shows.
        std::vector<std::uint8_t> plate(static_cast<std::size_t>(W) * H * 4);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                std::uint8_t* p = &plate[(static_cast<std::size_t>(y) * W + x) * 4];
                const bool sky = y < H / 2;
                const bool blade = (x / 2 + y / 3) % 3 == 0;
                p[0] = sky ? 230 : 40;
                p[1] = sky ? 190 : (blade ? 210 : 120);
                p[2] = sky ? 140 : (blade ? 90 : 50);
                p[3] = 0;
            }
        }
        meadow.plate->replace(0, plate);
        kept = testing::drawable(W, H);
        reference = testing::drawable(W, H);
        damaged->setRetainedTarget(kept.get());
        // The reference keeps its own target too (its cloud shadows step with the breeze as the host's do), and
        // composes every frame whole.
        whole->setRetainedTarget(reference.get());
    }
    void TearDown() override {
        Compositor::sparesBlades = false;
        Compositor::drawsDamage = true;
    }

    std::vector<std::uint8_t> drawKept(const FrameData& frame) {
        return testing::compose(*damaged, frame, meadow, kept);
    }
    std::vector<std::uint8_t> drawWhole(const FrameData& frame) {
        whole->redrawWhole();
        return testing::compose(*whole, frame, meadow, reference);
    }

    std::unique_ptr<Compositor> damaged;
    std::unique_ptr<Compositor> whole;
    Meadow meadow;
    std::shared_ptr<Texture> kept;
    std::shared_ptr<Texture> reference;
};

// Whatever moves between two frames, the frame composed in parts over the last one is the frame composed whole:
// a thing is repainted where it went and where it was (a sheep that walked off leaves no ghost behind), and
// nothing outside the parts is touched.
TEST_F(ComposeDamage, WhatMovedIsRepaintedWhereItWentAndWhereItWas) {
    struct Case {
        const char* name;
        std::function<void(FrameData&, bool after)> set;
        // Where the first frame differs from the second: a ghost would stay there.
        int x0, y0, x1, y1;
    };
    const Case cases[] = {
        {"a sheep walks across",
         [](FrameData& f, bool after) { f.sheep.push_back(sheepAt(after ? 240.0f : 80.0f, 150, 40)); }, 50, 100, 110,
         160},
        {"a cloud drifts off",
         [](FrameData& f, bool after) { addCloud(f, after ? 200.0f : 20.0f, 10, after ? 300.0f : 120.0f, 60); }, 20,
         10, 120, 60},
        {"a glow goes out",
         [](FrameData& f, bool after) {
             if (!after) f.glows.push_back({{60, 40, 10, 20}, {1, 0.8f, 0.5f, 0.8f}, {}, {}});
         },
         30, 10, 90, 70},
        {"a dew drop dries",
         [](FrameData& f, bool after) {
             if (!after) f.sprites.push_back({{150, 130, 9, 0}, {0.6f, 0.8f, 1, 1}, {10, 0, 0, 0}, {}});
             f.groundSprites = static_cast<int>(f.sprites.size());
         },
         138, 118, 162, 142},
        {"a cloud's shadow moves over the field",
         [](FrameData& f, bool after) {
             // At the breeze's next step, without a breeze.
             f.uniforms.wind.z = 0;
             f.uniforms.time = {after ? 0.5f : 0.0f, 0, 0, 0};
             f.uniforms.counts.x = 1;
             f.uniforms.cloudShadow[0] = {after ? 8.0f : -6.0f, after ? -40.0f : -14.0f, 0.25f, 0.9f};
         },
         0, 90, W, H},
        {"the breeze steps",
         [](FrameData& f, bool after) {
             // A sky over the top half, which no breeze moves.
             f.uniforms.counts.y = 0.5f;
             f.uniforms.time = {after ? 0.5f : 0.0f, 0, 0, 0};
         },
         0, 90, W, H},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameData before = litFrame();
        c.set(before, false);
        FrameData after = litFrame();
        c.set(after, true);
        damaged->redrawWhole();
        const std::vector<std::uint8_t> first = drawKept(before);
        drawWhole(before);
        const std::vector<std::uint8_t> second = drawKept(after);
        const std::vector<std::uint8_t> expected = drawWhole(after);
        ASSERT_TRUE(damaged->lastFrame().parts) << "the second frame is composed in parts";
        const std::vector<Rect>& parts = *damaged->lastFrame().parts;
        ASSERT_GT(difference(first, expected, c.x0, c.y0, c.x1, c.y1).pixels, 20)
            << "the two frames must differ where the thing was, for a ghost to show";
        const Difference d = difference(second, expected);
        EXPECT_LE(d.largest, 2) << d.pixels << " pixels differ from the whole frame";
        EXPECT_EQ(changedOutside(parts, first, second), 0) << "outside the parts the first frame stays";
        int area = 0;
        for (const Rect& r : parts) area += r.width * r.height;
        EXPECT_LT(area, W * H) << "a part that is all of the target saves nothing";
    }
}

// Between two steps of the breeze's clock a drifting cloud shadow stays where the step put it, so the field is not
// redrawn under it every frame; the next step moves it.
TEST_F(ComposeDamage, CloudShadowsMoveWithTheBreezesSteps) {
    FrameData frame = litFrame();
    frame.uniforms.counts.x = 1;
    frame.uniforms.cloudShadow[0] = {-6, -14, 0.25f, 0.9f};
    const std::vector<std::uint8_t> first = drawKept(frame);
    frame.uniforms.time.x = 0.05f;
    frame.uniforms.cloudShadow[0] = {8, -40, 0.25f, 0.9f};
    const std::vector<std::uint8_t> between = drawKept(frame);
    ASSERT_TRUE(damaged->lastFrame().parts);
    EXPECT_TRUE(damaged->lastFrame().parts->empty());
    EXPECT_EQ(difference(first, between).pixels, 0);
    frame.uniforms.time.x = 1.0f / FieldBreeze::rate + 0.01f;
    const std::vector<std::uint8_t> stepped = drawKept(frame);
    EXPECT_GT(difference(first, stepped).pixels, 100) << "the shadow moved at the step";
    EXPECT_LE(difference(stepped, drawWhole(frame)).largest, 2);
}

TEST_F(ComposeDamage, AFrameThatChangesNothingDrawsNothing) {
    FrameData frame = litFrame();
    frame.sheep.push_back(sheepAt(100, 140, 40));
    addCloud(frame, 40, 10, 140, 60);
    const std::vector<std::uint8_t> first = drawKept(frame);
    const std::vector<std::uint8_t> again = drawKept(frame);
    ASSERT_TRUE(damaged->lastFrame().parts);
    // The still sheep and cloud are composed again where they stand, and only there.
    EXPECT_EQ(difference(first, again).pixels, 0);
    EXPECT_EQ(changedOutside(*damaged->lastFrame().parts, first, again), 0);
    FrameData empty = litFrame();
    drawKept(empty);
    drawKept(empty);
    ASSERT_TRUE(damaged->lastFrame().parts);
    EXPECT_TRUE(damaged->lastFrame().parts->empty()) << "a bare plate that stands still is not drawn again";
}

// At the few frames a second a software renderer's budget allows a desktop, a cloud sheet every quarter second was
// painted at nearly every frame. Frames into the retained target paint one at most every regionCloudPictureAge; a
// compositor without one (the main window's stage) keeps the quarter second.
TEST_F(ComposeDamage, CloudSheetsOfTheRetainedTargetArePaintedSecondsApart) {
    FrameData frame = litFrame();
    addCloud(frame, 40, 10, 140, 60);
    frame.cloudKeys = {{1, 1}};
    frame.frontCloudStart = 1;
    Compositor plain(testing::composeGpu(), PixelFormat::bgra8UnormSrgb);
    const std::shared_ptr<Texture> target = testing::drawable(W, H);
    std::vector<float> retainedSheets, plainSheets;
    for (int i = 0; i <= 16; ++i) {
        frame.uniforms.time.x = 10 + 0.125f * static_cast<float>(i);
        drawKept(frame);
        testing::compose(plain, frame, meadow, target);
        ASSERT_TRUE(damaged->lastFrame().picturesUsed);
        ASSERT_TRUE(plain.lastFrame().picturesUsed);
        retainedSheets.push_back(damaged->cloudPictures.later().time);
        plainSheets.push_back(plain.cloudPictures.later().time);
    }
    const auto painted = [](std::vector<float> times) {
        std::sort(times.begin(), times.end());
        return std::unique(times.begin(), times.end()) - times.begin();
    };
    EXPECT_LE(painted(retainedSheets), 2) << "two seconds of frames into the retained target";
    EXPECT_GE(painted(plainSheets), 8) << "two seconds of frames into another target";
}

// What the records do not show is composed whole: another plate set (a theme's, a draft's finished plates), a
// visit's glass and the frame after it, a changed trickling region, a deep frame, and damage switched off.
TEST_F(ComposeDamage, WhatTheRecordsDoNotShowIsComposedWhole) {
    const Meadow other = testing::handMadeMeadow(W, H, false);
    struct Case {
        const char* name;
        std::function<void(FrameData&)> change;
        std::function<void()> before;
        const Meadow* meadow;
    };
    const Case cases[] = {
        {"another plate set", [](FrameData&) {}, [] {}, &other},
        {"a visit", [](FrameData& f) { f.visit = frame::VisitUniforms{}; }, [] {}, nullptr},
        {"a trickling region", [](FrameData&) {}, [this] { damaged->setRegion(Compositor::Region{0, 0, W, 40}); },
         nullptr},
        {"the plate's light", [](FrameData& f) { f.uniforms.sunScreen.w = 2; }, [] {}, nullptr},
        {"damage off", [](FrameData&) {}, [] { Compositor::drawsDamage = false; }, nullptr},
        {"a new start", [](FrameData&) {}, [this] { damaged->redrawWhole(); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameData frame = litFrame();
        frame.sheep.push_back(sheepAt(100, 140, 40));
        drawKept(frame);
        drawKept(frame);
        ASSERT_TRUE(damaged->lastFrame().parts);
        FrameData changed = frame;
        c.change(changed);
        c.before();
        testing::compose(*damaged, changed, c.meadow ? *c.meadow : meadow, kept);
        EXPECT_FALSE(damaged->lastFrame().parts);
        Compositor::drawsDamage = true;
        damaged->setRegion(std::nullopt);
        if (changed.visit) {
            testing::compose(*damaged, frame, meadow, kept);
            EXPECT_FALSE(damaged->lastFrame().parts) << "the glass is gone from the whole frame after a visit";
        }
    }
    // A still (any other target) is whole and leaves what the retained target compares with alone.
    FrameData frame = litFrame();
    drawKept(frame);
    testing::compose(*damaged, frame, meadow, reference);
    EXPECT_FALSE(damaged->lastFrame().parts);
    drawKept(frame);
    EXPECT_TRUE(damaged->lastFrame().parts);
}

// A real pasture scene over its flat baked plates, frame after frame at the desktop's rate, as sheep walk and clouds
// drift: every frame composed in parts is the frame composed whole, and most frames are parts.
class ComposeDamageScene : public ::testing::TestWithParam<const scene::Theme*> {};

TEST_P(ComposeDamageScene, FramesComposedInPartsAreTheWholeFrames) {
    const auto gpu = testing::flatGpu();
    ASSERT_TRUE(gpu);
    const scene::Theme& theme = *GetParam();
    const Meadow& meadow = testing::bakedMeadow(theme, W, H, 1, CompositionPath::flat);
    Compositor damaged(gpu, PixelFormat::bgra8UnormSrgb);
    Compositor whole(gpu, PixelFormat::bgra8UnormSrgb);
    auto kept = testing::drawable(W, H, *gpu);
    auto reference = testing::drawable(W, H, *gpu);
    damaged.setRetainedTarget(kept.get());
    whole.setRetainedTarget(reference.get());
    auto live = testing::steppedScene(theme, W, H, 2.0f);
    std::vector<std::uint8_t> last;
    int inParts = 0;
    constexpr int frames = 24;
    for (int i = 0; i < frames; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        live->step(1.0f / 30.0f);
        const FrameData frame = live->frame(1.0f);
        const std::vector<std::uint8_t> shown = testing::compose(damaged, frame, meadow, kept);
        whole.redrawWhole();
        const std::vector<std::uint8_t> expected = testing::compose(whole, frame, meadow, reference);
        const Difference d = difference(shown, expected);
        EXPECT_LE(d.largest, 2) << d.pixels << " pixels differ from the whole frame";
        if (damaged.lastFrame().parts) {
            ++inParts;
            EXPECT_EQ(changedOutside(*damaged.lastFrame().parts, last, shown), 0);
        }
        last = shown;
    }
    EXPECT_GE(inParts, frames / 2) << "most frames change only parts of the meadow";
}

INSTANTIATE_TEST_SUITE_P(Themes, ComposeDamageScene,
                         ::testing::Values(&scene::Theme::golden(), &scene::Theme::meadowDusk(),
                                           &scene::Theme::day()),
                         testing::themeName);

// The parts cover every box, inside the target, in few rectangles; damage over most of the target is the whole.
TEST(FrameDamageParts, PartsCoverEveryBoxInFewRectangles) {
    scene::SplitMix64 random(5);
    for (int round = 0; round < 40; ++round) {
        std::vector<FrameDamage::Box> boxes;
        const int count = 1 + round % 30;
        for (int i = 0; i < count; ++i) {
            const float x = random.unit() * 2000 - 40, y = random.unit() * 1120 - 20;
            const float w = 4 + random.unit() * 90, h = 4 + random.unit() * 90;
            boxes.push_back({x, y, x + w, y + h});
        }
        const auto parts = FrameDamage::parts(boxes, 1920, 1080);
        if (!parts) continue;
        EXPECT_LE(static_cast<int>(parts->size()), FrameDamage::mostParts);
        for (const Rect& r : *parts) {
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= 1920 &&
                        r.y + r.height <= 1080);
        }
        for (const FrameDamage::Box& b : boxes) {
            for (float y = std::max(b.y0, 0.0f); y < std::min(b.y1, 1080.0f); y += 3) {
                for (float x = std::max(b.x0, 0.0f); x < std::min(b.x1, 1920.0f); x += 3) {
                    const bool covered = std::any_of(parts->begin(), parts->end(), [&](const Rect& r) {
                        return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                    });
                    ASSERT_TRUE(covered) << "round " << round << ": (" << x << ", " << y << ") left out";
                }
            }
        }
    }
    EXPECT_FALSE(FrameDamage::parts(std::vector<FrameDamage::Box>{{0, 0, 1900, 900}}, 1920, 1080))
        << "damage over most of the target is the whole target";
    EXPECT_TRUE(FrameDamage::parts(std::vector<FrameDamage::Box>{}, 1920, 1080)->empty());
}

// A record's box holds everything its draw puts on the target: a sheep alone over a bare plate changes nothing
// outside its box, whatever its size, blur, slide and lift.
TEST_F(ComposeDamage, ASheepDrawsNothingOutsideItsBox) {
    struct Case {
        float ppm, blur, slide, lift;
    };
    for (const Case& c : {Case{40, 0, 0, 0}, Case{60, 12, 0, 0}, Case{40, 0, 0.4f, 0}, Case{40, 0, -0.4f, 0.5f}}) {
        SCOPED_TRACE(::testing::Message() << c.ppm << " px/m, blur " << c.blur << ", slide " << c.slide);
        FrameData frame = litFrame();
        const std::vector<std::uint8_t> bare = drawWhole(frame);
        frame::SheepInstance s = sheepAt(160, 130, c.ppm);
        s.place.w = c.blur;
        s.depth.w = c.slide;
        s.extra.w = c.lift;
        frame.sheep.push_back(s);
        const std::vector<std::uint8_t> withSheep = drawWhole(frame);
        const FrameDamage::Box box = *FrameDamage::of(s);
        int outside = 0, within = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x)) * 4;
                const bool differs = bare[at] != withSheep[at] || bare[at + 1] != withSheep[at + 1] ||
                                     bare[at + 2] != withSheep[at + 2];
                const bool in = x + 1 > box.x0 && x < box.x1 && y + 1 > box.y0 && y < box.y1;
                (in ? within : outside) += differs ? 1 : 0;
            }
        }
        EXPECT_GT(within, 100) << "the sheep is drawn";
        EXPECT_EQ(outside, 0);
    }
}

} // namespace
} // namespace fernlow::render
