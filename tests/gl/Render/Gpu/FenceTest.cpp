#include "Render/Gpu/Fence.h"
#include "Render/Gpu/GPU.h"
#include "Render/Gpu/Gl.h"

#include "gl/Render/Gpu/GpuTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace fernlow::render {
namespace {

using std::chrono::steady_clock;

TEST(GPUFence, IsPassedOnceTheGpuHasDoneTheWorkBeforeIt) {
    auto gpu = testing::makeGpu();
    ASSERT_TRUE(gpu);
    Fence fence;
    EXPECT_TRUE(fence.wait());
    glClearColor(0.2f, 0.4f, 0.6f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    fence.insert();
    EXPECT_TRUE(fence.isPending());
    EXPECT_TRUE(fence.wait());
    EXPECT_FALSE(fence.isPending());
}

// With no context current a wait reaches no driver and hears nothing it knows; it used to ask again for ever.
TEST(GPUFence, AWaitWithNoContextCurrentGivesUpAtOnceAndDropsTheMark) {
    auto gpu = testing::makeGpu();
    ASSERT_TRUE(gpu);
    Fence fence;
    fence.insert();
    ASSERT_TRUE(fence.isPending());
    gpu->context().doneCurrent();
    const steady_clock::time_point start = steady_clock::now();
    EXPECT_FALSE(fence.wait());
    EXPECT_LT(steady_clock::now() - start, Fence::waitLimit);
    EXPECT_FALSE(fence.isPending());

    // A wait without a limit, as a bake pass has, ends so as well.
    ASSERT_TRUE(gpu->makeCurrent());
    fence.insert();
    gpu->context().doneCurrent();
    const steady_clock::time_point again = steady_clock::now();
    EXPECT_FALSE(fence.wait(Fence::noLimit));
    EXPECT_LT(steady_clock::now() - again, Fence::waitLimit);
    ASSERT_TRUE(gpu->makeCurrent());
}

TEST(GPUFence, AWaitKeepsItsLimitEvenWhenItIsZero) {
    auto gpu = testing::makeGpu();
    ASSERT_TRUE(gpu);
    Fence fence;
    fence.insert();
    // Passed or given up, at once either way, and nothing is left to wait for.
    const steady_clock::time_point start = steady_clock::now();
    (void)fence.wait(steady_clock::duration::zero());
    EXPECT_LT(steady_clock::now() - start, Fence::waitLimit);
    EXPECT_FALSE(fence.isPending());
}

} // namespace
} // namespace fernlow::render
