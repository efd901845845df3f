/*
 * Draws sheep portraits with the test GPU context and judges the bitmaps by numbers, then checks
 * the cache that hands out such portraits through futures. The studio tests share one studio, made
 * on first use, and turn each picture into an RGBA bitmap that the helpers compare by box, by
 * coverage or by outline. Several tests also write PNGs for a person to look at, and no test reads
 * them back. The tests that ask the cache for images build their own CustomPortraits and wait on
 * each future before reading the counters, so a count must be up to date once its result is ready.
 */
#include "gl/Render/Compose/ComposeSupport.h"

#include "Render/Portraits/CustomPortraits.h"
#include "Render/Portraits/WardrobeStudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace fernlow::render {
namespace {

using scene::SheepLook;

// The studio of the test context; the studio draws with the same sheep stages as the meadow.
WardrobeStudio& studio() {
    // Made on the first call and kept until the program ends. The result is dereferenced as it is,
    // so each test asserts composeGpu() before it comes here.
    static std::unique_ptr<WardrobeStudio> made = WardrobeStudio::make(testing::composeGpu());
    return *made;
}

// A failed render is recorded as a test failure and gives an empty image, so the calling test
// carries on.
PortraitImage portraitOf(const frame::SheepInstance& instance, frame::FrameUniforms u = WardrobeStudio::uniforms()) {
    auto picture = studio().render(u, instance);
    EXPECT_TRUE(picture);
    return picture ? WardrobeStudio::bitmap(*picture) : PortraitImage{};
}

// Mean absolute difference of two bitmaps over a box, per channel and pixel.
double differenceIn(const PortraitImage& a, const PortraitImage& b, int x0, int y0, int x1, int y1) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Byte offset of a pixel in rows of four-byte pixels: (300, 380) in a picture 864 wide
            // is (380 * 864 + 300) * 4 = 1314480. The width of a serves both bitmaps, so they must
            // have the same size.
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) + static_cast<std::size_t>(x)) * 4;
            // Alpha counts like a colour: a box where red, green and blue each differ by 40 and
            // alpha is equal gives 120 / 4 = 30.
            for (int c = 0; c < 4; ++c) sum += std::abs(int(a.rgba[at + c]) - int(b.rgba[at + c]));
            n += 4;
        }
    }
    // An empty box gives 0 instead of a division by zero.
    return n ? sum / n : 0;
}

// Share of the picture that is covered, from the alpha bytes alone, which start at byte 3. A
// half-transparent pixel counts as half, so soft edges add their part.
double coverage(const PortraitImage& image) {
    double sum = 0;
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) sum += image.rgba[i] / 255.0;
    return sum / (static_cast<double>(image.width) * image.height);
}

TEST(WardrobeStudio, PortraitOfTheDefaultLookIsASheepOnAClearGround) {
    ASSERT_TRUE(testing::composeGpu());
    auto picture = studio().sheep(SheepLook{});
    ASSERT_TRUE(picture);
    const PortraitImage image = WardrobeStudio::bitmap(*picture);
    ASSERT_EQ(image.width, 864);
    ASSERT_EQ(image.height, 672);
    testing::writePortraitPng(image.rgba, image.width, image.height, "portrait-default");
    // The corners are clear; the sheep fills a good part of the picture, standing on its feet at (432, 582).
    EXPECT_EQ(image.rgba[3], 0);
    // The last byte of the bitmap is the alpha of the bottom right pixel.
    EXPECT_EQ(image.rgba[image.rgba.size() - 1], 0);
    // Of 864 * 672 = 580608 pixels, the two bounds ask for roughly 87000 to 348000 covered ones: a
    // sheep that is missing, tiny or spilling over the picture falls outside.
    EXPECT_GT(coverage(image), 0.15);
    EXPECT_LT(coverage(image), 0.6);
    // Wool on the body's flank, behind the head.
    const std::size_t body = (static_cast<std::size_t>(380) * 864 + 300) * 4;
    EXPECT_EQ(image.rgba[body + 3], 255) << "the body is opaque";
    EXPECT_GT(image.rgba[body], 150) << "ivory wool is light";
}

