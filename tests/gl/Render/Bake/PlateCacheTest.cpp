/*
 * Bakes small meadows on a GPU, stores them through the cache's writer queue and loads them back,
 * comparing the pictures byte for byte. Most tests then change one thing, such as a file, the GPU
 * path, the tree or the draft flag, and expect a miss. Stores run on a writer thread and report
 * through a run loop, so a test has to wait for the writer before it looks at the files. The cache
 * root, the installed tree and the blades switch are static state and are put back after use.
 */
#include "gl/Render/Bake/BakeTestSupport.h"

#include "Render/Bake/BakeTree.h"
#include "Render/Bake/Baker.h"
#include "Render/Bake/PlateCache.h"
#include "Render/Bake/PlateCodec.h"
#include "Render/Bake/PlateFiles.h"

#include "Platform/CapturedLog.h"
#include "Platform/Log.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/StoreNotice.h"
#include "SceneBase/Terrain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace fernlow::render {
namespace {

namespace fs = std::filesystem;
using testing::bakeGpu;
using testing::TemporaryFolder;

// Settings and theme travel with the meadow because the cache derives the file name and folder
// from them; a meadow paired with other settings would be filed under the wrong name.
struct Baked {
    BakeSettings settings;
    scene::Theme theme;
    Meadow meadow;
};

// Runs a bake to its end, one step at a time, waiting for the GPU after each so that the textures
// can be read back at once. The default GPU is the one the tests call the flat path; tests that
// need live blades on the plate's near ground pass the deep one.
Baked bake(const BakeSettings& settings, const scene::Theme& theme,
           const std::shared_ptr<GPU>& gpu = bakeGpu()) {
    Baker baker(gpu, settings, theme);
    while (!baker.isComplete()) {
        std::shared_ptr<CommandBuffer> commands = baker.encode(1);
        // Without a command buffer the bake cannot advance, so the loop ends here instead of
        // spinning for ever, and the check below reports the failure.
        if (!commands) break;
        commands->waitUntilCompleted();
    }
    EXPECT_TRUE(baker.isComplete());
    return {settings, theme, baker.meadow()};
}

// Stores through the writer queue and waits for it, handing the result back on a manual main loop.
bool storeAndWait(const Baked& baked) {
    platform::ManualRunLoop loop;
    std::optional<bool> result;
    PlateCache::store(baked.meadow, baked.settings, baked.theme, [&](bool ok) { result = ok; }, &loop);
    // The store has returned before the files are written. Once the writer is idle its files are
    // in place and the callback is waiting on the loop.
    PlateCache::io().waitUntilIdle();
    EXPECT_FALSE(result) << "the result arrives through the run loop, not on the writer thread";
    // The callback writes to the local result by reference, so it has to run before this function
    // returns.
    loop.runPending();
    // A callback that never ran counts as a failed store.
    return result.value_or(false);
}

// Gives each test an empty cache root of its own. A fatal failure in SetUp skips the test body, so
// the tests may use the GPU without checking it again.
class PlateCacheRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bakeGpu());
        PlateCache::setRoot(root.path());
    }
    // Runs before the root member is destroyed, so the cache never points at a folder that is
    // already gone.
    void TearDown() override { PlateCache::setRoot(std::nullopt); }

    // Rebuilds the path the cache should use. The holdsLiveZone flag is part of the name, so a
    // flat and a deep bake of the same settings give different paths.
    fs::path file(const Baked& baked, const char* extension) const {
        return root.path() / (baked.settings.gallery ? "plates-gallery" : "plates") /
               (PlateCache::baseName(baked.settings, baked.theme, baked.meadow.holdsLiveZone) + extension);
    }

    TemporaryFolder root;
};

