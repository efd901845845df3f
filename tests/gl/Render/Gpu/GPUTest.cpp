/*
 * Exercises the GPU object and what it hands out: context and options, shader lookup, textures,
 * buffers, the memory ledger, command buffers and pipelines. Tests make their own headless GPU,
 * create objects through it, and check them through the wrapper and, where it matters, through raw
 * GL queries on the object's id. Two kinds of failure are kept apart: make calls return an empty
 * result or an error, while looking up a missing function or failing in texture() ends the
 * program, which the death tests watch from a child process.
 */
#include "Render/Gpu/BlitEncoder.h"
#include "Render/Gpu/GPU.h"
#include "Render/Gpu/GpuMemoryLedger.h"
#include "Render/Gpu/Gl.h"
#include "Render/Gpu/RenderEncoder.h"

#include "gl/Render/Gpu/GpuTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace fernlow::render {
namespace {

// Asks GL itself for the name, so it shows that a label reached the driver and isn't merely kept
// by the wrapper. The length leaves out the closing zero; an object without a label gives an empty
// string.
std::string objectLabel(GLenum kind, unsigned id) {
    char text[256] = {};
    GLsizei length = 0;
    glGetObjectLabel(kind, id, sizeof text, &length, text);
    return std::string(text, static_cast<std::size_t>(length));
}

TEST(GPUContext, IsOpenGL45CoreWithTheConventionsSet) {
    auto gpu = testing::makeGpu();
    ASSERT_TRUE(gpu);
    EXPECT_TRUE(gpu->context().isCurrent());
    GLint major = 0, minor = 0, profile = 0, origin = 0, depth = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    glGetIntegerv(GL_CLIP_ORIGIN, &origin);
    glGetIntegerv(GL_CLIP_DEPTH_MODE, &depth);
    // Folds the version into one number, so 4.5 gives 45 and 4.6 gives 46, and later versions pass
    // too.
    EXPECT_GE(major * 10 + minor, 45);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    // GL starts with a lower-left origin and a depth range of -1 to 1, so these two values show
    // that the setup changed them.
    EXPECT_EQ(origin, GL_UPPER_LEFT);
    EXPECT_EQ(depth, GL_ZERO_TO_ONE);
    // Off by default in desktop GL. Without it, writes to sRGB targets would be stored as linear
    // values.
    EXPECT_TRUE(glIsEnabled(GL_FRAMEBUFFER_SRGB));
    EXPECT_GE(gpu->capabilities().maxTextureSize, 4096);
    EXPECT_EQ(gpu->queue().label(), "main");
}

// Unified memory is decided by an explicit option first, then by the path, then by the renderer.
// The expected values are worked out from the capabilities, so the test holds on machines with and
// without four-sample support.
TEST(GPUContext, UnifiedMemoryFollowsTheOptionThePathOrTheRenderer) {
    auto gpu = testing::makeGpu();
    ASSERT_TRUE(gpu);
    const bool samples = gpu->capabilities().maxSamples >= 4;
    // A software rasteriser takes the flat path unless told otherwise.
    EXPECT_EQ(gpu->hasUnifiedMemory(), samples && !gpu->capabilities().software);
    EXPECT_EQ(gpu->capabilities().software, GPUOptions::isSoftwareRenderer(gpu->capabilities().renderer));
    auto without = testing::makeGpu(testing::withUnifiedMemory(false));
    ASSERT_TRUE(without);
    EXPECT_FALSE(without->hasUnifiedMemory());
    auto deep = testing::makeGpu(testing::withPath(CompositionPath::deep));
    ASSERT_TRUE(deep);
    // Asking for the deep path brings unified memory even on a software renderer, but only with at
    // least four samples. Otherwise the request falls back to flat.
    EXPECT_EQ(deep->hasUnifiedMemory(), samples);
    EXPECT_EQ(deep->compositionPath(), samples ? CompositionPath::deep : CompositionPath::flat);
    auto flat = testing::makeGpu(testing::withPath(CompositionPath::flat));
    ASSERT_TRUE(flat);
    EXPECT_FALSE(flat->hasUnifiedMemory());
    // The option wins over the path.
    GPU::Options both = testing::withPath(CompositionPath::flat);
    // Set against the flat path, which by itself gives false as checked just above, so a true
    // result can come only from the option.
    both.unifiedMemory = true;
    auto forced = testing::makeGpu(both);
    ASSERT_TRUE(forced);
    EXPECT_TRUE(forced->hasUnifiedMemory());
}

// Letter case must not matter, as LLVMPIPE shows. The Radeon name mentions LLVM without being a
// software renderer, so a match on "llvm" alone would be too wide. An empty name counts as
// hardware.
TEST(GPUContext, NamesMesasSoftwareRasterisersAsSoftware) {
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer (swrast)", true},
        {"LLVMPIPE", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(GPUOptions::isSoftwareRenderer(c.renderer), c.software) << c.renderer;
}

// Letter case is ignored. An unknown or empty word gives nullopt and not automatic, so a caller
// can tell a mistyped word from a real choice.
TEST(GPUContext, ReadsTheCompositionPathWords) {
    EXPECT_EQ(GPUOptions::parsePath("flat"), CompositionPath::flat);
    EXPECT_EQ(GPUOptions::parsePath("Deep"), CompositionPath::deep);
    EXPECT_EQ(GPUOptions::parsePath("auto"), CompositionPath::automatic);
    EXPECT_EQ(GPUOptions::parsePath("fast"), std::nullopt);
    EXPECT_EQ(GPUOptions::parsePath(""), std::nullopt);
}

TEST(GPUContext, AnEmptyShaderLibraryGivesNoContext) {
    const ShaderLibrary empty({});
    // makeHeadless returns an error here instead of stopping the program, and the message has to
    // say that the library was the cause.
    auto made = GPU::makeHeadless(testing::withLibrary(&empty));
    ASSERT_FALSE(made);
    EXPECT_NE(made.error().message.find("shader library"), std::string::npos);
}

TEST(GPUContext, AnAdoptedContextThatCannotBeMadeCurrentGivesNoContext) {
    // A context owner whose makeCurrent always fails. Its reason must reach the caller word for
    // word behind the GPU's own prefix.
    class Refusing final : public GlContextOwner {
    public:
        platform::Result<void> makeCurrent() override { return platform::Error("display gone"); }
        void doneCurrent() override {}
        bool isCurrent() const override { return false; }
        void* procAddress(const char*) const override { return nullptr; }
    };
    auto made = GPU::adopt(std::make_unique<Refusing>());
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message, "No GPU context: display gone");
    // A null owner is refused with a failed result too, not a crash.
    EXPECT_FALSE(GPU::adopt(nullptr));
}

TEST(GPUFunction, FindsEveryStageByName) {
    auto gpu = testing::makeGpu();
    ASSERT_TRUE(gpu);
    const ShaderSource& plate = gpu->function("plateFS");
    EXPECT_STREQ(plate.name, "plateFS");
    EXPECT_EQ(plate.stage, ShaderStage::fragment);
    EXPECT_EQ(gpu->function("plateSkyVS").stage, ShaderStage::vertex);
}

// The GPU is made inside the death statement, so it lives in the child process. If it can't be
// made there, the block ends without dying and the expectation fails, so a missing context can't
// pass for the right death.
TEST(GPUFunctionDeathTest, AMissingNameStopsTheProgramNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto gpu = GPU::makeHeadless();
            if (gpu) gpu.value()->function("meadowGlitterFS");
        },
        "Missing shader function meadowGlitterFS");
    // An include is not a function.
    EXPECT_DEATH(
        {
            auto gpu = GPU::makeHeadless();
            if (gpu) gpu.value()->function("Records");
        },
        "Missing shader function Records");
}