TEST(WardrobeStudio, TwoLooksDifferWhereTheLooksDiffer) {
    ASSERT_TRUE(testing::composeGpu());
    // The two looks are the same but for the wool colour, so any difference between the bitmaps
    // comes from that colour.
    SheepLook red(SheepLook::Wool::ivory, std::nullopt, false, 0xD04040);
    SheepLook blue(SheepLook::Wool::ivory, std::nullopt, false, 0x4060D0);
    const PortraitImage a = WardrobeStudio::bitmap(*studio().sheep(red));
    const PortraitImage b = WardrobeStudio::bitmap(*studio().sheep(blue));
    testing::writePortraitPng(a.rgba, a.width, a.height, "portrait-red-wool");
    testing::writePortraitPng(b.rgba, b.width, b.height, "portrait-blue-wool");
    // The wool of the body differs; the clear ground around the sheep does not.
    EXPECT_GT(differenceIn(a, b, 332, 240, 532, 380), 20.0);
    // Exactly zero, with no tolerance: two separate renders must repeat the ground byte for byte,
    // and wool colour must not reach the corners.
    EXPECT_EQ(differenceIn(a, b, 0, 0, 60, 60), 0.0);
    EXPECT_EQ(differenceIn(a, b, 804, 612, 864, 672), 0.0);

    // A scarf changes the neck, not the rump.
    SheepLook plain(SheepLook::Wool::ivory, std::nullopt, false);
    SheepLook scarfed(SheepLook::Wool::ivory, std::nullopt, true, std::nullopt, 0x3DAEA4);
    const PortraitImage c = WardrobeStudio::bitmap(*studio().sheep(plain));
    const PortraitImage d = WardrobeStudio::bitmap(*studio().sheep(scarfed));
    testing::writePortraitPng(d.rgba, d.width, d.height, "portrait-teal-scarf");
    // The mean runs over the whole picture, so a scarf that covers little of it gives a small
    // number. Hence 0.5 here against 20 for the wool box.
    EXPECT_GT(differenceIn(c, d, 0, 0, 864, 672), 0.5);
}

// Where a flowered portrait differs from the same sheep without a flower: the flower's own outline.
std::vector<bool> flowerMask(const PortraitImage& flowered, const PortraitImage& bare) {
    // One entry per pixel, row by row. Both bitmaps must have the size of the bare one.
    std::vector<bool> mask(static_cast<std::size_t>(bare.width) * bare.height);
    for (std::size_t i = 0; i < mask.size(); ++i) {
        int difference = 0;
        // The largest channel difference decides, not the mean, so a petal that changes a single
        // channel strongly still counts. Alpha is included, which catches petals that stand out
        // over the clear ground.
        for (int c = 0; c < 4; ++c) difference = std::max(difference, std::abs(int(flowered.rgba[4 * i + c]) - int(bare.rgba[4 * i + c])));
        // A difference of 24 is still left out and 25 is in, which keeps faint changes out of the
        // outline.
        mask[i] = difference > 24;
    }
    return mask;
}

// Shared pixels divided by the pixels in either mask: two masks of 300 that share 200 give 200 /
// 400 = 0.5. Two empty masks count as equal with 1.0, so flowers that were not drawn fail the
// upper limits below instead of passing them.
double overlap(const std::vector<bool>& a, const std::vector<bool>& b) {
    std::size_t both = 0, either = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        both += a[i] && b[i] ? 1 : 0;
        either += a[i] || b[i] ? 1 : 0;
    }
    return either ? static_cast<double>(both) / static_cast<double>(either) : 1.0;
}

// Tulip, daisy and clover are flowers of their own shapes, not the five-petal blossom in other colours.
TEST(WardrobeStudio, EachFlowerKindHasItsOwnOutline) {
    using scene::FlowerKind;
    using scene::rawValue;
    ASSERT_TRUE(testing::composeGpu());
    const PortraitImage bare = WardrobeStudio::bitmap(*studio().sheep(SheepLook(SheepLook::Wool::ivory, std::nullopt, false)));
    std::map<FlowerKind, std::vector<bool>> masks;
    // The blossom pinkFive is drawn here too, since the second loop needs its mask as the
    // reference.
    for (FlowerKind kind : {FlowerKind::pinkFive, FlowerKind::redTulip, FlowerKind::orangeDaisy, FlowerKind::clover}) {
        const PortraitImage image = WardrobeStudio::bitmap(*studio().sheep(SheepLook(SheepLook::Wool::ivory, kind, false)));
        testing::writePortraitPng(image.rgba, image.width, image.height, "portrait-flower-" + std::to_string(rawValue(kind)));
        masks[kind] = flowerMask(image, bare);
        // Guards the overlap checks: a mask of a few stray pixels would overlap little with
        // anything and prove nothing.
        EXPECT_GT(std::count(masks[kind].begin(), masks[kind].end(), true), 150) << rawValue(kind);
    }
    for (FlowerKind kind : {FlowerKind::redTulip, FlowerKind::orangeDaisy, FlowerKind::clover}) {
        EXPECT_LT(overlap(masks[kind], masks[FlowerKind::pinkFive]), 0.8) << rawValue(kind);
    }
    EXPECT_LT(overlap(masks[FlowerKind::redTulip], masks[FlowerKind::clover]), 0.8);
}