TEST_F(PlateCacheRoundTrip, ABakedMeadowLoadsBackByteForByte) {
    const Baked baked = bake({64, 40, 2, 7, true}, scene::Theme::golden());
    testing::writePng(*baked.meadow.plate, "plate-cache-golden");
    ASSERT_TRUE(storeAndWait(baked));
    EXPECT_TRUE(fs::exists(file(baked, ".plate")));
    EXPECT_TRUE(fs::exists(file(baked, ".field")));
    // This theme has neither a sunlight picture nor a tree, and no empty files stand in for them.
    EXPECT_FALSE(fs::exists(file(baked, ".light")));
    EXPECT_FALSE(fs::exists(file(baked, ".tree")));

    const std::optional<Meadow> loaded = PlateCache::load(*bakeGpu(), baked.settings, baked.theme);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->plate->read(0), baked.meadow.plate->read(0));
    EXPECT_EQ(loaded->field->read(0), baked.meadow.field->read(0));
    // Only level 0 is compared by content; for the smaller levels the count has to agree.
    EXPECT_EQ(loaded->field->mipLevels(), baked.meadow.field->mipLevels());
    // Whether there are blades depends on the GPU path, so the test asks for agreement and
    // compares their contents only when they exist.
    ASSERT_EQ(static_cast<bool>(loaded->blades), static_cast<bool>(baked.meadow.blades));
    if (baked.meadow.blades) {
        EXPECT_EQ(loaded->blades->data(), baked.meadow.blades->data());
        EXPECT_EQ(loaded->blades->runs(), baked.meadow.blades->runs());
    }
    EXPECT_FALSE(loaded->sunlight);

    // The other kind of bake lives elsewhere and misses.
    BakeSettings desktop = baked.settings;
    desktop.gallery = false;
    EXPECT_FALSE(PlateCache::load(*bakeGpu(), desktop, baked.theme));
}

TEST_F(PlateCacheRoundTrip, DamagedFilesAreMisses) {
    const Baked baked = bake({40, 24, 1, 7, true}, scene::Theme::meadowDusk());
    ASSERT_TRUE(storeAndWait(baked));
    // Proves that the set is a hit while intact, so each miss below comes from the damage done
    // just before it.
    ASSERT_TRUE(PlateCache::load(*bakeGpu(), baked.settings, baked.theme));
    const fs::path plate = file(baked, ".plate");
    const PlateFiles::Bytes good = *PlateFiles::read(plate, 1 << 24);

    // One byte short after decompression.
    const PlateFiles::Bytes raw = baked.meadow.plate->read(0);
    const PlateFiles::Bytes shortPlate(raw.begin(), raw.end() - 1);
    // The stream itself is valid and decompresses without error, so only the check of the length
    // can refuse it.
    ASSERT_TRUE(PlateFiles::writeAtomically(plate, *PlateCodec::compress(shortPlate)));
    EXPECT_FALSE(PlateCache::load(*bakeGpu(), baked.settings, baked.theme));

    // A cut-off file.
    ASSERT_TRUE(PlateFiles::writeAtomically(plate, PlateFiles::Bytes(good.begin(), good.begin() + good.size() / 2)));
    EXPECT_FALSE(PlateCache::load(*bakeGpu(), baked.settings, baked.theme));

    // Something that is not ours at all.
    ASSERT_TRUE(PlateFiles::writeAtomically(plate, PlateFiles::Bytes(4096, 0x89)));
    EXPECT_FALSE(PlateCache::load(*bakeGpu(), baked.settings, baked.theme));

    // The plate of another size under this name.
    const Baked other = bake({20, 12, 1, 7, true}, scene::Theme::meadowDusk());
    // Also a valid stream, but 20 by 12 texels hold a quarter of what 40 by 24 need.
    ASSERT_TRUE(PlateFiles::writeAtomically(plate, *PlateCodec::compress(other.meadow.plate->read(0))));
    EXPECT_FALSE(PlateCache::load(*bakeGpu(), baked.settings, baked.theme));

    // With the good bytes back the set loads again, which leaves the removed field file as the
    // only reason for the last miss.
    ASSERT_TRUE(PlateFiles::writeAtomically(plate, good));
    EXPECT_TRUE(PlateCache::load(*bakeGpu(), baked.settings, baked.theme));
    fs::remove(file(baked, ".field"));
    EXPECT_FALSE(PlateCache::load(*bakeGpu(), baked.settings, baked.theme));
}

TEST_F(PlateCacheRoundTrip, FirstSnowNeedsItsLightAndOtherThemesDoNot) {
    const Baked snow = bake({40, 24, 1, 7, true}, scene::Theme::snowDusk());
    ASSERT_TRUE(storeAndWait(snow));
    ASSERT_TRUE(fs::exists(file(snow, ".light")));
    const std::optional<Meadow> loaded = PlateCache::load(*bakeGpu(), snow.settings, snow.theme);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded->sunlight);
    EXPECT_EQ(loaded->sunlight->read(0), snow.meadow.sunlight->read(0));
    // Plate and field are still there; for a theme with sunlight the light file alone decides
    // between hit and miss.
    fs::remove(file(snow, ".light"));
    EXPECT_FALSE(PlateCache::load(*bakeGpu(), snow.settings, snow.theme));
}

