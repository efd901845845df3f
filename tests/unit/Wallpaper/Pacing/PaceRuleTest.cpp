/*
 * Feeds plain states, display numbers and covered shares to PaceRule and checks the plan that
 * comes back, with no window or clock involved. The state's gates decide whether the wallpaper
 * runs at all, and quality, power and heat set the frame rates. Each display's coverage then turns
 * these into a running, trickling or stopped pace. The note audio owner and the input watchers
 * depend on which displays are still not stopped, so a change to a gate or a threshold shows up in
 * several tests.
 */
#include "Wallpaper/Pacing/PaceRule.h"

#include <gtest/gtest.h>

namespace fernlow::wallpaper {
namespace {

using Thermal = platform::SystemEvents::ThermalState;
using scene::Quality;
using State = PaceRule::State;

// The other fields keep their defaults, which make a state that runs.
State withQuality(Quality quality) {
    State state;
    state.quality = quality;
    return state;
}

TEST(PaceTest, EqualityAndFrameRates) {
    EXPECT_EQ(Pace::running(30, 60), Pace::running(30, 60));
    EXPECT_NE(Pace::running(30, 60), Pace::running(20, 30));
    EXPECT_NE(Pace::stopped(), Pace::trickle());

    // The flag picks between the two rates of a running pace; a trickle stays at 12 and a stopped
    // pace at 0 whichever is asked.
    EXPECT_EQ(Pace::running(30, 60).framesPerSecond(false), 30);
    EXPECT_EQ(Pace::running(30, 60).framesPerSecond(true), 60);
    EXPECT_EQ(Pace::trickle().framesPerSecond(false), 12);
    EXPECT_EQ(Pace::trickle().framesPerSecond(true), 12);
    EXPECT_EQ(Pace::stopped().framesPerSecond(true), 0);
}

TEST(PaceRuleTest, RunningNeedsEveryGate) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; one with a
        // capture would not convert.
        void (*change)(State&);
    };
    const Case cases[] = {
        {"window only", [](State& s) { s.windowOnly = true; }},
        {"paused", [](State& s) { s.paused = true; }},
        {"screens asleep", [](State& s) { s.screensAsleep = true; }},
        {"login switched out", [](State& s) { s.sessionActive = false; }},
        {"locked", [](State& s) { s.locked = true; }},
    };
    // The default state has to pass the gates first, or a single changed field in a case would
    // prove nothing.
    EXPECT_TRUE(PaceRule::isRunning(State{}));
    for (const Case& c : cases) {
        State state;
        c.change(state);
        EXPECT_FALSE(PaceRule::isRunning(state)) << c.name;
        // Display 1 is reported as wholly uncovered and display 2 has no coverage entry. Both
        // would run if the gate let them, so the stopped paces below come from the gate alone.
        auto plan = PaceRule::plan(state, {1, 2}, {{1, 0.0f}});
        EXPECT_FALSE(plan.running) << c.name;
        EXPECT_EQ(plan.paces.at(1), Pace::stopped()) << c.name;
        EXPECT_EQ(plan.paces.at(2), Pace::stopped()) << c.name;
    }
}

TEST(PaceRuleTest, FrameRatesByQualityPowerAndHeat) {
    struct Case {
        Quality quality;
        bool lowPower;
        Thermal thermal;
        PaceRule::FrameRates rates;
    };
    // Low power, or heat from serious upwards, brings the higher qualities down to the saver's
    // rates of 20 and 30. Fair heat does not: smooth keeps 60 and 60. Saver under both limits
    // stays where it is, so the limits do not add up.
    const Case cases[] = {
        {Quality::saver, false, Thermal::normal, {20, 30, true}},
        {Quality::balanced, false, Thermal::normal, {30, 60, false}},
        {Quality::smooth, false, Thermal::normal, {60, 60, false}},
        {Quality::smooth, false, Thermal::fair, {60, 60, false}},
        {Quality::smooth, true, Thermal::normal, {20, 30, true}},
        {Quality::balanced, true, Thermal::normal, {20, 30, true}},
        {Quality::balanced, false, Thermal::serious, {20, 30, true}},
        {Quality::smooth, false, Thermal::critical, {20, 30, true}},
        {Quality::saver, true, Thermal::critical, {20, 30, true}},
    };
    for (const Case& c : cases) {
        State state = withQuality(c.quality);
        state.lowPowerMode = c.lowPower;
        state.thermal = c.thermal;
        EXPECT_EQ(PaceRule::frameRates(state), c.rates)
            << scene::rawValue(c.quality) << " lowPower " << c.lowPower << " " << platform::rawValue(c.thermal);
    }
}

TEST(PaceRuleTest, PaceFromCoverage) {
    struct Case {
        bool running;
        // No value means that no coverage is known, which is treated like an uncovered display.
        std::optional<float> covered;
        Pace pace;
    };
    const PaceRule::FrameRates rates{30, 60, false};
    // Each threshold belongs to the slower pace: 0.859 still runs, 0.86 trickles, 0.984 still
    // trickles and 0.985 stops. When the state is not running, the share makes no difference.
    const Case cases[] = {
        {true, std::nullopt, Pace::running(30, 60)},
        {true, 0.0f, Pace::running(30, 60)},
        {true, 0.859f, Pace::running(30, 60)},
        {true, 0.86f, Pace::trickle()},
        {true, 0.96f, Pace::trickle()},
        {true, 0.984f, Pace::trickle()},
        {true, 0.985f, Pace::stopped()},
        {true, 1.0f, Pace::stopped()},
        {false, std::nullopt, Pace::stopped()},
        {false, 0.0f, Pace::stopped()},
    };
    for (const Case& c : cases) {
        // In the failure message -1 stands for a missing share, since a real one is not negative.
        EXPECT_EQ(PaceRule::pace(c.running, c.covered, rates), c.pace)
            << c.running << " " << (c.covered ? *c.covered : -1.0f);
    }
}