// Poses the scene gives a sheep, in one sheet to look at: headings round the compass, grazing, asleep, a skip,
// half cloud, a lamb, snow on the back.
TEST(WardrobeStudio, PoseSheet) {
    ASSERT_TRUE(testing::composeGpu());
    struct Pose {
        const char* name;
        float heading;
        float graze;
        float asleep;
        float lift;
        float cloudy;
        float snow;
        float walk;
    };
    // The sheet below has room for exactly these eight, in two rows of four. A ninth pose would be
    // written past its end, so more poses need a taller sheet.
    const Pose poses[] = {
        {"right", 0.0f, 0, 0, 0, 0, 0, 0},          {"three-quarter", 0.9f, 0, 0, 0, 0, 0, 0.6f},
        {"towards", 1.5708f, 0, 0, 0, 0, 0, 0},     {"left-graze", 3.0f, 1, 0, 0, 0, 0, 0},
        {"away", -1.2f, 0, 0, 0, 0, 0.8f, 0},       {"asleep", 2.4f, 0.3f, 1, 0, 0, 0, 0},
        {"skip", 0.4f, 0, 0, 0.15f, 0, 0, 1.0f},    {"cloud", 1.2f, 0, 0, 0, 0.65f, 0, 0},
    };
    // The sheet: each pose at half size, four to a row.
    const int cell = 2;
    // With pictures of 864 by 672 the sheet is 4 * 864 / 2 = 1728 wide and 2 * 672 / 2 = 672 high.
    const int sheetWidth = 4 * WardrobeStudio::width / cell, sheetHeight = 2 * WardrobeStudio::height / cell;
    std::vector<std::uint8_t> sheet(static_cast<std::size_t>(sheetWidth) * sheetHeight * 4, 0);
    int index = 0;
    for (const Pose& pose : poses) {
        frame::SheepInstance s = WardrobeStudio::instance(SheepLook(SheepLook::Wool::ivory, std::nullopt, false));
        // The heading goes in as a direction: 0 gives (1, 0) and 1.5708 gives about (0, 1). These
        // assignments replace whole vectors of the studio's instance, while the tint keeps all but
        // its w.
        s.pose = {std::cos(pose.heading), std::sin(pose.heading), pose.graze, 1.3f};
        s.snow = {pose.snow, pose.asleep, 0, 0};
        s.extra = {0.115f, 0.38f, 0, pose.lift};
        s.state = {pose.cloudy, 1, 1, 0.61f};
        s.tint.w = pose.walk;
        const PortraitImage image = portraitOf(s);
        // A low floor that holds for each pose; it shows that a sheep was drawn, and the pose
        // itself is left to the eye.
        EXPECT_GT(coverage(image), 0.08) << pose.name;
        // Top left corner of the pose's cell: index 5 is column 1 of row 1, at (432, 336).
        const int ox = (index % 4) * WardrobeStudio::width / cell, oy = (index / 4) * WardrobeStudio::height / cell;
        for (int y = 0; y < WardrobeStudio::height / cell; ++y) {
            for (int x = 0; x < WardrobeStudio::width / cell; ++x) {
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    // k runs over the block of source pixels behind one sheet pixel: 0 to 3 are
                    // (0, 0), (1, 0), (0, 1) and (1, 1).
                    for (int k = 0; k < cell * cell; ++k) {
                        const std::size_t at = (static_cast<std::size_t>(y * cell + k / cell) * image.width +
                                                static_cast<std::size_t>(x * cell + k % cell)) * 4;
                        sum += image.rgba[at + static_cast<std::size_t>(c)];
                    }
                    // The integer mean rounds down: 255, 255, 255 and 0 give 765 / 4 = 191.
                    sheet[(static_cast<std::size_t>(oy + y) * sheetWidth + static_cast<std::size_t>(ox + x)) * 4 +
                          static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(sum / (cell * cell));
                }
            }
        }
        ++index;
    }
    testing::writePortraitPng(sheet, sheetWidth, sheetHeight, "poses");
}

TEST(CustomPortraits, KeyNamesPictureWoolAndScarf) {
    SheepLook look;
    EXPECT_EQ(CustomPortraits::key(look), look.portrait() + "-" + std::to_string(look.woolColor()) + "-" +
                                              std::to_string(look.scarfColor()));
    // Only the colours of a scarf that is off differ here, so the keys must agree; otherwise
    // identical pictures would be rendered and kept twice.
    SheepLook off(SheepLook::Wool::sky, std::nullopt, false, std::nullopt, 0x123456);
    SheepLook otherOff(SheepLook::Wool::sky, std::nullopt, false, std::nullopt, 0x654321);
    EXPECT_EQ(CustomPortraits::key(off), CustomPortraits::key(otherOff));
    // The dash is part of the check, so the scarf part must be 0 as a whole. Had the colour
    // 0x123456 stayed in, the key would end in 1193046.
    EXPECT_EQ(CustomPortraits::key(off).substr(CustomPortraits::key(off).size() - 2), "-0");
}