TEST_F(PlateCacheRoundTrip, ASetWithoutBladesLoadsWithoutBlades) {
    BakeUniforms::bakesLiveBlades = false;
    const Baked baked = bake({40, 24, 1, 7, true}, scene::Theme::golden());
    // Switched back before the first assertion, since a failing ASSERT would return and leave
    // blades off for every later test.
    BakeUniforms::bakesLiveBlades = true;
    ASSERT_FALSE(baked.meadow.blades);
    ASSERT_TRUE(storeAndWait(baked));
    EXPECT_FALSE(fs::exists(file(baked, ".blades")));
    const std::optional<Meadow> loaded = PlateCache::load(*bakeGpu(), baked.settings, baked.theme);
    ASSERT_TRUE(loaded);
    // Blades that were never baked are no damage: the set is a hit and simply has none.
    EXPECT_FALSE(loaded->blades);
}

// A set is whole or absent: a store that cannot finish leaves a miss, never a set that loads without its blades.
TEST_F(PlateCacheRoundTrip, AStoreCutShortOrADamagedBladesFileIsAMissAndTheFailureIsToldOnce) {
    platform::CapturedLog log;
    platform::Log::setShared(&log);
    // The notice is given once and remembered, so an earlier test's failure would otherwise
    // swallow the one counted here.
    platform::StoreNotice::resetForTesting();
    std::vector<platform::StoreNotice> told;
    platform::StoreNotice::setSink([&](const platform::StoreNotice& notice) { told.push_back(notice); });

    ASSERT_TRUE(testing::deepBakeGpu());
    const Baked baked = bake({40, 24, 1, 7, true}, scene::Theme::golden(), testing::deepBakeGpu());
    ASSERT_TRUE(baked.meadow.blades);
    ASSERT_TRUE(storeAndWait(baked));
    ASSERT_TRUE(PlateCache::load(*testing::deepBakeGpu(), baked.settings, baked.theme));

    // Blades that do not decompress.
    std::ofstream(file(baked, ".blades"), std::ios::binary | std::ios::trunc) << "not blades at all";
    EXPECT_FALSE(PlateCache::load(*testing::deepBakeGpu(), baked.settings, baked.theme));

    // A store whose blades cannot be written (the disk fills, the folder turns read-only) twice over.
    fs::remove(file(baked, ".blades"));
    // A directory that is not empty now holds the file's name, and no file can be renamed over it.
    // This makes the write fail without a full disk or changed permissions.
    fs::create_directories(file(baked, ".blades") / "in the way");
    EXPECT_FALSE(storeAndWait(baked));
    EXPECT_FALSE(storeAndWait(baked));
    EXPECT_FALSE(PlateCache::load(*testing::deepBakeGpu(), baked.settings, baked.theme)) << "a partial set is a miss";
    // Two stores failed, but the log has one error and the sink got one notice.
    EXPECT_EQ(log.count("plate cache", platform::LogLevel::error), 1u);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, platform::StoreNotice::Kind::cacheNotWritten);

    // The blocking directory has a child, which plain remove would refuse.
    fs::remove_all(file(baked, ".blades"));
    ASSERT_TRUE(storeAndWait(baked));
    const auto loaded = PlateCache::load(*testing::deepBakeGpu(), baked.settings, baked.theme);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->blades);
    platform::StoreNotice::resetForTesting();
    platform::Log::setShared(nullptr);
}

// A plate baked for one path is never shown on the other: the deep path's plate leaves the near grass to live blades
// the flat path does not draw, and the flat path's plate would hide the live blades under baked ones.
TEST_F(PlateCacheRoundTrip, ASetBakedForTheOtherPathIsAMiss) {
    ASSERT_TRUE(testing::deepBakeGpu());
    const BakeSettings settings{40, 24, 1, 7, true};
    const Baked deep = bake(settings, scene::Theme::golden(), testing::deepBakeGpu());
    ASSERT_FALSE(deep.meadow.holdsLiveZone);
    ASSERT_TRUE(storeAndWait(deep));
    // Settings and theme are the same as in the store. The flat path looks for the name ending in
    // "-whole", and only the deep set exists so far.
    EXPECT_FALSE(PlateCache::load(*bakeGpu(), settings, deep.theme)) << "the flat path took a plate with a hole";
    const std::optional<Meadow> deepHit = PlateCache::load(*testing::deepBakeGpu(), settings, deep.theme);
    ASSERT_TRUE(deepHit);
    EXPECT_FALSE(deepHit->holdsLiveZone);

    const Baked flat = bake(settings, scene::Theme::golden());
    ASSERT_TRUE(flat.meadow.holdsLiveZone);
    ASSERT_TRUE(storeAndWait(flat));
    const std::optional<Meadow> flatHit = PlateCache::load(*bakeGpu(), settings, flat.theme);
    ASSERT_TRUE(flatHit);
    EXPECT_TRUE(flatHit->holdsLiveZone);
    EXPECT_EQ(flatHit->plate->read(0), flat.meadow.plate->read(0));
    // Loaded again after the flat store to show that it did not overwrite the deep set.
    const std::optional<Meadow> deepAgain = PlateCache::load(*testing::deepBakeGpu(), settings, deep.theme);
    ASSERT_TRUE(deepAgain);
    EXPECT_EQ(deepAgain->plate->read(0), deep.meadow.plate->read(0)) << "each path keeps its own set";
}

