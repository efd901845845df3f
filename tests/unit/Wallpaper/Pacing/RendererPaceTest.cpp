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
    // Processor seconds of the whole process each frame costs; 0 gives the pace no processor time at all.
    double coreSeconds = 0;
};

struct Outcome {
    int rate = 0;
    int drawn = 0;
    int pendingTicks = 0;
    // Cores of processor time over the run.
    double share = 0;
};

struct Host {
    RendererPace pace;
    double now = 100;
    // When the frame out is done; negative while none was sent.
    double doneAt = -1;
    std::size_t next = 0;
    double spent = 0;

    Outcome run(const Renderer& renderer, double seconds) {
        Outcome out;
        const double from = now, spentFrom = spent;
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
            if (renderer.coreSeconds > 0) {
                pace.processorTime(now, spent);
                spent += renderer.coreSeconds;
            }
            doneAt = now + renderer.frames[next++ % renderer.frames.size()];
            ++out.drawn;
        }
        out.rate = rate();
        out.share = (spent - spentFrom) / (now - from);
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

// A renderer that keeps up may still be a dear one: on a software rasteriser a frame of 30 ms costs a tenth of a
// core-second over its threads. The rate asked holds the frames to the budget, and once the budget binds asks no
// more than the motion rate, so a saving in each frame is not spent on more of them.
TEST(RendererPaceTest, TheRateHoldsTheFramesToTheProcessorBudget) {
    struct Case {
        const char* name;
        Renderer run;
        int rate;
    };
    const Case cases[] = {
        {"a graphics card's frames, far within the budget", {30, false, {0.01}, true, 0.002}, 30},
        {"frames of 0.015 core-seconds: the budget affords 33", {30, false, {0.01}, true, 0.015}, 30},
        {"frames of 0.03 core-seconds: at most the motion rate", {30, false, {0.01}, true, 0.03},
         RendererPace::motionRate},
        {"frames of 0.05 core-seconds", {30, false, {0.02}, true, 0.05}, 10},
        {"frames of 0.1 core-seconds", {30, false, {0.03}, true, 0.1}, 5},
        {"frames of 0.3 core-seconds stay at the lowest rate", {30, false, {0.03}, true, 0.3}, RendererPace::lowestRate},
        {"a renderer that does not keep up is asked the lower of both", {30, false, {0.15}, true, 0.05}, 6},
        {"seen only at ticks", {30, false, {0.02}, false, 0.1}, 5},
        {"a trickle of cheap frames", {12, true, {0.005}, true, 0.002}, 12},
        {"a trickle of frames of 0.01 core-seconds", {12, true, {0.005}, true, 0.01}, 5},
        {"a trickle of frames of 0.02 core-seconds", {12, true, {0.01}, true, 0.02}, 2},
        {"a trickle of dear frames comes down to one a second", {12, true, {0.01}, true, 0.2}, 1},
    };
    for (const Case& c : cases) {
        Host host;
        const double budget = c.run.trickle ? RendererPace::trickleBudget : RendererPace::shownBudget;
        host.run(c.run, 6);
        const Outcome held = host.run(c.run, 6);
        EXPECT_EQ(held.rate, c.rate) << c.name;
        // Held to the budget wherever the lowest rate allows it.
        if (c.rate > (c.run.trickle ? 1 : RendererPace::lowestRate)) {
            EXPECT_LE(held.share, budget * 1.05) << c.name;
        }
    }
    EXPECT_EQ(RendererPace::budgetRate(0.1, 0.5, 30, RendererPace::lowestRate), 5);
    EXPECT_EQ(RendererPace::budgetRate(std::nan(""), 0.5, 30, RendererPace::lowestRate), 30);
    EXPECT_EQ(RendererPace::budgetRate(0, 0.5, 30, RendererPace::lowestRate), 30);
}

TEST(RendererPaceTest, FramesThatGetCheaperAreAskedMoreAndDearerOnesFewerAtOnce) {
    Host host;
    EXPECT_EQ(host.run({30, false, {0.03}, true, 0.1}, 6).rate, 5);
    EXPECT_EQ(host.pace.budgetCap(), 5);
    // The bake ends: frames cost a third. Within the cost window the rate follows.
    EXPECT_EQ(host.run({30, false, {0.01}, true, 0.04}, RendererPace::costWindow + 1).rate, 12);
    // Dearer again: lowered as soon as the cost shows it.
    const Outcome dear = host.run({30, false, {0.03}, true, 0.25}, RendererPace::costWindow);
    EXPECT_EQ(dear.rate, RendererPace::lowestRate);
    // Cheap as a graphics card's: the cap goes.
    EXPECT_EQ(host.run({30, false, {0.005}, true, 0.002}, RendererPace::costWindow + 1).rate, 30);
    EXPECT_EQ(host.pace.budgetCap(), 0);
}

// The budget is judged from the processor time the host hands in; a cost it cannot judge leaves the rate alone.
TEST(RendererPaceTest, ACostIsBelievedOnlyFromAboutASecondOfFrames) {
    RendererPace pace;
    pace.frameSent(10);
    pace.processorTime(10, 1.0);
    pace.processorTime(10.2, 1.1);
    EXPECT_EQ(pace.coreSecondsPerFrame(10.2), std::nullopt);
    EXPECT_EQ(pace.rateFor(30, 10.2), 30);
    for (int i = 3; i <= 12; ++i) pace.processorTime(10 + 0.1 * i, 1.0 + 0.1 * i);
    ASSERT_TRUE(pace.coreSecondsPerFrame(11.2));
    EXPECT_NEAR(*pace.coreSecondsPerFrame(11.2), 0.1, 0.02);
    // A clock that went back (another process's reading, a restart) is no cost: the samples start again.
    pace.processorTime(11.3, 0.5);
    EXPECT_EQ(pace.coreSecondsPerFrame(11.3), std::nullopt);
    // Nothing sent for longer than the window: the old cost is stale.
    for (int i = 0; i < 12; ++i) pace.processorTime(12 + 0.1 * i, 1.0 + 0.1 * i);
    EXPECT_TRUE(pace.coreSecondsPerFrame(13.1));
    EXPECT_EQ(pace.coreSecondsPerFrame(13.1 + RendererPace::costWindow + 0.5), std::nullopt);
    pace.forgetCost();
    EXPECT_EQ(pace.coreSecondsPerFrame(13.2), std::nullopt);
}

} // namespace
} // namespace fernlow::wallpaper
