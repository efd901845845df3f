// Compute passes and the barrier behind them: a pass ended for draws leaves the frames still being filled alone on a
// software rasteriser, where any barrier is a wait for everything queued, and what it wrote is there all the same.

#include "gl/Render/Gpu/GpuTestSupport.h"

#include "Render/Gpu/Buffer.h"
#include "Render/Gpu/CommandBuffer.h"
#include "Render/Gpu/ComputeEncoder.h"
#include "Render/Gpu/Gl.h"
#include "Render/Gpu/RenderPipeline.h"
#include "Render/Gpu/Texture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

namespace fernlow::render {
namespace {

// The shader's local size is 64, so 256 numbers fill exactly four groups. Keep this a multiple of
// 64: the dispatch divides by 64 in whole numbers, and a remainder would leave the last numbers
// undoubled.
constexpr int count = 256;
// The target has 512 x 512 = 262144 pixels, and at 8000 loop turns a pixel the draw costs about
// two billion steps.
constexpr int side = 512;

// A fragment stage that spends a long time on every pixel: a draw the software rasteriser is still filling well
// after it was handed over.
constexpr const char* slowVertex = R"(#version 450 core
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
// Each turn feeds on the one before and on the pixel's position, and the result goes to the
// output, so the loop can't be dropped as dead work.
constexpr const char* slowFragment = R"(#version 450 core
out vec4 colour;
void main() {
    float v = gl_FragCoord.x * 0.001;
    for (int i = 0; i < 8000; ++i) v = fract(v * 1.0001 + sin(float(i) + gl_FragCoord.y));
    colour = vec4(v);
}
)";

// Owns a program, a target and the objects needed to draw one triangle over it, all in raw GL. The
// calls need a current context in the constructor and the destructor alike, so declare it after
// the GPU: locals go in reverse order, and the context then outlives it.
class SlowDraw {
public:
    SlowDraw() {
        program_ = glCreateProgram();
        const std::array<std::pair<GLenum, const char*>, 2> stages{
            {{GL_VERTEX_SHADER, slowVertex}, {GL_FRAGMENT_SHADER, slowFragment}}};
        for (const auto& [kind, source] : stages) {
            GLuint shader = glCreateShader(kind);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(program_, shader);
            // An attached shader is only marked for deletion here; it goes when the program is
            // deleted.
            glDeleteShader(shader);
        }
        glLinkProgram(program_);
        glCreateTextures(GL_TEXTURE_2D, 1, &target_);
        glTextureStorage2D(target_, 1, GL_RGBA8, side, side);
        glCreateFramebuffers(1, &framebuffer_);
        glNamedFramebufferTexture(framebuffer_, GL_COLOR_ATTACHMENT0, target_, 0);
        glCreateVertexArrays(1, &vertices_);
    }
    ~SlowDraw() {
        glDeleteVertexArrays(1, &vertices_);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &target_);
        glDeleteProgram(program_);
    }
    SlowDraw(const SlowDraw&) = delete;
    SlowDraw& operator=(const SlowDraw&) = delete;

    // Compile errors aren't asked for one by one: a stage that failed to compile makes the link
    // fail, so this one answer covers both.
    bool linked() const {
        GLint linked = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        return linked != 0;
    }

    // Hands the draw over and marks its end.
    GLsync draw() {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
        glViewport(0, 0, side, side);
        glUseProgram(program_);
        glBindVertexArray(vertices_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glUseProgram(0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The fence has to follow the draw to mark its end. The flush then sends both off, because
        // passed() polls without flushing. The caller owns the fence and deletes it.
        GLsync done = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush();
        return done;
    }

private:
    GLuint program_ = 0;
    GLuint target_ = 0;
    GLuint framebuffer_ = 0;
    GLuint vertices_ = 0;
};

// A timeout of zero makes this a poll that never blocks. A failed wait reads as not passed, the
// same as a fence still pending.
bool passed(GLsync fence) {
    const GLenum state = glClientWaitSync(fence, 0, 0);
    return state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED;
}

TEST(GPUComputeEncoder, APassEndedForDrawsDoesNotWaitForTheDrawsQueuedBeforeItAndItsWritesAreThere) {
    const testing::TestLibrary library({
        {"doubleNumbersCS", ShaderStage::compute, {}, R"(
layout(local_size_x = 64) in;
layout(std430, binding = 0) buffer DoubledNumbers { uint numbers[]; };
void main() { numbers[gl_GlobalInvocationID.x] *= 2u; }
)"},
    });
    auto gpu = testing::makeGpu(testing::withLibrary(library.library()));
    ASSERT_TRUE(gpu);
    ASSERT_TRUE(gpu->capabilities().software) << "the test machines render with llvmpipe";
    auto pipeline = gpu->makeComputePipeline("doubleNumbersCS");
    ASSERT_TRUE(pipeline) << pipeline.error().message;
    std::vector<std::uint32_t> numbers(count);
    for (int i = 0; i < count; ++i) numbers[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i);
    std::vector<std::uint8_t> bytes(numbers.size() * sizeof(std::uint32_t));
    std::memcpy(bytes.data(), numbers.data(), bytes.size());
    std::shared_ptr<Buffer> buffer =
        gpu->makeBuffer(std::span<const std::uint8_t>(bytes), StorageMode::privateGpu, "numbers");
    ASSERT_TRUE(buffer);

    SlowDraw slow;
    ASSERT_TRUE(slow.linked());
    GLsync drawn = slow.draw();
    // The later check means something only if the draw is still running here. Had it finished
    // already, nothing could be learnt about whether ending the pass waits.
    ASSERT_FALSE(passed(drawn)) << "the slow draw is still being filled";

    std::shared_ptr<CommandBuffer> commands = gpu->queue().commandBuffer();
    ASSERT_TRUE(commands);
    std::unique_ptr<ComputeEncoder> compute = commands->computeEncoder();
    ASSERT_TRUE(compute);
    compute->setPipeline(*pipeline.value());
    compute->setBuffer(buffer.get(), 0, 0);
    // 256 / 64 = 4 groups, so gl_GlobalInvocationID.x runs from 0 to 255 and meets each number
    // once.
    compute->dispatchThreadgroups(count / 64);
    compute->endEncodingForDraws();
    // Checked before the read back below, since fetching the buffer may itself wait for queued
    // work and would hide what ending the pass did.
    EXPECT_FALSE(passed(drawn)) << "ending the pass waited for the draw queued before it";

    const std::vector<std::uint8_t> read = buffer->read();
    ASSERT_EQ(read.size(), bytes.size());
    std::vector<std::uint32_t> doubled(count);
    std::memcpy(doubled.data(), read.data(), read.size());
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(doubled[static_cast<std::size_t>(i)], 2u * static_cast<std::uint32_t>(i)) << i;
    }
    commands->commit();
    commands->waitUntilCompleted();
    glDeleteSync(drawn);
}

} // namespace
} // namespace fernlow::render