TEST_F(PlateCacheRoundTrip, BundledPlatesAreReadWithoutTouchingTheirDates) {
    const Baked baked = bake({40, 24, 1, 7, true}, scene::Theme::golden());
    ASSERT_TRUE(storeAndWait(baked));
    const fs::path folder = file(baked, ".plate").parent_path();
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(5);
    // Set after the store, which has just dated the files itself.
    for (const char* ext : {".plate", ".field"}) fs::last_write_time(file(baked, ext), past);
    // Given a folder, the load leaves the dates alone. This has to come before the plain load
    // below, which moves them to the present.
    ASSERT_TRUE(PlateCache::load(*bakeGpu(), baked.settings, baked.theme, folder));
    EXPECT_EQ(fs::last_write_time(file(baked, ".plate")), past);
    ASSERT_TRUE(PlateCache::load(*bakeGpu(), baked.settings, baked.theme));
    EXPECT_GT(fs::last_write_time(file(baked, ".plate")), past) << "a cache hit keeps its set from being pruned";
    TemporaryFolder empty;
    // The set is still in the cache at this point, so a named folder is searched alone, without
    // falling back to the cache.
    EXPECT_FALSE(PlateCache::load(*bakeGpu(), baked.settings, baked.theme, empty.path()));
}

TEST_F(PlateCacheRoundTrip, TheSnowSceneStoresItsTreeAndMissesWhenTheBoxChanges) {
    BakeTree tree;
    tree.base = scene::Terrain::point(-2.85f, -14.3f);
    // A few tufts and lumps are enough to bake a picture.
    for (int i = 0; i < 12; ++i) {
        // Twelve steps of 0.52 radians make 6.24, just under a full turn, while the height climbs
        // from 0.3 to 2.5. The parts wind once around the trunk, so the picture has content on all
        // sides.
        const float a = static_cast<float>(i) * 0.52f;
        const float y = 0.3f + 0.2f * static_cast<float>(i);
        tree.sprays.push_back({scene::float4{tree.base.x, tree.base.y + y, tree.base.z, 0.5f},
                               scene::float4{std::cos(a) * 0.9f, -0.1f, std::sin(a) * 0.9f, 0.5f},
                               scene::float4{0, 0.05f, 0, 0.5f}});
        tree.lumps.push_back({scene::float4{tree.base.x + std::cos(a) * 0.5f, tree.base.y + y, tree.base.z, 0.3f},
                              scene::float4{0.1f, 0, 0, 0.2f}, scene::float4{0, 0, 0.08f, 0.05f}});
        tree.lamps.push_back({tree.base.x + std::cos(a) * 0.6f, tree.base.y + y, tree.base.z + std::sin(a) * 0.6f, 1});
    }
    // The tree is static state that both the box and the bake read, so it has to be installed
    // before either is asked for.
    BakeTree::install(tree);
    const BakeSettings settings{96, 60, 1, 7, true};
    const std::optional<TreeBox> box = Baker::treeBox(settings, scene::Theme::christmas());
    ASSERT_TRUE(box);
    // The installed tree does not matter to a theme whose scene has none.
    EXPECT_FALSE(Baker::treeBox(settings, scene::Theme::golden()));
    const Baked baked = bake(settings, scene::Theme::christmas());
    ASSERT_TRUE(baked.meadow.tree);
    EXPECT_EQ(baked.meadow.tree->box, *box);
    EXPECT_EQ(baked.meadow.tree->texture->width(), box->width);
    ASSERT_TRUE(storeAndWait(baked));
    const std::optional<Meadow> loaded = PlateCache::load(*bakeGpu(), settings, baked.theme);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded->tree);
    EXPECT_EQ(loaded->tree->texture->read(0), baked.meadow.tree->texture->read(0));

    // A tree standing nearer makes a larger box: the stored picture no longer fits.
    BakeTree moved = tree;
    // Only z changes, from -14.3 to -9.0.
    moved.base = scene::Terrain::point(-2.85f, -9.0f);
    BakeTree::install(moved);
    const std::optional<TreeBox> movedBox = Baker::treeBox(settings, baked.theme);
    // The outcome is kept in a variable so that the tree can be removed before any assertion is
    // able to end the test.
    const bool missed = !PlateCache::load(*bakeGpu(), settings, baked.theme);
    BakeTree::install(std::nullopt);
    ASSERT_TRUE(movedBox);
    EXPECT_NE(movedBox->width * movedBox->height, box->width * box->height);
    EXPECT_TRUE(missed);
}

