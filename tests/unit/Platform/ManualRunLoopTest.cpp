/*
 * Pins down the run loop driven by hand, where time moves only through advance() and tasks run
 * only inside advance() or runPending(). Most tests schedule tasks that record themselves, move
 * the time, then compare the record, so order and virtual time are checked together. Others cover
 * cancelling, posting from other threads, the clock, and the installed main loop. Misuse must end
 * the process, so those cases run as death tests.
 */
#include "Platform/ManualRunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace fernlow::platform {
namespace {

// Gives each test a new loop starting at time 0 and an empty record of calls. The tasks that
// note() makes hold a pointer to the fixture and must not outlive it.
class ManualRunLoopTest : public ::testing::Test {
protected:
    // Records each call as "name@time".
    std::function<void()> note(std::string name) {
        // The time is read when the task runs, not when it is made, so the record shows the moment
        // of firing.
        return [this, name] { calls.push_back(name + "@" + format(loop.time())); };
    }
    static std::string format(double t) {
        // std::to_string gives six decimals. The zeros are cut from the end, then a bare dot: 1.5
        // goes from "1.500000" to "1.5", and 1 from "1.000000" through "1." to "1".
        std::string text = std::to_string(t);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
        return text;
    }

    ManualRunLoop loop;
    std::vector<std::string> calls;
};

TEST_F(ManualRunLoopTest, TimersFireInDueOrderAndTiesInTheOrderMade) {
    loop.after(2, note("c"));
    loop.after(1, note("a"));
    loop.after(2, note("d"));
    loop.after(1, note("b"));
    loop.after(5, note("late"));
    loop.advance(0.5);
    EXPECT_TRUE(calls.empty());
    // This moves from 0.5 to 2.5. Each task sees its own due time, 1 or 2, and the loop stands at
    // 2.5 afterwards, not at the last timer that fired.
    loop.advance(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a@1", "b@1", "c@2", "d@2"}));
    EXPECT_EQ(loop.time(), 2.5);
    EXPECT_EQ(loop.timerCount(), 1u);
    EXPECT_EQ(loop.nextDue(), 5.0);
}

TEST_F(ManualRunLoopTest, SmallStepsAddUpExactly) {
    loop.after(1, note("due"));
    // Ten additions of 0.1 in doubles come to slightly less than 1. A loop that simply summed its
    // steps would miss the timer due at 1.
    for (int i = 0; i < 9; ++i) loop.advance(0.1);
    EXPECT_TRUE(calls.empty());
    loop.advance(0.1);
    EXPECT_EQ(calls, std::vector<std::string>{"due@1"});
}

TEST_F(ManualRunLoopTest, ZeroAndNegativeDelaysFireOnTheNextAdvance) {
    loop.after(0, note("zero"));
    // A negative delay counts as zero, so this timer ties with the one before and fires second; it
    // does not jump ahead.
    loop.after(-3, note("negative"));
    EXPECT_TRUE(calls.empty());
    loop.advance(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"zero@0", "negative@0"}));
}

TEST_F(ManualRunLoopTest, EveryRepeatsFromItsDueTimesUntilCancelled) {
    auto id = loop.every(1, note("tick"));
    // The timer fires at 1, 2 and 3. The next due time is 4, beyond this advance, and cancelling
    // removes the timer before it comes.
    loop.advance(3.5);
    EXPECT_EQ(calls, (std::vector<std::string>{"tick@1", "tick@2", "tick@3"}));
    loop.cancel(id);
    loop.advance(10);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(loop.timerCount(), 0u);
}

TEST_F(ManualRunLoopTest, ARepeatingTimerKeepsItsPlaceAmongTies) {
    // At time 2 both are due. The repeating timer was set anew at time 1, after "second" was made,
    // yet it keeps its original place and goes first.
    loop.every(1, note("first"));
    loop.after(2, note("second"));
    loop.advance(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first@1", "first@2", "second@2"}));
}

TEST_F(ManualRunLoopTest, ARepeatingTaskKeepsItsState) {
    int count = 0;
    // The counter n lives inside the task. Running a new copy of the original task each time would
    // restart it and leave count at 1.
    loop.every(1, [&count, n = 0]() mutable { count = ++n; });
    loop.advance(4);
    EXPECT_EQ(count, 4);
}

TEST_F(ManualRunLoopTest, CancelStopsATimerThatIsAlreadyDue) {
    // Declared ahead of the first task, which captures it by reference. The real id is filled in
    // before the loop advances.
    RunLoop::TimerId second = 0;
    loop.after(1, [&] {
        calls.push_back("first");
        loop.cancel(second);
    });
    second = loop.after(1, note("second"));
    loop.advance(1);
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
}

TEST_F(ManualRunLoopTest, ARepeatingTaskMayCancelItself) {
    RunLoop::TimerId id = 0;
    int fired = 0;
    // The task reads id while it runs, which works because every() does not fire until the loop
    // advances. After the cancel at 2, the remaining three seconds bring no further call.
    id = loop.every(1, [&] {
        if (++fired == 2) loop.cancel(id);
    });
    loop.advance(5);
    EXPECT_EQ(fired, 2);
}

TEST_F(ManualRunLoopTest, CancellingUnknownOrFiredIdsIsHarmless) {
    auto id = loop.after(1, note("once"));
    loop.advance(1);
    loop.cancel(id);
    loop.cancel(RunLoop::noTimer);
    loop.cancel(12345);
    EXPECT_EQ(calls, std::vector<std::string>{"once@1"});
}

TEST_F(ManualRunLoopTest, TimersMadeByATaskFireWhenDueWithinTheSameAdvance) {
    // Delays set inside a task count from that task's time, 1, not from the end of the advance at
    // 2. They fall due at 1, 1.5 and 6, so the last one waits for the second advance, which ends
    // at 6.
    loop.after(1, [&] {
        calls.push_back("outer@1");
        loop.after(0, note("now"));
        loop.after(0.5, note("soon"));
        loop.after(5, note("beyond"));
    });
    loop.advance(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"outer@1", "now@1", "soon@1.5"}));
    loop.advance(4);
    EXPECT_EQ(calls.back(), "beyond@6");
}

