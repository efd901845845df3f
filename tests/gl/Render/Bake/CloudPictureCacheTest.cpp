/*
 * Drives CloudPictureCache through made-up frames and checks when it redraws its two sheets of
 * cloud pictures, one for an earlier and one for a later moment, and how it blends between them.
 * FakePainter takes the place of the GPU and records what is asked of it, while frameAt builds
 * frames with predictable clouds and keys. The cache carries state from one refresh to the next,
 * so the order and times of the calls are what each test is about. Blits are prepared from the
 * same frame that was just refreshed.
 */
#include "Render/Bake/CloudPictureCache.h"

#include <gtest/gtest.h>

namespace fernlow::render {
namespace {

using Cache = CloudPictureCache;

// Records what the cache asks of the GPU.
class FakePainter : public Cache::Painter {
public:
    // The sheet has no GPU texture behind it; its size is all the tests read, and made tells new
    // sheets from reused ones.
    std::shared_ptr<const Cache::SheetTexture> makeSheet(int width, int height) override {
        ++made;
        names.push_back(made);
        return std::make_shared<Cache::SheetTexture>(Cache::SheetTexture{nullptr, width, height});
    }
    // A drawing is recorded even when it is made to fail, so the size of drawings counts attempts,
    // not successes.
    bool draw(const Cache::SheetDrawing& drawing) override {
        drawings.push_back(drawing);
        return succeeds;
    }