TEST(GPUTexture, SizesBelowOneAreRaisedAndTheDefaultsHold) {
    auto gpu = testing::makeGpu();
    ASSERT_TRUE(gpu);
    struct Case {
        int width, height, expectedWidth, expectedHeight;
    };
    // Each side is raised to 1 on its own: 7 by -3 becomes 7 by 1, and a side that is already
    // valid stays as given.
    for (Case c : {Case{0, 5, 1, 5}, Case{7, -3, 7, 1}, Case{-1, 0, 1, 1}, Case{640, 480, 640, 480}}) {
        auto texture = gpu->texture(PixelFormat::rgba16Float, c.width, c.height, TextureUsage::shaderRead, "sized");
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->width(), c.expectedWidth);
        EXPECT_EQ(texture->height(), c.expectedHeight);
        EXPECT_EQ(texture->mipLevels(), 1);
    }
    auto plain = gpu->texture(PixelFormat::bgra8UnormSrgb, 4, 4, TextureUsage::shaderRead, "plain");
    EXPECT_EQ(plain->storage(), StorageMode::privateGpu);
    EXPECT_EQ(plain->label(), "plain");
    // The label is checked twice: as the wrapper remembers it, and as GL holds it for the
    // texture's id.
    EXPECT_EQ(objectLabel(GL_TEXTURE, plain->id()), "plain");
    auto shared = gpu->texture(PixelFormat::r8Unorm, 4, 4, TextureUsage::shaderRead, "shared", StorageMode::shared);
    EXPECT_EQ(shared->storage(), StorageMode::shared);
}

