// The shared-memory presenter on a real X server: frames reach a window through one segment, a part of a frame
// changes only that part, and a frame the GPU has not finished is not waited for: the window keeps its old picture
// until the frame is done; the read itself runs on the presenter's thread, so the main thread never waits for it,
// and frames handed over during a read are put after it, in order.

#include "ui/DesktopSession.h"

#include "Render/Gpu/GPU.h"
#include "Render/Gpu/Gl.h"
#include "Render/Gpu/Texture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "Wallpaper/Hosting/X11/X11ShmPresenter.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace fernlow::wallpaper {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::DesktopSession;

constexpr int side = 256;
constexpr unsigned long red = 0xFF0000;
constexpr unsigned long green = 0x00FF00;
constexpr unsigned long blue = 0x0000FF;

// A fragment stage that spends a long time on every pixel and then paints it blue: a frame the software rasteriser
// is still filling well after it was handed over.
constexpr const char* slowVertex = R"(#version 450 core
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
constexpr const char* slowFragment = R"(#version 450 core
uniform int loops;
out vec4 colour;
void main() {
    float v = gl_FragCoord.x * 0.001;
    for (int i = 0; i < loops; ++i) v = fract(v * 1.0001 + sin(float(i) + gl_FragCoord.y));
    colour = vec4(0.0, 0.0, 1.0, 1.0) + vec4(v * 1e-9);
}
)";

