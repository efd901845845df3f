/*
 * Checks how a bake is fitted into the memory a machine has free. BakerMemory::plan turns a count
 * of free bytes into a choice: whether blades are stored, and how many instances go in a run. The
 * later tests hold that choice against real Bakers, the bytes counted in GpuMemoryLedger and the
 * pixels baked. The memory source is shared static state, so a test sets it before it constructs
 * the Baker that is to plan by it.
 */
#include "gl/Render/Bake/BakeTestSupport.h"

#include "Platform/MemoryRoom.h"
#include "Render/Bake/Baker.h"
#include "Render/Bake/BakerMemory.h"
#include "Render/Gpu/GpuMemoryLedger.h"

#include <gtest/gtest.h>

namespace fernlow::render {
namespace {

using testing::bakeGpu;
constexpr std::uint64_t MiB = BakerMemory::MiB;

// A machine with only so much memory free, as a test says.
class FakeRoom final : public platform::MemoryRoomSource {
public:
    // An empty optional stands for a machine whose free memory cannot be told, which is not the
    // same as zero bytes free.
    explicit FakeRoom(std::optional<std::uint64_t> free) : free_(free) {}
    platform::MemoryRoom read() const override { return {std::nullopt, std::nullopt, free_}; }

private:
    std::optional<std::uint64_t> free_;
};

// Puts the system's memory back after each test.
class BakerMemoryTest : public ::testing::Test {
protected:
    // The source outlives the fixture, so a fake left in place would decide the plans of tests run
    // later in the same process.
    ~BakerMemoryTest() override { BakerMemory::setSource(nullptr); }
    static void freeMemory(std::optional<std::uint64_t> bytes) {
        BakerMemory::setSource(std::make_shared<FakeRoom>(bytes));
    }
};

// The bound of passes + 4 calls, 6 for a bake of 2 passes, turns a bake that never completes into
// a failure instead of a hang. A failed ASSERT leaves only this helper; the calling test goes on.
void bakeAll(Baker& baker) {
    for (int calls = 0; !baker.isComplete() && calls < baker.settings().passes + 4; ++calls) {
        std::shared_ptr<CommandBuffer> commands = baker.encode(1);
        ASSERT_TRUE(commands);
        commands->waitUntilCompleted();
    }
    ASSERT_TRUE(baker.isComplete());
}

TEST_F(BakerMemoryTest, LessMemoryGivesShorterRunsThenBladesPerVertexThenNoBake) {
    const BakeSettings desktop{960, 540, 64, 7, false};
    // The free memory at which a plan just fits.
    const auto enoughFor = [&](bool stores, int run) {
        // Only headroomShare of the free memory may be used, so the peak is divided by it, and the
        // + 1 makes up for the cast rounding down. With a share of 0.9, a peak of 900 gives 1001;
        // the cases that take 2 off get 999, of which 899.1 is usable, just too little.
        return static_cast<std::uint64_t>(static_cast<double>(BakerMemory::peakBytes(desktop, stores, run)) /
                                          BakerMemory::headroomShare) + 1;
    };
    constexpr int usualRun = BakerMemory::usualRun;
    struct Case {
        const char* name;
        std::optional<std::uint64_t> free;
        bool fits;
        bool storesBlades;
        int run;
    };
    // The rows follow the order in which plans are given up: stored blades keep their place
    // through shorter runs, then blades per vertex begin again at the usual run. When nothing
    // fits, the plan still names the last one tried, with fits false.
    const Case cases[] = {
        {"memory not known", std::nullopt, true, true, usualRun},
        {"plenty", 16384 * MiB, true, true, usualRun},
        {"just enough for the usual bake", enoughFor(true, usualRun), true, true, usualRun},
        {"a little short", enoughFor(true, usualRun) - 2, true, true, usualRun / 2},
        {"short of the shortest stored run", enoughFor(true, BakerMemory::shortestRun) - 2, true, false, usualRun},
        {"short of every plan", enoughFor(false, BakerMemory::shortestRun) - 2, false, false,
         BakerMemory::shortestRun},
        {"hardly anything", 64 * MiB, false, false, BakerMemory::shortestRun},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BakerMemory::Plan plan = BakerMemory::plan(desktop, c.free);
        EXPECT_EQ(plan.fits, c.fits);
        EXPECT_EQ(plan.storesBlades, c.storesBlades);
        EXPECT_EQ(plan.instancesPerRun, c.run);
        // A plan that does not fit is over the share by definition, and unknown memory gives no
        // bound to hold it to.
        if (c.free && c.fits) {
            EXPECT_LE(static_cast<double>(plan.peakBytes), static_cast<double>(*c.free) * BakerMemory::headroomShare);
        }
    }
    // A machine of 1 GiB: a desktop bake fits beside the program's quarter of a gigabyte, blades stored.
    const BakerMemory::Plan small = BakerMemory::plan(desktop, 1024 * MiB - 250 * MiB);
    EXPECT_TRUE(small.fits);
    EXPECT_TRUE(small.storesBlades);
}

// The estimate is what the plan stands on: it must hold the GL objects a bake really makes, give or take a little.
TEST_F(BakerMemoryTest, TheObjectEstimateMatchesWhatABakeMakes) {
    auto gpu = bakeGpu();
    ASSERT_TRUE(gpu);
    for (bool stores : {true, false}) {
        SCOPED_TRACE(stores ? "stored blades" : "blades per vertex");
        // Exactly the peak of the shortest stored run is still too little, because only a share of
        // it may be used. That pushes the second round to blades per vertex.
        freeMemory(stores ? std::nullopt : std::optional<std::uint64_t>(BakerMemory::peakBytes(
                                                {320, 180, 2, 7, false}, true, BakerMemory::shortestRun)));
        const BakeSettings settings{320, 180, 2, 7, false};
        // The ledger counts the whole process, so what already lives is taken off later.
        const std::size_t before = GpuMemoryLedger::totalBytes();
        std::size_t most = before;
        {
            // The inner scope destroys this baker before the next round takes its own starting
            // total.
            Baker baker(gpu, settings, scene::Theme::golden());
            ASSERT_EQ(baker.storesBlades(), stores);
            for (int calls = 0; !baker.isComplete() && calls < 6; ++calls) {
                std::shared_ptr<CommandBuffer> commands = baker.encode(1);
                ASSERT_TRUE(commands);
                commands->waitUntilCompleted();
                most = std::max(most, GpuMemoryLedger::totalBytes());
            }
        }
        const double made = static_cast<double>(most - before);
        const double estimated = static_cast<double>(BakerMemory::objectBytes(settings, stores));
        // For 100 MiB made, the estimate must lie between 85 and 125 MiB. Too low is the worse
        // side, since it would let through a plan that does not fit.
        EXPECT_GT(estimated, made * 0.85);
        EXPECT_LT(estimated, made * 1.25);
    }
}

TEST_F(BakerMemoryTest, AShortMachinesBakerShapesBladesPerVertexInShortRuns) {
    auto gpu = bakeGpu();
    ASSERT_TRUE(gpu);
    const BakeSettings settings{160, 90, 1, 7, true};
    const std::uint64_t free = BakerMemory::peakBytes(settings, true, BakerMemory::shortestRun);
    freeMemory(free);
    const BakerMemory::Plan plan = BakerMemory::plan(settings, free);
    ASSERT_TRUE(plan.fits);
    Baker baker(gpu, settings, scene::Theme::golden());
    EXPECT_FALSE(baker.storesBlades());
    EXPECT_EQ(baker.instancesPerRun(), plan.instancesPerRun);
    // The first baker has been checked by now; the new source is for the one constructed next.
    freeMemory(std::nullopt);
    Baker usual(gpu, settings, scene::Theme::golden());
    EXPECT_TRUE(usual.storesBlades());
    EXPECT_EQ(usual.instancesPerRun(), BakerMemory::usualRun);
}

// Runs only bound what waits for the rasteriser: the meadow is the very one a whole draw per view bakes.
TEST_F(BakerMemoryTest, BladesDrawnInRunsBakeTheSamePlatesAsOneDrawPerView) {
    auto gpu = bakeGpu();
    ASSERT_TRUE(gpu);
    for (bool stores : {true, false}) {
        SCOPED_TRACE(stores ? "stored blades" : "blades per vertex");
        const BakeSettings settings{160, 90, 2, 7, true};
        Baker whole(gpu, settings, scene::Theme::golden());
        // Storage and run length are set by hand on both bakers, so this machine's own free memory
        // does not decide what is compared.
        whole.setStoresBlades(stores);
        whole.setInstancesPerRun(0);
        Baker runs(gpu, settings, scene::Theme::golden());
        runs.setStoresBlades(stores);
        // Runs that do not divide the blades, so the last one is short.
        runs.setInstancesPerRun(7919);
        bakeAll(whole);
        bakeAll(runs);
        const Meadow a = whole.meadow();
        const Meadow b = runs.meadow();
        // The bytes must match exactly, with no tolerance. Comparing inside EXPECT_TRUE keeps a
        // failure from printing whole textures.
        EXPECT_TRUE(a.plate->read(0) == b.plate->read(0)) << "plate";
        EXPECT_TRUE(a.field->read(0) == b.field->read(0)) << "field";
    }
}

} // namespace
} // namespace fernlow::render