TEST(GPUTexture, DescriptorsWithMipsAndSamples) {
    auto gpu = testing::makeGpu();
    ASSERT_TRUE(gpu);
    TextureDescriptor mipped;
    mipped.width = 300;
    mipped.height = 20;
    // Levels halve and round down until both sides reach 1. The longer side decides: 300, 150, 75,
    // 37, 18, 9, 4, 2, 1 makes nine levels. At level 3 the height is 20 / 8, rounded down to 2.
    mipped.mipLevels = TextureDescriptor::fullMipCount(300, 20);
    auto texture = gpu->makeTexture(mipped);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->mipLevels(), 9);
    EXPECT_EQ(texture->widthAt(8), 1);
    EXPECT_EQ(texture->heightAt(3), 2);
    EXPECT_TRUE(texture->label().empty());

    TextureDescriptor samples;
    samples.type = TextureType::texture2DMultisample;
    samples.format = PixelFormat::depth32Float;
    samples.sampleCount = 4;
    samples.usage = TextureUsage::renderTarget;
    samples.storage = StorageMode::memoryless;
    EXPECT_TRUE(gpu->makeTexture(samples));

    // One level more than the size allows. makeTexture answers with an empty result, whereas
    // texture() ends the program when an allocation fails.
    TextureDescriptor tooManyLevels = mipped;
    tooManyLevels.mipLevels = 10;
    EXPECT_FALSE(gpu->makeTexture(tooManyLevels));
    TextureDescriptor huge;
    // One past the driver's own limit, so the case holds on any machine whatever that limit is.
    huge.width = gpu->capabilities().maxTextureSize + 1;
    EXPECT_FALSE(gpu->makeTexture(huge));
}

TEST(GPUTextureDeathTest, AFailedAllocationStopsTheProgramNamingTheLabel) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto gpu = GPU::makeHeadless();
            if (gpu) gpu.value()->texture(PixelFormat::rgba16Float, 1 << 20, 4, TextureUsage::shaderRead, "sky sheet");
        },
        "Texture allocation failed: sky sheet");
}