class X11ShmPresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("EGL_PLATFORM", "surfaceless", 0);
        auto made = render::GPU::makeHeadless();
        ASSERT_TRUE(made) << made.error().message;
        gpu_ = std::move(made).value();
        display_ = XOpenDisplay(DesktopSession::display().c_str());
        ASSERT_NE(display_, nullptr);
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, side, side, 0, 0, 0);
        XSelectInput(display_, window_, ExposureMask);
        XMapRaised(display_, window_);
        XEvent event{};
        XWindowEvent(display_, window_, ExposureMask, &event);
        frame_ = gpu_->texture(render::PixelFormat::bgra8UnormSrgb, side, side,
                               render::TextureUsage::renderTarget | render::TextureUsage::shaderRead, "frame");
        presenter_ = makePresenter(X11ShmPresenter::readTexture);
        ASSERT_NE(presenter_, nullptr) << "the test's X server offers MIT-SHM";
    }

    std::unique_ptr<X11ShmPresenter> makePresenter(X11ShmPresenter::Read read) {
        auto context = gpu_->context().makeShared();
        if (!context) {
            ADD_FAILURE() << context.error().message;
            return nullptr;
        }
        return X11ShmPresenter::make(display_, window_, side, side, std::move(context).value(),
                                     [this] { ++readsDone_; }, std::move(read));
    }

    void TearDown() override {
        presenter_.reset();
        if (program_) glDeleteProgram(program_);
        if (display_) XCloseDisplay(display_);
    }

    void fill(unsigned long rgb, std::optional<X11ShmPresenter::Part> part = std::nullopt) {
        const std::array<std::uint8_t, 4> pixel{static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
                                                static_cast<std::uint8_t>(rgb >> 16), 255};
        const X11ShmPresenter::Part area = part.value_or(X11ShmPresenter::Part{0, 0, side, side});
        glClearTexSubImage(frame_->id(), 0, area.x, area.y, 0, area.width, area.height, 1, GL_BGRA, GL_UNSIGNED_BYTE,
                           pixel.data());
    }

    // Paints the frame blue through the slow fragment stage; the GPU is handed the work and left to it.
    void drawSlowly(int loops) {
        if (!program_) {
            program_ = glCreateProgram();
            const std::array<std::pair<GLenum, const char*>, 2> stages{
                {{GL_VERTEX_SHADER, slowVertex}, {GL_FRAGMENT_SHADER, slowFragment}}};
            for (const auto& [kind, source] : stages) {
                GLuint shader = glCreateShader(kind);
                glShaderSource(shader, 1, &source, nullptr);
                glCompileShader(shader);
                glAttachShader(program_, shader);
                glDeleteShader(shader);
            }
            glLinkProgram(program_);
            GLint linked = 0;
            glGetProgramiv(program_, GL_LINK_STATUS, &linked);
            ASSERT_TRUE(linked);
        }
        GLuint framebuffer = 0;
        GLuint vertices = 0;
        glCreateFramebuffers(1, &framebuffer);
        glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, frame_->id(), 0);
        glCreateVertexArrays(1, &vertices);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, side, side);
        glUseProgram(program_);
        glUniform1i(glGetUniformLocation(program_, "loops"), loops);
        glBindVertexArray(vertices);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glUseProgram(0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDeleteVertexArrays(1, &vertices);
        glDeleteFramebuffers(1, &framebuffer);
    }

    // The colour the server shows at that pixel of the window.
    unsigned long shown(int x, int y) {
        XSync(display_, False);
        XImage* image = XGetImage(display_, window_, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0xFFFFFFFF;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    // Asks the presenter until it has put the frame it reads; false when that took over the limit.
    bool putWithin(std::chrono::duration<double> limit) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            if (presenter_->putWhenRead()) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    std::shared_ptr<render::GPU> gpu_;
    Display* display_ = nullptr;
    ::Window window_ = 0;
    std::shared_ptr<render::Texture> frame_;
    std::unique_ptr<X11ShmPresenter> presenter_;
    GLuint program_ = 0;
    std::atomic<int> readsDone_{0};
};

TEST_F(X11ShmPresenterTest, FramesAndTheirPartsReachTheWindowThroughOneSegment) {
    fill(red);
    ASSERT_TRUE(presenter_->present(*frame_));
    ASSERT_TRUE(putWithin(5s));
    EXPECT_FALSE(presenter_->frameInFlight());
    EXPECT_EQ(shown(10, 10), red);
    EXPECT_EQ(shown(200, 200), red);

    // A trickling frame: only the rows and columns of its part change on the window.
    fill(green);
    ASSERT_TRUE(presenter_->present(*frame_, X11ShmPresenter::Part{0, 128, 64, 32}));
    ASSERT_TRUE(putWithin(5s));
    EXPECT_EQ(shown(10, 140), green) << "inside the part";
    EXPECT_EQ(shown(10, 10), red) << "above the part";
    EXPECT_EQ(shown(100, 140), red) << "beside the part";
    EXPECT_EQ(shown(10, 170), red) << "below the part";

    // A part asked for while the one before is still read joins it.
    fill(blue);
    ASSERT_TRUE(presenter_->present(*frame_, X11ShmPresenter::Part{0, 0, 16, 16}));
    ASSERT_TRUE(presenter_->present(*frame_, X11ShmPresenter::Part{200, 200, 16, 16}));
    ASSERT_TRUE(putWithin(5s));
    EXPECT_EQ(shown(5, 5), blue);
    EXPECT_EQ(shown(205, 205), blue);
    EXPECT_EQ(presenter_->segmentsMade(), 1);
    // Its read counts on this test's own counter.
    presenter_.reset();
}

TEST_F(X11ShmPresenterTest, ASlowFrameIsNotWaitedForAndTheOldPictureStaysUntilItIsDone) {
    fill(red);
    ASSERT_TRUE(presenter_->present(*frame_));
    ASSERT_TRUE(putWithin(5s));
    ASSERT_EQ(shown(100, 100), red);

        const auto drawn = Clock::now();
    drawSlowly(20000);
    std::printf("the draw was handed over in %.4f s\n", std::chrono::duration<double>(Clock::now() - drawn).count());
    const auto asked = Clock::now();
    ASSERT_TRUE(presenter_->present(*frame_));
    const double presentSeconds = std::chrono::duration<double>(Clock::now() - asked).count();
    std::printf("present returned after %.4f s\n", presentSeconds);
    EXPECT_FALSE(presenter_->putWhenRead()) << "the frame's fence has not passed yet";
    EXPECT_TRUE(presenter_->frameInFlight());
    EXPECT_EQ(shown(100, 100), red) << "the window keeps its picture while the frame is drawn";

    ASSERT_TRUE(putWithin(60s));
    const double frameSeconds = std::chrono::duration<double>(Clock::now() - asked).count();
    EXPECT_EQ(shown(100, 100), blue);
    std::printf("the frame was put after %.3f s\n", frameSeconds);
    EXPECT_LT(presentSeconds, frameSeconds / 4) << "present does not wait for the frame's rendering";
}

TEST_F(X11ShmPresenterTest, TheMainThreadDoesNotWaitWhileAFrameIsReadAndFramesArePutInOrder) {
    // A read as slow as llvmpipe's at its worst, after the frame's fence has passed: the pixels are taken at once,
    // the read returns long after.
    constexpr auto readTime = 400ms;
    std::atomic<int> readsStarted{0};
    presenter_ = makePresenter([&](unsigned texture, const X11ShmPresenter::Part& part, int rowLength,
                                   std::size_t room, char* into) {
        X11ShmPresenter::readTexture(texture, part, rowLength, room, into);
        ++readsStarted;
        std::this_thread::sleep_for(readTime);
    });
    ASSERT_NE(presenter_, nullptr);

    fill(red);
    ASSERT_TRUE(presenter_->present(*frame_));
    ASSERT_TRUE(putWithin(5s));
    ASSERT_EQ(shown(100, 100), red);

    fill(green);
    double longestCall = 0;
    const auto timed = [&](auto&& call) {
        const auto from = Clock::now();
        const bool result = call();
        longestCall = std::max(longestCall, std::chrono::duration<double>(Clock::now() - from).count());
        return result;
    };
    ASSERT_TRUE(timed([&] { return presenter_->present(*frame_); }));
    const auto handed = Clock::now();
    while (readsStarted < 2 && Clock::now() - handed < 5s) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(readsStarted, 2) << "the presenter's thread reads the frame";
    EXPECT_EQ(shown(5, 5), red) << "the frame is put only once its read is over";
    // The frame is being read: the main thread draws the next part of the picture and hands it over meanwhile.
    EXPECT_FALSE(timed([&] { return presenter_->putWhenRead(); })) << "the read is not over yet";
    EXPECT_TRUE(presenter_->frameInFlight());
    fill(blue, X11ShmPresenter::Part{0, 0, 16, 16});
    ASSERT_TRUE(timed([&] { return presenter_->present(*frame_, X11ShmPresenter::Part{0, 0, 16, 16}); }));
    EXPECT_FALSE(timed([&] { return presenter_->putWhenRead(); }));
    EXPECT_LT(longestCall, 0.05) << "no call of the main thread waits for the read";

    const auto deadline = Clock::now() + 10s;
    while (presenter_->frameInFlight() && Clock::now() < deadline) {
        (void)timed([&] { return presenter_->putWhenRead(); });
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(presenter_->frameInFlight());
    EXPECT_LT(longestCall, 0.05);
    EXPECT_EQ(readsDone_, 3) << "the first frame, the whole green one and the blue part, each read once";
    EXPECT_EQ(shown(5, 5), blue) << "the later part is put after the frame read before it";
    EXPECT_EQ(shown(100, 100), green);
    EXPECT_EQ(presenter_->segmentsMade(), 1);
    // Its read counts on this test's own counter.
    presenter_.reset();
}

TEST_F(X11ShmPresenterTest, AStillIsReadOnThePresentersThreadOnceTheGpuHasDrawnIt) {
    auto still = gpu_->texture(render::PixelFormat::bgra8UnormSrgb, side, side,
                               render::TextureUsage::renderTarget | render::TextureUsage::shaderRead, "still");
    const std::array<std::uint8_t, 4> greenPixel{0, 255, 0, 255};
    glClearTexImage(still->id(), 0, GL_BGRA, GL_UNSIGNED_BYTE, greenPixel.data());
    // The GPU is still busy with a long frame when the still is handed over.
    drawSlowly(20000);

    std::mutex mutex;
    std::optional<std::vector<std::uint8_t>> read;
    std::shared_ptr<render::Texture> returned;
    std::thread::id readOn;
    const auto asked = Clock::now();
    presenter_->readStill(still, [&](std::shared_ptr<render::Texture> texture, std::vector<std::uint8_t> bytes) {
        std::lock_guard lock(mutex);
        readOn = std::this_thread::get_id();
        returned = std::move(texture);
        read = std::move(bytes);
    });
    const double askSeconds = std::chrono::duration<double>(Clock::now() - asked).count();
    still.reset();
    const auto deadline = Clock::now() + 60s;
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (read || Clock::now() > deadline) break;
        }
        std::this_thread::sleep_for(2ms);
    }
    const double readSeconds = std::chrono::duration<double>(Clock::now() - asked).count();
    std::lock_guard lock(mutex);
    ASSERT_TRUE(read) << "the still was read";
    EXPECT_LT(askSeconds, readSeconds / 4) << "handing the still over does not wait for the GPU";
    EXPECT_NE(readOn, std::this_thread::get_id()) << "read on the presenter's thread";
    ASSERT_TRUE(returned) << "the still comes back to be let go of on the main thread";
    ASSERT_EQ(read->size(), static_cast<std::size_t>(side) * side * 4);
    for (const std::size_t at : {std::size_t{0}, read->size() / 2, read->size() - 4}) {
        EXPECT_EQ((std::array<std::uint8_t, 4>{(*read)[at], (*read)[at + 1], (*read)[at + 2], (*read)[at + 3]}),
                  greenPixel)
            << at;
    }
    returned.reset();
}

} // namespace
} // namespace fernlow::wallpaper