TEST_F(PlateCacheRoundTrip, OnlyCompleteAndSoundBakesAreStored) {
    // The third setting is 2, so the bake is complete after two calls of encode(1). The store is
    // tried after none, one and both.
    Baker baker(bakeGpu(), {40, 24, 2, 7, true}, scene::Theme::golden());
    platform::ManualRunLoop loop;
    EXPECT_FALSE(PlateCache::store(baker, {}, &loop));
    baker.encode(1)->waitUntilCompleted();
    EXPECT_FALSE(PlateCache::store(baker, {}, &loop)) << "half a bake is not kept";
    baker.encode(1)->waitUntilCompleted();
    EXPECT_TRUE(PlateCache::store(baker, {}, &loop));
    // Waits for the accepted store, since the writer would otherwise still be at work while the
    // local loop and the temporary root are destroyed.
    PlateCache::io().waitUntilIdle();
}

// A draft is a whole-looking set of its size and theme; kept, it would be loaded for good instead of the finished one.
TEST_F(PlateCacheRoundTrip, ADraftIsNeverStored) {
    Baked baked = bake({40, 24, 1, 7, false}, scene::Theme::golden());
    // The bake itself is finished, so the flag alone is what stops the store. Cleared below, the
    // very same meadow is accepted.
    baked.meadow.draft = true;
    EXPECT_FALSE(storeAndWait(baked));
    EXPECT_FALSE(fs::exists(file(baked, ".plate")));
    EXPECT_FALSE(PlateCache::load(*bakeGpu(), baked.settings, baked.theme));
    baked.meadow.draft = false;
    EXPECT_TRUE(storeAndWait(baked));
    EXPECT_TRUE(PlateCache::load(*bakeGpu(), baked.settings, baked.theme));
}

TEST_F(PlateCacheRoundTrip, AStoreKeepsTheFiveNewestGroups) {
    const fs::path folder = root.path() / "plates-gallery";
    fs::create_directories(folder);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (int i = 0; i < 6; ++i) {
        // The cache prunes by name and date, so one letter is enough content. The dates run from
        // 60 minutes ago for s0 to 55 for s5.
        const fs::path p = folder / ("v16-10x10-p1-s" + std::to_string(i) + "-golden.plate");
        std::ofstream(p) << "x";
        fs::last_write_time(p, old + std::chrono::minutes(i));
    }
    // Written just now, so only its version prefix can explain its removal.
    std::ofstream(folder / "v9-10x10-p1-s0-golden.field") << "x";
    const Baked baked = bake({20, 12, 1, 7, true}, scene::Theme::golden());
    // The store also prunes, and by the time its result is in, that is done. Seven groups are then
    // cut to five: the new one and s5 down to s2.
    ASSERT_TRUE(storeAndWait(baked));
    EXPECT_TRUE(fs::exists(file(baked, ".plate")));
    EXPECT_FALSE(fs::exists(folder / "v9-10x10-p1-s0-golden.field"));
    EXPECT_FALSE(fs::exists(folder / "v16-10x10-p1-s0-golden.plate"));
    EXPECT_FALSE(fs::exists(folder / "v16-10x10-p1-s1-golden.plate"));
    for (int i = 2; i < 6; ++i) EXPECT_TRUE(fs::exists(folder / ("v16-10x10-p1-s" + std::to_string(i) + "-golden.plate")));
}

} // namespace
} // namespace fernlow::render