// The bytes count up from 1, so each value tells its own place. A row is 3 * 4 = 12 bytes, and the
// region at (1, 1) starts at byte (1 * 3 + 1) * 4 = 16, which holds 17.
TEST(GPUTexture, UploadsAndReadBacksKeepTheRowOrder) {
    auto gpu = testing::makeGpu();
    ASSERT_TRUE(gpu);
    auto texture = gpu->texture(PixelFormat::bgra8Unorm, 3, 2, TextureUsage::shaderRead, "rows");
    const std::vector<std::uint8_t> rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                            13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    texture->replace(0, rows);
    EXPECT_EQ(texture->read(0), rows);
    // A region of the second row, and a padded upload into it.
    EXPECT_EQ(texture->read(0, 1, 1, 2, 1), (std::vector<std::uint8_t>{17, 18, 19, 20, 21, 22, 23, 24}));
    const std::vector<std::uint8_t> padded = {90, 91, 92, 93, 0, 0, 0, 0};
    // The last argument is the row length in bytes. One pixel needs only four of the eight, and
    // the zeros after it are padding that must not reach the texture.
    texture->replace(0, 2, 0, 1, 1, padded, 8);
    EXPECT_EQ(texture->read(0, 2, 0, 1, 1), (std::vector<std::uint8_t>{90, 91, 92, 93}));
}

TEST(GPUBuffer, SharedBuffersAreMappedAndZeroed) {
    auto gpu = testing::makeGpu();
    ASSERT_TRUE(gpu);
    auto shared = gpu->makeBuffer(64, StorageMode::shared, "records");
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->length(), 64u);
    EXPECT_EQ(objectLabel(GL_BUFFER, shared->id()), "records");
    auto* bytes = static_cast<std::uint8_t*>(shared->contents());
    // Checked before the first write: a shared buffer made from a size alone starts as zeros.
    EXPECT_EQ(std::count(bytes, bytes + 64, 0), 64);
    // Written through the mapped pointer and read back through GL with no unmap or flush between,
    // so the mapping has to stay valid and its writes visible while the buffer is in use.
    bytes[5] = 42;
    std::uint8_t seen = 0;
    glGetNamedBufferSubData(shared->id(), 5, 1, &seen);
    EXPECT_EQ(seen, 42);

    const std::vector<std::uint8_t> data = {9, 8, 7};
    auto copy = gpu->makeBuffer(data, StorageMode::privateGpu, "private");
    ASSERT_TRUE(copy);
    std::uint8_t back[3] = {};
    glGetNamedBufferSubData(copy->id(), 0, 3, back);
    EXPECT_EQ(back[2], 7);
    // A length of zero gives no buffer at all, so callers with nothing to store must expect an
    // empty result.
    EXPECT_FALSE(gpu->makeBuffer(0, StorageMode::shared, "empty"));
}

TEST(GPUBuffer, AnyBufferIsReadBackWhole) {
    auto gpu = testing::makeGpu();
    ASSERT_TRUE(gpu);
    const std::vector<std::uint8_t> data = {9, 8, 7, 6, 5};
    auto kept = gpu->makeBuffer(data, StorageMode::privateGpu, "private");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->read(), data);
    auto shared = gpu->makeBuffer(data, StorageMode::shared, "shared");
    ASSERT_TRUE(shared);
    // Changes the last byte after creation, so read() must return what the buffer holds now and
    // not the data it was made from.
    static_cast<std::uint8_t*>(shared->contents())[4] = 42;
    EXPECT_EQ(shared->read(), (std::vector<std::uint8_t>{9, 8, 7, 6, 42}));
}