TEST_F(ManualRunLoopTest, PostedTasksRunInOrderOnRunPendingOrAdvance) {
    loop.post(note("p1"));
    loop.post(note("p2"));
    EXPECT_EQ(loop.pendingCount(), 2u);
    EXPECT_TRUE(calls.empty());
    loop.runPending();
    EXPECT_EQ(calls, (std::vector<std::string>{"p1@0", "p2@0"}));

    // A task posted while the queue is being emptied still runs in the same pass, so nothing is
    // pending afterwards.
    loop.post([&] {
        calls.push_back("outer");
        loop.post(note("inner"));
    });
    loop.advance(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"p1@0", "p2@0", "outer", "inner@0"}));
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(ManualRunLoopTest, TasksPostedByATimerRunRightAfterIt) {
    loop.after(1, [&] {
        calls.push_back("timer@1");
        loop.post(note("posted"));
    });
    // This timer lies within the same advance. The posted task must come before it, so posted work
    // is run between timers and not saved for the end.
    loop.after(2, note("later"));
    loop.advance(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"timer@1", "posted@1", "later@2"}));
}

TEST_F(ManualRunLoopTest, PostIsSafeFromOtherThreads) {
    std::vector<std::thread> threads;
    int count = 0;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Only post() is called from the threads. The tasks themselves run on the test's
            // thread in runPending(), so count needs no lock, and 4 times 250 gives 1000.
            for (int i = 0; i < 250; ++i) loop.post([&count] { ++count; });
        });
    for (auto& thread : threads) thread.join();
    loop.runPending();
    EXPECT_EQ(count, 1000);
}

TEST_F(ManualRunLoopTest, TheClockReadsVirtualTime) {
    // The argument sets the wall clock only; uptime starts at 0.
    ManualRunLoop dated(1'700'000'000.0);
    EXPECT_EQ(dated.clock().now(), 1'700'000'000.0);
    EXPECT_EQ(dated.clock().uptime(), 0.0);
    double seenNow = 0, seenUptime = 0;
    dated.after(2, [&] {
        seenNow = dated.clock().now();
        seenUptime = dated.clock().uptime();
    });
    // Inside the task the clock stands at its due time, 2 seconds in, although the advance goes on
    // to 10.
    dated.advance(10);
    EXPECT_EQ(seenNow, 1'700'000'002.0);
    EXPECT_EQ(seenUptime, 2.0);
    EXPECT_EQ(dated.clock().uptime(), 10.0);

    // Setting the wall clock leaves uptime alone: after 5 more seconds one reads 100 + 5 and the
    // other 10 + 5.
    dated.setWallClock(100);
    EXPECT_EQ(dated.clock().now(), 100.0);
    dated.advance(5);
    EXPECT_EQ(dated.clock().now(), 105.0);
    EXPECT_EQ(dated.clock().uptime(), 15.0);
}

TEST_F(ManualRunLoopTest, AnEndlessDelayNeverFires) {
    // An infinite delay still occupies a timer that can be counted, but it has no due time, so
    // nextDue() is empty.
    loop.after(std::numeric_limits<double>::infinity(), note("never"));
    loop.advance(1e12);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(loop.timerCount(), 1u);
    EXPECT_FALSE(loop.nextDue().has_value());
}

TEST_F(ManualRunLoopTest, ADestroyedLoopIsNoLongerTheMainOne) {
    {
        ManualRunLoop installed;
        RunLoop::setMain(&installed);
        EXPECT_EQ(&RunLoop::main(), &installed);
    }
    // The main loop is a plain pointer to an object owned elsewhere, so the destructor has to
    // withdraw it.
    EXPECT_FALSE(RunLoop::hasMain());
}

TEST(ManualRunLoopDeathTest, MisuseStopsTheProgram) {
    // In this style the child process runs the test again from the start instead of going on from
    // a fork, which suits a program that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ManualRunLoop loop;
    EXPECT_DEATH(loop.every(0, [] {}), "Fatal error in .*: a repeating timer needs an interval");
    EXPECT_DEATH(loop.advance(-1), "advance\\(\\) needs a duration");
    // The nested advance() would move the time while the outer one is still working through its
    // timers.
    EXPECT_DEATH(
        {
            loop.after(1, [&] { loop.advance(1); });
            loop.advance(1);
        },
        "called from a task of the same loop");
    // A task that posts itself again would keep runPending() busy for ever. The loop gives up with
    // an error instead.
    EXPECT_DEATH(
        {
            std::function<void()> again;
            again = [&] { loop.post(again); };
            loop.post(again);
            loop.runPending();
        },
        "kept posting");
}

TEST(RunLoopDeathTest, MainWithoutALoopStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Clears whatever an earlier test may have installed, so the result does not depend on the
    // order of the tests.
    RunLoop::setMain(nullptr);
    EXPECT_DEATH(RunLoop::main(), "Fatal error in src/Platform/RunLoop.cpp:[0-9]+: the main run loop was used");
}

} // namespace
} // namespace fernlow::platform
