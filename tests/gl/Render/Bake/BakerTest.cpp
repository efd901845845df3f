#include "gl/Render/Bake/BakeTestSupport.h"

#include "Render/Bake/Baker.h"
#include "Render/Bake/PlateCache.h"
#include "SceneBase/Terrain.h"

#include <gtest/gtest.h>

#include <cstring>

namespace fernlow::render {
namespace {

using testing::bakeGpu;

std::shared_ptr<GPU> deepBakeGpuForDrafts() { return testing::deepBakeGpu(); }

// Bakes to the end, one pass per command buffer, waiting for each as the preview queues do.
void bakeAll(Baker& baker) {
    int calls = 0;
    while (!baker.isComplete() && calls < baker.settings().passes + 4) {
        std::shared_ptr<CommandBuffer> commands = baker.encode(1);
        ASSERT_TRUE(commands);
        commands->waitUntilCompleted();
        ++calls;
    }
    ASSERT_TRUE(baker.isComplete());
}

TEST(Baker, OnePassBakesSetUpPassAndResolveInOneCall) {
    auto gpu = bakeGpu();
    ASSERT_TRUE(gpu);
    Baker baker(gpu, {48, 30, 1, 7, true}, scene::Theme::golden());
    EXPECT_EQ(baker.progress(), 0.0f);
    std::shared_ptr<CommandBuffer> commands = baker.encode(1);
    ASSERT_TRUE(commands);
    commands->waitUntilCompleted();
    EXPECT_EQ(baker.passesDone(), 1);
    EXPECT_TRUE(baker.isComplete());
    EXPECT_TRUE(baker.isSound());
    EXPECT_EQ(baker.progress(), 1.0f);
    EXPECT_FALSE(baker.encode(1)) << "a complete bake encodes nothing more";
    EXPECT_EQ(baker.passesDone(), 1);
}

// The blades, ground points and flowers worked out once per bake (and the blades culled per view) must bake the very
// meadow that working them out for every vertex of every pass baked:
// same plate, field, direct light and live blades, in a green theme and in one where snow buries blades.
TEST(Baker, BladesShapedOncePerBakeBakeTheSamePlatesAsBladesShapedPerVertex) {
    auto gpu = bakeGpu();
    ASSERT_TRUE(gpu);
    for (const scene::Theme* themeOf : {&scene::Theme::golden(), &scene::Theme::firstSnow()}) {
        const scene::Theme& theme = *themeOf;
        SCOPED_TRACE(theme.id);
        const BakeSettings settings{160, 90, 2, 7, true};
        Baker stored(gpu, settings, theme);
        ASSERT_TRUE(stored.storesBlades()) << "the blade kernel is built";
        Baker perVertex(gpu, settings, theme);
        perVertex.setStoresBlades(false);
        ASSERT_FALSE(perVertex.storesBlades());
        bakeAll(stored);
        bakeAll(perVertex);
        const Meadow a = stored.meadow();
        const Meadow b = perVertex.meadow();
        EXPECT_TRUE(a.plate->read(0) == b.plate->read(0)) << "plate";
        EXPECT_TRUE(a.field->read(0) == b.field->read(0)) << "field";
        ASSERT_EQ(a.sunlight != nullptr, b.sunlight != nullptr);
        if (a.sunlight) {
            EXPECT_TRUE(a.sunlight->read(0) == b.sunlight->read(0)) << "direct light";
        }
        ASSERT_EQ(a.blades != nullptr, b.blades != nullptr);
        if (a.blades) {
            EXPECT_TRUE(a.blades->data() == b.blades->data()) << "live blades";
        }
    }
}

// A draft resolves the passes done so far into plates of its own: the bake goes on underneath it unchanged, and the
// finished plate neither is the draft's texture nor differs from a bake that made no draft.
TEST(Baker, ADraftOfTheFirstPassesLeavesTheBakeAsItWouldHaveBeen) {
    auto gpu = deepBakeGpuForDrafts();
    ASSERT_TRUE(gpu);
    for (const scene::Theme* themeOf : {&scene::Theme::golden(), &scene::Theme::firstSnow()}) {
        const scene::Theme& theme = *themeOf;
        SCOPED_TRACE(theme.id);
        const BakeSettings settings{96, 54, 4, 7, true};
        Baker drafted(gpu, settings, theme);
        EXPECT_FALSE(drafted.encodeDraft()) << "nothing to show before the first pass";
        for (int i = 0; i < 2; ++i) drafted.encode(1)->waitUntilCompleted();
        std::optional<Baker::Draft> draft = drafted.encodeDraft();
        ASSERT_TRUE(draft);
        draft->commands->waitUntilCompleted();
        EXPECT_EQ(draft->commands->status(), CommandBuffer::Status::completed);
        const Meadow& rough = draft->meadow;
        EXPECT_TRUE(rough.draft);
        ASSERT_TRUE(rough.plate);
        ASSERT_TRUE(rough.field);
        EXPECT_EQ(rough.plate->width(), settings.width);
        EXPECT_EQ(rough.plate->height(), settings.height);
        EXPECT_EQ(rough.sunlight != nullptr, theme.isFirstSnow());
        EXPECT_EQ(rough.blades != nullptr, drafted.liveSlots() > 0);
        const std::vector<std::uint8_t> roughPlate = rough.plate->read(0);

        Baker plain(gpu, settings, theme);
        bakeAll(drafted);
        bakeAll(plain);
        const Meadow finished = drafted.meadow();
        const Meadow reference = plain.meadow();
        EXPECT_FALSE(finished.draft);
        EXPECT_NE(finished.plate, rough.plate) << "the draft has plates of its own";
        EXPECT_TRUE(finished.plate->read(0) == reference.plate->read(0)) << "the draft changed the finished plate";
        EXPECT_TRUE(finished.field->read(0) == reference.field->read(0));
        EXPECT_TRUE(rough.plate->read(0) == roughPlate) << "the bake went on writing into the draft";
        EXPECT_FALSE(roughPlate == reference.plate->read(0)) << "two passes are not four";
        EXPECT_FALSE(drafted.encodeDraft()) << "a finished bake has no draft";
    }
}

TEST(Baker, PlateSetHasTheSizesOfItsSettings) {
    auto gpu = bakeGpu();
    ASSERT_TRUE(gpu);
    Baker baker(gpu, {61, 37, 2, 7, true}, scene::Theme::golden());
    bakeAll(baker);
    const Meadow meadow = baker.meadow();
    ASSERT_TRUE(meadow.plate && meadow.field);
    EXPECT_EQ(meadow.plate->width(), 61);
    EXPECT_EQ(meadow.plate->height(), 37);
    EXPECT_EQ(meadow.plate->label(), "plate");
    EXPECT_EQ(meadow.plate->format(), PixelFormat::bgra8UnormSrgb);
    EXPECT_EQ(meadow.field->width(), Baker::fieldSize(61, 37).width);
    EXPECT_EQ(meadow.field->height(), Baker::fieldSize(61, 37).height);
    EXPECT_EQ(Baker::fieldSize(61, 37), (Baker::Size{7, 4}));
    EXPECT_EQ(Baker::fieldSize(3, 3), (Baker::Size{1, 1}));
    EXPECT_FALSE(meadow.sunlight);
    EXPECT_FALSE(meadow.tree);
    EXPECT_FALSE(baker.hasTreeBake());
    EXPECT_EQ(baker.auxPipeline().label(), "accumAuxFS");
}

TEST(Baker, FirstSnowAccumulatesItsDirectLight) {
    auto gpu = bakeGpu();
    ASSERT_TRUE(gpu);
    Baker baker(gpu, {40, 26, 1, 7, true}, scene::Theme::firstSnow());
    EXPECT_TRUE(baker.hasSunlight());
    EXPECT_EQ(baker.auxPipeline().label(), "accumSnowFS");
    bakeAll(baker);
    const Meadow meadow = baker.meadow();
    ASSERT_TRUE(meadow.sunlight);
    EXPECT_EQ(meadow.sunlight->width(), 20);
    EXPECT_EQ(meadow.sunlight->height(), 13);
    EXPECT_EQ(meadow.sunlight->label(), "plate.direct");
}

TEST(Baker, LiveBladesComeFromTheKernel) {
    auto gpu = testing::deepBakeGpu();
    ASSERT_TRUE(gpu);
    Baker baker(gpu, {160, 100, 1, 7, true}, scene::Theme::golden());
    bakeAll(baker);
    ASSERT_TRUE(baker.hasLiveKernel());
    EXPECT_GT(baker.liveSlots(), 0);
    const Meadow meadow = baker.meadow();
    ASSERT_TRUE(meadow.blades);
    const LiveBlades& blades = *meadow.blades;
    EXPECT_GT(blades.count(), 0);
    EXPECT_LE(blades.count(), baker.liveSlots());
    // The records are read back from the GPU buffer, the one copy kept.
    const LiveBlades::Bytes records = blades.data();
    EXPECT_EQ(records.size(), static_cast<std::size_t>(blades.count()) * LiveBlades::stride);
    EXPECT_EQ(blades.buffer().label(), "live blades");
    // Every record is live, stands on the ground near the camera, and the records are in key order.
    float lastKey = 0;
    for (int i = 0; i < blades.count(); ++i) {
        const std::uint8_t* record = records.data() + static_cast<std::size_t>(i) * LiveBlades::stride;
        std::uint16_t mark;
        float x, y, z, key;
        std::memcpy(&x, record + 0, 4);
        std::memcpy(&y, record + 4, 4);
        std::memcpy(&z, record + 8, 4);
        std::memcpy(&mark, record + 12, 2);
        std::memcpy(&key, record + 36, 4);
        ASSERT_NE(mark, 0);
        ASSERT_GE(key, lastKey);
        ASSERT_LE(key, 38.5f);
        ASSERT_NEAR(y, scene::Terrain::height(x, z), 0.01f);
        ASSERT_LT(z, 0.0f) << "in front of the camera";
        lastKey = key;
    }
    EXPECT_EQ(blades.runs().front().first, 0);
    EXPECT_EQ(blades.runs().back().first + blades.runs().back().count, blades.count());
}

// Live blades are computed only where they will be drawn; everywhere else the plate keeps the near grass, so that no
// compositor is handed a plate with bare turf where the blades should stand.
TEST(Baker, LiveBladesOnlyWhereTheyAreDrawnAndTheNearGrassInThePlateElsewhere) {
    struct Case {
        const char* name;
        bool deep;
        bool bakesLiveBlades;
        bool leavesLiveZone;
    };
    for (const Case& c : {Case{"deep", true, true, true}, Case{"deep, live blades off", true, false, false},
                          Case{"flat", false, true, false}}) {
        SCOPED_TRACE(c.name);
        auto gpu = c.deep ? testing::deepBakeGpu() : bakeGpu();
        ASSERT_TRUE(gpu);
        ASSERT_EQ(gpu->hasUnifiedMemory(), c.deep);
        BakeUniforms::bakesLiveBlades = c.bakesLiveBlades;
        Baker baker(gpu, {40, 26, 1, 7, true}, scene::Theme::golden());
        bakeAll(baker);
        BakeUniforms::bakesLiveBlades = true;
        EXPECT_EQ(baker.leavesLiveZone(), c.leavesLiveZone);
        EXPECT_EQ(baker.liveSlots() > 0, c.leavesLiveZone);
        EXPECT_EQ(static_cast<bool>(baker.meadow().blades), c.leavesLiveZone);
        EXPECT_EQ(baker.meadow().holdsLiveZone, !c.leavesLiveZone);
    }
}

} // namespace
} // namespace fernlow::render