TEST(PaceRuleTest, CappedRatesReachTheRunningPace) {
    State state = withQuality(Quality::smooth);
    state.lowPowerMode = true;
    auto plan = PaceRule::plan(state, {5}, {});
    // Display 5 has no coverage entry and so runs, but at the capped 20 and 30 instead of the 60
    // and 60 that smooth has otherwise.
    EXPECT_EQ(plan.paces.at(5), Pace::running(20, 30));
    EXPECT_TRUE(plan.rates.sparesBlades);
}

TEST(PaceRuleTest, CoverageIsIgnoredWhileNotRunning) {
    State state;
    state.paused = true;
    // Half covered is below the trickle threshold, so this display would run at full pace if the
    // state were not paused.
    EXPECT_EQ(PaceRule::plan(state, {1}, {{1, 0.5f}}).paces.at(1), Pace::stopped());
}

TEST(PaceRuleTest, NoteAudioGoesToTheLowestDisplayThatRuns) {
    struct Case {
        const char* name;
        std::map<std::uint32_t, float> covered;
        std::optional<std::uint32_t> owner;
    };
    // A trickling display can still own the audio: at 0.9 display 3 keeps it, at 1.0 it stops and
    // display 7 takes over. With both stopped there is no owner.
    const Case cases[] = {
        {"both uncovered", {}, 3},
        {"the lower one covered", {{3, 1.0f}}, 7},
        {"the lower one trickles", {{3, 0.9f}}, 3},
        {"both covered", {{3, 1.0f}, {7, 0.99f}}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Asked in another order than their numbers.
        auto plan = PaceRule::plan(State{}, {7, 3}, c.covered);
        EXPECT_EQ(plan.noteAudioOwner, c.owner) << c.name;
    }
}

TEST(PaceRuleTest, InputWatchersFollowInteractionAndRunningDisplays) {
    struct Case {
        const char* name;
        bool interactive;
        bool flockRoom;
        std::map<std::uint32_t, float> covered;
        bool fileDrags;
        bool pointer;
    };
    // File drags need interaction, a display that is not stopped, and no flock room. Watching the
    // pointer needs only the first two.
    const Case cases[] = {
        {"interactive and running", true, false, {}, true, true},
        {"a flock room keeps hover but not file drags", true, true, {}, false, true},
        {"not interactive", false, false, {}, false, false},
        {"every display stopped", true, false, {{1, 1.0f}}, false, false},
        {"trickling counts as running", true, false, {{1, 0.9f}}, true, true},
    };
    for (const Case& c : cases) {
        State state;
        state.interactive = c.interactive;
        state.flockRoom = c.flockRoom;
        auto plan = PaceRule::plan(state, {1}, c.covered);
        EXPECT_EQ(plan.watchFileDrags, c.fileDrags) << c.name;
        EXPECT_EQ(plan.monitorPointer, c.pointer) << c.name;
    }
}

TEST(PaceRuleTest, NothingRunsFasterThanTheEvaluationWhileEveryScreenIsCoveredAsleepOrLocked) {
    struct Case {
        const char* name;
        State state;
        std::map<std::uint32_t, float> covered;
    };
    State asleep;
    asleep.screensAsleep = true;
    State locked;
    locked.locked = true;
    State switchedOut;
    switchedOut.sessionActive = false;
    // The asleep, locked and switched out cases pass no coverage, so nothing but the state can
    // stop their displays. The first case is the reverse: a running state stopped by coverage
    // alone, with display 2 exactly on the stop threshold.
    const Case cases[] = {
        {"every screen covered", State{}, {{1, 1.0f}, {2, 0.985f}}},
        {"screens asleep", asleep, {}},
        {"locked", locked, {}},
        {"login switched out", switchedOut, {}},
    };
    for (const Case& c : cases) {
        auto plan = PaceRule::plan(c.state, {1, 2}, c.covered);
        for (const auto& [display, pace] : plan.paces) {
            // Both flag values are asked, so that neither rate of a running pace can slip through.
            EXPECT_EQ(pace.framesPerSecond(true), 0) << c.name << " display " << display;
            EXPECT_EQ(pace.framesPerSecond(false), 0) << c.name << " display " << display;
        }
        EXPECT_EQ(plan.noteAudioOwner, std::nullopt) << c.name;
        EXPECT_FALSE(plan.watchFileDrags) << c.name;
        EXPECT_FALSE(plan.monitorPointer) << c.name;
    }
    EXPECT_EQ(PaceRule::evaluationInterval, 1.0);
}

TEST(PaceRuleTest, OnlineCompanionsCountUnlessHeldBack) {
    State windowOnly;
    windowOnly.windowOnly = true;
    // This is a different gate from isRunning: windowOnly stops the displays but companions still
    // count, while paused and locked end both.
    EXPECT_TRUE(PaceRule::plan(windowOnly, {1}, {}).countsOnlineCompanions);
    EXPECT_TRUE(PaceRule::countsOnlineCompanions(State{}));

    State paused;
    paused.paused = true;
    EXPECT_FALSE(PaceRule::countsOnlineCompanions(paused));
    State locked;
    locked.locked = true;
    EXPECT_FALSE(PaceRule::countsOnlineCompanions(locked));
}

} // namespace
} // namespace fernlow::wallpaper