    int made = 0;
    std::vector<int> names;
    bool succeeds = true;
    std::vector<Cache::SheetDrawing> drawings;
};

// Cloud i is 80.5 wide and 40 high, starts at x = 100 * i and has key 10 + i with look 1. Cloud 1
// thus spans 100 to 180.5 and answers to key 11. Passing 0 for keyed gives clouds without keys,
// which turns pictures off.
frame::FrameData frameAt(float now, int clouds, int keyed) {
    frame::FrameData f;
    // The second value, the cloud clock, stays at 3 whatever the time, so the clocks expected of
    // the sheets can be worked out by hand.
    f.uniforms.time = {now, 3.0f, 0, 0};
    f.uniforms.viewport = {1600, 1000, 1 / 1600.0f, 1 / 1000.0f};
    for (int i = 0; i < clouds; ++i) {
        frame::CloudInstance c;
        const float x = 100.0f * static_cast<float>(i);
        c.rect = {x, 50, x + 80.5f, 90};
        c.origin = {x + 40, 70, 0, 0};
        c.look = {0, 0.25f * static_cast<float>(i), 0, 0};
        f.clouds.push_back(c);
    }
    for (int i = 0; i < keyed; ++i) f.cloudKeys.push_back({10 + i, 1});
    f.frontCloudStart = clouds;
    return f;
}

TEST(CloudPictureCacheRefresh, WithoutKeysPicturesAreOffAndTheCacheIsReset) {
    FakePainter painter;
    Cache cache;
    EXPECT_TRUE(cache.refresh(frameAt(1, 3, 3), 3, painter));
    EXPECT_TRUE(cache.earlier().texture);
    EXPECT_FALSE(cache.refresh(frameAt(1.1f, 3, 0), 3, painter));
    EXPECT_FALSE(cache.earlier().texture);
    EXPECT_FALSE(cache.later().texture);
    EXPECT_TRUE(cache.settledKeys().empty());
    EXPECT_FALSE(cache.tracks(10));
    // This frame has its keys, so the false in the options is what turns pictures off.
    EXPECT_FALSE(cache.refresh(frameAt(1, 3, 3), 3, painter, {false, 0.25f}));
}

TEST(CloudPictureCacheRefresh, ACloudSeenForTheFirstTimeIsPicturedAtOnceInBothSheets) {
    FakePainter painter;
    Cache cache;
    ASSERT_TRUE(cache.refresh(frameAt(5, 2, 2), 2, painter));
    ASSERT_EQ(painter.drawings.size(), 2u);
    EXPECT_EQ(cache.earlier().time, 5.0f);
    EXPECT_EQ(cache.later().time, 5.25f);
    EXPECT_EQ(cache.earlier().clouds.size(), 2u);
    EXPECT_EQ(cache.settledKeys().size(), 2u);
    // Sheet layout: widths ceil(80.5) + 3 = 84 rounded up to 64s, heights 43 each stacked, (86 + 255) / 128 * 128.
    EXPECT_EQ(cache.earlier().texture->width, 128);
    // The sum goes one step of 128 beyond plain rounding up: 86 would fit in 128, but 341 / 128 is
    // 2, so the height is 256 and rows are left over.
    EXPECT_EQ(cache.earlier().texture->height, 256);
    const Cache::SheetDrawing& d = painter.drawings[0];
    ASSERT_EQ(d.slots.size(), 2u);
    EXPECT_EQ(d.slots[1].y, 43);
    EXPECT_EQ(d.slots[1].height, 43);
    EXPECT_EQ(d.slots[1].instance, 1);
    // The map is the picture's corner, one pixel outside the cloud's rect, less its slot in the
    // sheet: 100 - 1 - 0 and 50 - 1 - 43. Taking it from a screen position gives the sheet
    // position, so the rect's corner at 100, 50 lands at 1, 44.
    EXPECT_FLOAT_EQ(d.slots[1].sheetMap.x, 99.0f);
    EXPECT_FLOAT_EQ(d.slots[1].sheetMap.y, 49.0f - 43.0f);
    EXPECT_FLOAT_EQ(d.slots[1].sheetMap.z, 2.0f / 128.0f);
    EXPECT_FLOAT_EQ(d.slots[1].sheetClock.x, 3.0f);
    // The later sheet runs the cloud clock ahead by the churn over the sheet age.
    EXPECT_FLOAT_EQ(painter.drawings[1].slots[0].sheetClock.x, 3.0f + 0.25f * 0.012f);
    const Cache::Picture& p = cache.earlier().clouds.at(11);
    EXPECT_EQ(p.place.y, 43.0f);
    EXPECT_EQ(p.origin.x, 140.0f);
}

TEST(CloudPictureCacheRefresh, SheetsLeapfrogInSteadyDriftAndRestBetweenMoments) {
    FakePainter painter;
    Cache cache;
    cache.refresh(frameAt(1.0f, 2, 2), 2, painter);
    ASSERT_EQ(painter.drawings.size(), 2u);
    cache.refresh(frameAt(1.1f, 2, 2), 2, painter);
    EXPECT_EQ(painter.drawings.size(), 2u) << "between the sheet moments nothing is drawn";
    // Kept to show that a step swaps the sheets: the later texture becomes the earlier one without
    // being redrawn.
    const Cache::SheetTexture* laterTexture = cache.later().texture.get();
    // The sheets stand at 1.0 and 1.25. Time 1.3 has passed the later one, so only the sheet for
    // 1.5 needs drawing.
    cache.refresh(frameAt(1.3f, 2, 2), 2, painter);
    ASSERT_EQ(painter.drawings.size(), 3u) << "one sheet per step";
    EXPECT_EQ(cache.earlier().texture.get(), laterTexture);
    EXPECT_FLOAT_EQ(cache.earlier().time, 1.25f);
    EXPECT_FLOAT_EQ(cache.later().time, 1.5f);
    // A jump past both sheets redraws both.
    cache.refresh(frameAt(9.0f, 2, 2), 2, painter);
    // Time 9.0 lies beyond the later sheet at 1.5, so neither can be kept: 3 drawings and 2 more.
    EXPECT_EQ(painter.drawings.size(), 5u);
    EXPECT_EQ(painter.made, 2) << "sheets of a fitting size are reused";
}

TEST(CloudPictureCacheRefresh, AChangedLookIsDrawnLiveUntilItSettles) {
    FakePainter painter;
    Cache cache;
    cache.refresh(frameAt(2.0f, 2, 2), 2, painter);
    frame::FrameData changed = frameAt(2.1f, 2, 2);
    changed.cloudKeys[1].look = 2;
    ASSERT_TRUE(cache.refresh(changed, 2, painter));
    EXPECT_EQ(cache.earlier().clouds.count(11), 0u);
    EXPECT_EQ(cache.earlier().clouds.count(10), 1u);
    EXPECT_TRUE(cache.settledKeys().empty()) << "not all clouds are pictured";
    // This is 0.15 after the look changed, too soon to picture the cloud again; 2.31 below is 0.21
    // after, which is enough.
    changed.uniforms.time.x = 2.25f;
    cache.refresh(changed, 2, painter);
    EXPECT_EQ(cache.earlier().clouds.count(11), 0u);
    changed.uniforms.time.x = 2.31f;
    cache.refresh(changed, 2, painter);
    ASSERT_EQ(cache.earlier().clouds.count(11), 1u);
    EXPECT_EQ(cache.earlier().clouds.at(11).look, 2);
    EXPECT_EQ(cache.settledKeys().size(), 2u);
}

TEST(CloudPictureCacheRefresh, TimeJumpingBackRedrawsAndHoldsRecordsFromTheFutureLive) {
    FakePainter painter;
    Cache cache;
    cache.refresh(frameAt(10.0f, 1, 1), 1, painter);
    frame::FrameData changed = frameAt(10.1f, 1, 1);
    changed.cloudKeys[0].look = 5; // since = 10.1
    cache.refresh(changed, 1, painter);
    changed.uniforms.time.x = 4.0f; // back before the record's since
    // Counted after the changed look has already emptied the list, so that only the jump back is
    // measured.
    const std::size_t before = painter.drawings.size();
    EXPECT_TRUE(cache.refresh(changed, 1, painter));
    EXPECT_EQ(painter.drawings.size(), before) << "nothing to picture: the list is empty";
    EXPECT_TRUE(cache.earlier().clouds.empty());
    changed.uniforms.time.x = 4.1f;
    cache.refresh(changed, 1, painter);
    EXPECT_TRUE(cache.earlier().clouds.empty());
    // The wait is counted from after the jump back, not from 10.1, or the cloud would stay live
    // until time caught up. At 4.1 it was still too soon; by 4.25 the look has settled.
    changed.uniforms.time.x = 4.25f;
    cache.refresh(changed, 1, painter);
    EXPECT_EQ(cache.earlier().clouds.size(), 1u);
    EXPECT_FLOAT_EQ(cache.earlier().time, 4.25f);
}

TEST(CloudPictureCacheRefresh, TallDrawablesPictureAtReducedScale) {
    FakePainter painter;
    Cache cache;
    frame::FrameData f = frameAt(1, 1, 1);
    f.uniforms.viewport.y = 2048;
    f.uniforms.sunScreen.w = 1;
    cache.refresh(f, 1, painter);
    EXPECT_EQ(cache.earlier().scale, 0.5f);
    // The same height now gives full scale, so a tall viewport alone does not reduce it.
    f.uniforms.sunScreen.w = 0.4f;
    // A fresh cache, so that no sheet already made at half scale can affect the result.
    Cache plain;
    plain.refresh(f, 1, painter);
    EXPECT_EQ(plain.earlier().scale, 1.0f);
}

TEST(CloudPictureCacheRefresh, AFailedSheetPassIsDrawnAgainOnTheNextFrame) {
    FakePainter painter;
    painter.succeeds = false;
    Cache cache;
    cache.refresh(frameAt(1, 1, 1), 1, painter);
    EXPECT_EQ(cache.earlier().time, 1.0f);
    EXPECT_TRUE(cache.earlier().clouds.empty());
    painter.succeeds = true;
    // Time 1.05 is before the later sheet's moment, when a sound cache would draw nothing. Both
    // sheets are drawn again only because they failed: 2 attempts and 2 more.
    cache.refresh(frameAt(1.05f, 1, 1), 1, painter);
    EXPECT_EQ(painter.drawings.size(), 4u);
    EXPECT_EQ(cache.earlier().clouds.size(), 1u);
}

TEST(CloudPictureCacheBlits, RunsSkipTheLiveCloudBetweenThem) {
    FakePainter painter;
    Cache cache;
    cache.refresh(frameAt(1.0f, 6, 6), 6, painter);
    frame::FrameData changed = frameAt(1.1f, 6, 6);
    changed.cloudKeys[3].look = 9;
    cache.refresh(changed, 6, painter);
    const std::vector<Cache::Run> runs = cache.prepareBlits(changed, 6);
    ASSERT_EQ(runs.size(), 2u);
    // A run holds its first cloud, its first blit and its count. Blits are packed without a gap
    // for live cloud 3, so the second run starts at cloud 4 but at blit 3.
    EXPECT_EQ(runs[0], (Cache::Run{0, 0, 3}));
    EXPECT_EQ(runs[1], (Cache::Run{4, 3, 2}));
    ASSERT_EQ(cache.blits().size(), 5u);
    const Cache::Blit& b = cache.blits()[3]; // cloud 4
    EXPECT_EQ(b.rect, changed.clouds[4].rect);
    // The changed list redrew both sheets at 1.1: the blend starts from the earlier sheet.
    EXPECT_FLOAT_EQ(b.mix.x, 0.0f);
    // The sheets stand at 1.1 and 1.35, so the blend is (1.2 - 1.1) / 0.25 = 0.4. Cloud 3 changed
    // only 0.1 ago and is still live, so the list stays the same and nothing is redrawn.
    changed.uniforms.time.x = 1.2f;
    cache.refresh(changed, 6, painter);
    cache.prepareBlits(changed, 6);
    EXPECT_NEAR(cache.blits()[0].mix.x, 0.4f, 1e-5f);
    EXPECT_FLOAT_EQ(b.mix.y, changed.clouds[4].look.y);
    // The cloud has not moved since it was pictured: the shift is its corner less its place in the sheet.
    const Cache::Picture& e = cache.earlier().clouds.at(14);
    EXPECT_FLOAT_EQ(b.shift.x, e.corner.x - e.place.x);
    EXPECT_FLOAT_EQ(b.shift.y, e.corner.y - e.place.y);
}

} // namespace
} // namespace fernlow::render