namespace fernlow::render {
namespace {

// A pass that cannot be encoded used to count all the same, so the plate missed it for good and was cached that
// way. Now it is tried again, and a pass that reached only some of the means spoils the bake for the cache.
TEST(BakerFailures, APassWhoseScenePassFailsIsNotCounted) {
    auto gpu = testing::bakeGpu();
    ASSERT_TRUE(gpu);
    Baker baker(gpu, {40, 24, 2, 7, true}, scene::Theme::golden());
    baker.failRenderPass(0); // the light map of the set-up
    baker.encode(1)->waitUntilCompleted();
    EXPECT_EQ(baker.passesDone(), 0);
    baker.encode(1)->waitUntilCompleted();
    EXPECT_EQ(baker.passesDone(), 1);
    baker.failRenderPass(0); // the scene pass of pass 1
    baker.encode(1)->waitUntilCompleted();
    EXPECT_EQ(baker.passesDone(), 1);
    EXPECT_FALSE(baker.isComplete());
    baker.encode(1)->waitUntilCompleted();
    EXPECT_TRUE(baker.isComplete());
    EXPECT_TRUE(baker.isSound()) << "nothing of the failed pass reached the plate";
}

TEST(BakerFailures, AHalfBlendedPassSpoilsTheBake) {
    auto gpu = testing::bakeGpu();
    ASSERT_TRUE(gpu);
    Baker baker(gpu, {40, 24, 1, 7, true}, scene::Theme::golden());
    // Light map, three shadow cascades, the scene pass, the colour mean: then the auxiliary mean fails.
    baker.failRenderPass(6);
    baker.encode(1)->waitUntilCompleted();
    EXPECT_EQ(baker.passesDone(), 0);
    EXPECT_FALSE(baker.isSound());
    baker.encode(1)->waitUntilCompleted();
    EXPECT_TRUE(baker.isComplete());
    EXPECT_FALSE(baker.isSound());
    EXPECT_FALSE(PlateCache::store(baker)) << "a spoilt bake is shown but not kept";
}

TEST(BakerFailures, AFailedResolveIsTriedAgain) {
    auto gpu = testing::bakeGpu();
    ASSERT_TRUE(gpu);
    Baker baker(gpu, {40, 24, 1, 7, true}, scene::Theme::golden());
    baker.failRenderPass(7); // after the set-up, the pass and its two means: the resolve
    baker.encode(1)->waitUntilCompleted();
    EXPECT_EQ(baker.passesDone(), 1);
    EXPECT_FALSE(baker.isComplete());
    ASSERT_TRUE(baker.encode(1));
    EXPECT_TRUE(baker.isComplete());
    EXPECT_TRUE(baker.isSound());
}

} // namespace
} // namespace fernlow::render
