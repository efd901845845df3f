#include "Wallpaper/Pacing/RendererPace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace fernlow::wallpaper {
namespace {

// A host on a clock that ticks at the rate it asks for, with a renderer whose frames take the given seconds (the
// list repeats). Each tick draws when the frame before is done, and lets the tick pass while it is still pending,
// as the host does; `exact` says whether the surface tells the moment a frame is done or the host only sees it at
// a tick.
struct Renderer {
    int wanted = 30;
    bool trickle = false;
    std::vector<double> frames;
    bool exact = true;
};

struct Outcome {
    int rate = 0;
    int drawn = 0;
    int pendingTicks = 0;
};

struct Host {
    RendererPace pace;
    double now = 100;
    // When the frame out is done; negative while none was sent.
    double doneAt = -1;
    std::size_t next = 0;

    Outcome run(const Renderer& renderer, double seconds) {
        Outcome out;
        const double until = now + seconds;
        const auto rate = [&] {
            return renderer.trickle ? pace.trickleRateFor(renderer.wanted, now) : pace.rateFor(renderer.wanted, now);
        };
        while (now < until) {
            out.rate = rate();
            const double tick = now + 1.0 / out.rate;
            // A surface that tells when its frame is done does so as the moment passes, between ticks.
            if (renderer.exact && doneAt >= 0 && doneAt <= tick && pace.frameInFlight()) pace.frameDone(doneAt);
            now = tick;
            if (pace.frameInFlight() && now < doneAt) {
                pace.framePending(now);
                ++out.pendingTicks;
                continue;
            }
            pace.frameSeenDone(now);
            pace.frameSent(now);
            doneAt = now + renderer.frames[next++ % renderer.frames.size()];
            ++out.drawn;
        }
        out.rate = rate();
        return out;
    }
};

TEST(RendererPaceTest, TheRateFollowsHowLongTheRenderersFramesTake) {
    struct Case {
        const char* name;
        Renderer run;
        int rate;
    };
    std::vector<double> slowEveryTwoSeconds(24, 0.02);
    slowEveryTwoSeconds.back() = 0.15;
    const Case cases[] = {
        {"frames that fit the interval", {30, false, {0.02}}, 30},
        {"frames of 0.12 s", {30, false, {0.12}}, 8},
        {"frames of 0.3 s, kept at the lowest rate", {30, false, {0.3}}, RendererPace::lowestRate},
        {"a frame now and then that paints its clouds anew", {30, false, slowEveryTwoSeconds}, 30},
        {"a trickle of quick frames", {12, true, {0.02}}, 12},
        {"a trickle takes a third of a slow renderer", {12, true, {0.12}}, 2},
        {"a trickle with a slow frame every two seconds", {12, true, slowEveryTwoSeconds}, 12},
        {"a trickle of frames longer than its interval", {12, true, {0.1}}, 3},
        {"seen only at ticks: frames of 0.12 s", {30, false, {0.12}, false}, 7},
    };
    for (const Case& c : cases) {
        Host host;
        EXPECT_EQ(host.run(c.run, 6).rate, c.rate) << c.name;
    }
}

// A surface that reads its frames back without waiting has one out after each tick; a tick that finds it so is
// pending, and must not bring a trickle down to the lowest rates when the renderer keeps up.
TEST(RendererPaceTest, APendingFrameIsNotALateOne) {
    RendererPace pace;
    double now = 10;
    for (int i = 0; i < 60; ++i) {
        pace.frameSent(now);
        // The tick finds the frame's pixels still on their way, the surface reports them soon after.
        pace.framePending(now + 0.002);
        pace.frameDone(now + 0.02);
        now += 1.0 / 12;
        EXPECT_EQ(pace.trickleRateFor(12, now), 12) << "frame " << i;
        EXPECT_EQ(pace.rateFor(30, now), 30) << "frame " << i;
    }
    EXPECT_EQ(pace.cap(), 0);
}

TEST(RendererPaceTest, ARendererThatSpeedsUpIsAskedMoreAgain) {
    Host host;
    const Outcome slow = host.run({30, false, {0.12}}, 4);
    EXPECT_EQ(slow.rate, 8);
    EXPECT_GE(slow.drawn, 8 * 4 - 2) << "a capped clock draws at every tick";
    // The bake ends and the frames get quick: within a window of quick frames the cap is gone.
    EXPECT_EQ(host.run({30, false, {0.02}}, 3).rate, 30);
    EXPECT_EQ(host.pace.cap(), 0);

    // Seen only at ticks, a quick frame tells nothing of how quick: the cap is lifted a step at a time.
    Host ticks;
    EXPECT_EQ(ticks.run({30, false, {0.12}, false}, 4).rate, 7);
    EXPECT_LT(ticks.run({30, false, {0.02}, false}, RendererPace::liftAfter).rate, 30);
    const Outcome lifted = ticks.run({30, false, {0.02}, false}, RendererPace::liftAfter * 5);
    EXPECT_EQ(lifted.rate, 30);
    EXPECT_EQ(lifted.pendingTicks, 0);
}

} // namespace
} // namespace fernlow::wallpaper