TEST(CustomPortraits, CachesByKeyAndRendersOnTheirOwnThread) {
    CustomPortraits portraits;
    SheepLook pink(SheepLook::Wool::peach, std::nullopt, false, 0xF0A0C0);
    auto first = portraits.image(pink).get();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 864);
    EXPECT_EQ(portraits.renders(), 1);
    // A scarf colour behind a scarf that is off changes nothing: the same portrait, from the cache.
    SheepLook samePink = pink;
    samePink.scarfRGB = 0x00FF00;
    auto second = portraits.image(samePink).get();
    ASSERT_TRUE(second);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(portraits.renders(), 1);
}

TEST(CustomPortraits, CancelledRequestGivesNothingAndRendersNothing) {
    CustomPortraits portraits;
    std::stop_source cancel;
    // Stopped before the request is made, so the outcome does not depend on how fast the rendering
    // thread is.
    cancel.request_stop();
    EXPECT_FALSE(portraits.image(SheepLook(SheepLook::Wool::sage, std::nullopt, true, 0x102030), cancel.get_token()).get());
    EXPECT_EQ(portraits.renders(), 0);
    EXPECT_EQ(portraits.studioAttempts(), 0);
}

TEST(CustomPortraits, NinthLookEvictsTheLeastRecentlyAskedFor) {
    CustomPortraits portraits;
    // Greys from 0x101010 for 0 to 0x909090 for 8: nine wool colours, hence nine keys.
    auto look = [](int i) { return SheepLook(SheepLook::Wool::ivory, std::nullopt, false, 0x101010u * static_cast<unsigned>(i + 1)); };
    // Each result is awaited before the next request, which fixes the order in which the looks
    // enter the cache.
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(portraits.image(look(i)).get());
    EXPECT_EQ(portraits.renders(), 9);
    // Asked before the first look, because rendering that one again puts another entry into the
    // full cache.
    ASSERT_TRUE(portraits.image(look(8)).get());
    EXPECT_EQ(portraits.renders(), 9) << "the newest is still kept";
    ASSERT_TRUE(portraits.image(look(0)).get());
    EXPECT_EQ(portraits.renders(), 10) << "the first was evicted and is rendered again";
}

TEST(CustomPortraits, TheStudioIsLetGoOfWhenIdleAndMadeAgainForTheNextLook) {
    // With 0 as the second argument the studio is gone again before the next new look, so the
    // attempts go 1, 1, 2 over the three requests.
    CustomPortraits portraits({}, 0);
    SheepLook pink(SheepLook::Wool::peach, std::nullopt, false, 0xF0A0C0);
    SheepLook green(SheepLook::Wool::sage, std::nullopt, false, 0x20C040);
    auto first = portraits.image(pink).get();
    ASSERT_TRUE(first);
    EXPECT_EQ(portraits.studioAttempts(), 1);
    ASSERT_TRUE(portraits.image(pink).get());
    EXPECT_EQ(portraits.studioAttempts(), 1) << "a kept portrait needs no studio";
    auto second = portraits.image(green).get();
    ASSERT_TRUE(second);
    EXPECT_EQ(portraits.studioAttempts(), 2);
    EXPECT_EQ(portraits.renders(), 2);
    EXPECT_NE(*first, *second);
    // A new studio draws as the first did.
    CustomPortraits fresh;
    EXPECT_EQ(fresh.image(green).get(), second);
}

TEST(CustomPortraits, WithoutAContextTheStudioIsTriedOnce) {
    // The maker writes to this through a reference, so it is declared before the portraits and
    // outlives them.
    int made = 0;
    CustomPortraits portraits([&made]() -> std::shared_ptr<GPU> {
        ++made;
        return nullptr;
    });
    SheepLook look(SheepLook::Wool::mist, std::nullopt, false, 0x334455);
    EXPECT_FALSE(portraits.image(look).get());
    // The second request must also finish with nothing rather than wait, and must not call the
    // maker again: the failure is remembered.
    EXPECT_FALSE(portraits.image(look).get());
    EXPECT_EQ(portraits.studioAttempts(), 1);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(portraits.renders(), 0);
}

} // namespace
} // namespace fernlow::render