TEST(GpuMemoryLedger, CountsEveryTextureAndBufferWithItsBytesUntilItGoes) {
    auto gpu = testing::makeGpu();
    ASSERT_TRUE(gpu);
    // The ledger counts for the whole process. Both figures are taken after the GPU is made, so
    // whatever it allocated for itself drops out of the differences below.
    const std::size_t before = GpuMemoryLedger::totalBytes();
    const int objects = GpuMemoryLedger::objectCount();
    // Returns a copy of the first line with that label, or nullopt once no such object is left.
    auto findLine = [](const std::string& label) -> std::optional<GpuMemoryLedger::Line> {
        for (const GpuMemoryLedger::Line& line : GpuMemoryLedger::lines()) {
            if (line.label == label) return line;
        }
        return std::nullopt;
    };
    {
        auto plate = gpu->texture(PixelFormat::bgra8Unorm, 100, 50, TextureUsage::shaderRead, "ledger.plate");
        TextureDescriptor mipped;
        mipped.format = PixelFormat::rgba16Float;
        mipped.width = 64;
        mipped.height = 32;
        mipped.mipLevels = 3;
        mipped.label = "ledger.field";
        auto field = gpu->makeTexture(mipped);
        TextureDescriptor samples;
        samples.type = TextureType::texture2DMultisample;
        samples.format = PixelFormat::depth32Float;
        samples.width = 16;
        samples.height = 16;
        samples.sampleCount = 4;
        samples.usage = TextureUsage::renderTarget;
        samples.label = "ledger.samples";
        auto depth = gpu->makeTexture(samples);
        auto a = gpu->makeBuffer(1000, StorageMode::shared, "ledger.records");
        auto b = gpu->makeBuffer(24, StorageMode::privateGpu, "ledger.records");
        ASSERT_TRUE(field && depth && a && b);

        // Three levels at 8 bytes a pixel: (2048 + 512 + 128) * 8 = 21504. With 20000 for the
        // plate, 4096 for the depth samples and 1024 for the buffers, the total grows by 46624
        // bytes.
        const std::size_t fieldBytes = (64 * 32 + 32 * 16 + 16 * 8) * 8;
        EXPECT_EQ(GpuMemoryLedger::totalBytes() - before, 100u * 50 * 4 + fieldBytes + 16 * 16 * 4 * 4 + 1024);
        // Counts objects, not lines: the two buffers share one label and so one line, with a count
        // of 2 and 1000 + 24 bytes.
        EXPECT_EQ(GpuMemoryLedger::objectCount() - objects, 5);
        const auto records = findLine("ledger.records");
        ASSERT_TRUE(records);
        EXPECT_EQ(records->kind, GpuMemoryLedger::Kind::buffer);
        EXPECT_EQ(records->count, 2);
        EXPECT_EQ(records->bytes, 1024u);
        ASSERT_TRUE(findLine("ledger.field"));
        EXPECT_EQ(findLine("ledger.field")->bytes, fieldBytes);
    }
    // The block above has ended and released its objects, so both figures must be back exactly
    // where they began.
    EXPECT_EQ(GpuMemoryLedger::totalBytes(), before);
    EXPECT_EQ(GpuMemoryLedger::objectCount(), objects);
    EXPECT_FALSE(findLine("ledger.records"));
}

TEST(GPUCommandBuffer, CompletionHandlersRunWhenWaitedForOrPolled) {
    auto gpu = testing::makeGpu();
    ASSERT_TRUE(gpu);
    auto first = gpu->queue().commandBuffer();
    // A queue of its own, whose label passes on to the command buffers it makes.
    auto second = gpu->makeCommandQueue("bake")->commandBuffer();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->label(), "bake");
    int firstDone = 0, secondDone = 0;
    // Handlers run within a wait, a poll or addCompletedHandler itself, so they may safely count
    // in locals by reference. By the time one runs, the status already reads completed.
    first->addCompletedHandler([&](CommandBuffer& buffer) {
        EXPECT_EQ(buffer.status(), CommandBuffer::Status::completed);
        ++firstDone;
    });
    second->addCompletedHandler([&](CommandBuffer&) { ++secondDone; });
    EXPECT_EQ(first->status(), CommandBuffer::Status::notCommitted);
    first->commit();
    second->commit();
    second->waitUntilCompleted();
    EXPECT_EQ(secondDone, 1);
    // The earlier buffer has finished too; polling runs its handler, once.
    EXPECT_GE(gpu->pollCompletions(), 1);
    EXPECT_EQ(firstDone, 1);
    // A second poll finds nothing left, which shows that a handler is dropped once it has run.
    EXPECT_EQ(gpu->pollCompletions(), 0);
    EXPECT_EQ(firstDone, 1);
    // A handler added after completion runs at once.
    int late = 0;
    first->addCompletedHandler([&](CommandBuffer&) { ++late; });
    EXPECT_EQ(late, 1);
}

