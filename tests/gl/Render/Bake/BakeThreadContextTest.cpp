// The bake thread's own context lives only while a bake holds it: a software rasteriser's context keeps the last
// pass's targets and its scene memory for as long as it lives.

#include "Render/Bake/BakeThread.h"
#include "Render/Gpu/GPU.h"
#include "Render/Gpu/Gl.h"

#include "gl/Render/Gpu/GpuTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace fernlow::render {
namespace {

TEST(BakeThreadContext, IsLetGoOfOnceNothingHoldsItAndMadeAgainForTheNextHold) {
    auto main = testing::makeGpu();
    ASSERT_TRUE(main);
    auto made = BakeThread::make(*main);
    ASSERT_TRUE(made) << made.error().message;
    std::shared_ptr<BakeThread> thread = made.value();
    const std::vector<std::uint8_t> texels(4 * 4 * 4, 77);

    std::shared_ptr<Texture> picture;
    BakeThread::Hold first = thread->hold();
    BakeThread::Hold second = thread->hold();
    thread->async([&](const std::shared_ptr<const GPU>& gpu) {
        ASSERT_TRUE(gpu);
        picture = gpu->texture(PixelFormat::rgba8Unorm, 4, 4, TextureUsage::shaderRead, "made on the bake thread");
        picture->replace(0, texels);
        glFinish();
    });
    first.reset();
    thread->waitUntilIdle();
    EXPECT_TRUE(thread->hasContext()) << "one bake still holds it";

    // A hold that a task carries goes when the task has run.
    thread->async([hold = std::move(second)](const std::shared_ptr<const GPU>& gpu) { EXPECT_TRUE(gpu); });
    thread->waitUntilIdle();
    EXPECT_FALSE(thread->hasContext());
    EXPECT_FALSE(thread->unavailable());
    // What the thread made belongs to the share group and outlives the thread's context.
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->read(0), texels);

    // The next bake gets a new context of the share group, and sees what the old one made.
    {
        BakeThread::Hold again = thread->hold();
        EXPECT_TRUE(thread->hasContext());
        std::vector<std::uint8_t> seen;
        thread->async([&](const std::shared_ptr<const GPU>& gpu) {
            ASSERT_TRUE(gpu);
            seen = picture->read(0);
        });
        thread->waitUntilIdle();
        EXPECT_EQ(seen, texels);
    }
    thread->waitUntilIdle();
    EXPECT_FALSE(thread->hasContext());
}

TEST(BakeThreadContext, WithoutAContextMakerTheFirstContextStays) {
    auto main = testing::makeGpu();
    ASSERT_TRUE(main);
    auto context = main->context().makeShared();
    ASSERT_TRUE(context) << context.error().message;
    GPUOptions options;
    options.library = &main->library();
    BakeThread thread(std::move(context).value(), options, "bake-test");
    thread.hold().reset();
    bool ran = false;
    thread.async([&](const std::shared_ptr<const GPU>& gpu) { ran = gpu != nullptr; });
    thread.waitUntilIdle();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(thread.hasContext());
}

} // namespace
} // namespace fernlow::render