// Three ways for a pipeline to fail: a stage that doesn't compile, a fragment stage in the vertex
// slot, and too many samples. Each comes back as an error, so the program can carry on.
TEST(GPUPipeline, CompileAndLinkFailuresAreErrorsWithTheDriversWords) {
    const testing::TestLibrary library({
        {"brokenFS", ShaderStage::fragment, {}, "layout(location = 0) out vec4 c; void main() { c = nonsense; }"},
    });
    auto gpu = testing::makeGpu(testing::withLibrary(library.library()));
    ASSERT_TRUE(gpu);
    RenderPipelineDescriptor broken;
    broken.vertexFunction = "visitVS";
    broken.fragmentFunction = "brokenFS";
    broken.colorAttachments = {{PixelFormat::bgra8UnormSrgb, {}}};
    auto made = gpu->makeRenderPipeline(broken);
    ASSERT_FALSE(made);
    EXPECT_NE(made.error().message.find("brokenFS does not compile"), std::string::npos) << made.error().message;

    RenderPipelineDescriptor swapped = broken;
    swapped.vertexFunction = "plateFS";
    swapped.fragmentFunction = "plateFS";
    EXPECT_FALSE(gpu->makeRenderPipeline(swapped));

    RenderPipelineDescriptor tooManySamples = broken;
    // Puts a working fragment stage back, so the sample count is the only reason left to refuse.
    // This relies on the driver offering fewer than 64 samples.
    tooManySamples.fragmentFunction = "visitFS";
    tooManySamples.sampleCount = 64;
    EXPECT_FALSE(gpu->makeRenderPipeline(tooManySamples));
}

TEST(GPUPipeline, IsLabelledWithItsFragmentFunction) {
    auto gpu = testing::makeGpu();
    ASSERT_TRUE(gpu);
    RenderPipelineDescriptor visit;
    visit.vertexFunction = "visitVS";
    visit.fragmentFunction = "visitFS";
    visit.colorAttachments = {{PixelFormat::bgra8UnormSrgb, {}}};
    auto made = gpu->makeRenderPipeline(visit);
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_EQ(made.value()->label(), "visitFS");
    EXPECT_EQ(objectLabel(GL_PROGRAM, made.value()->program()), "visitFS");
    // The same functions link once per GPU.
    auto again = gpu->makeRenderPipeline(visit);
    ASSERT_TRUE(again);
    EXPECT_EQ(again.value()->program(), made.value()->program());
}

// Compiles the library's sources directly, without pipelines, so a broken stage is reported by
// name with the driver's log even if no other test uses it. The loop goes on after a failure, and
// one run lists them all.
TEST(GPUShaderLibrary, EveryStageCompiles) {
    auto gpu = testing::makeGpu();
    ASSERT_TRUE(gpu);
    int stages = 0;
    for (const ShaderSource& source : gpu->library().all()) {
        // Includes are pieces for other stages to pull in and have no shader kind to compile as.
        if (source.stage == ShaderStage::include) continue;
        ++stages;
        GLuint shader = glCreateShader(source.stage == ShaderStage::vertex     ? GL_VERTEX_SHADER
                                       : source.stage == ShaderStage::fragment ? GL_FRAGMENT_SHADER
                                                                               : GL_COMPUTE_SHADER);
        glShaderSource(shader, 1, &source.text, nullptr);
        glCompileShader(shader);
        GLint ok = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        EXPECT_TRUE(ok) << source.name << " (" << source.files << "): " << log;
        glDeleteShader(shader);
    }
    // Without a lower bound, a library that came out empty or nearly so would pass, since the loop
    // would have little to check.
    EXPECT_GT(stages, 30);
}

} // namespace
} // namespace fernlow::render
