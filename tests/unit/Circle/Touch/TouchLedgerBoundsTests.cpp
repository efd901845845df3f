/*
 * Floods, delayed writes and wrong clocks are tried on a TouchLedger to see that it stays bounded
 * and loses nothing it should hold. In the fixture a change is written once the virtual main loop
 * has advanced by saveDelay, or at once by flush, and the receipts for heard touches join a
 * friend's thread after that write. The last test has no main loop and uses a clock whose date can
 * be moved apart from the time that really passed.
 */
#include "Circle/Touch/TouchLedger.h"
#include "Platform/ManualClock.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace fernlow::circle {
namespace {

constexpr double t0 = 1767139200;

// A friend (or somebody writing in a friend's name) floods the user with threads, each full of new touches.
class TouchLedgerBoundsTest : public ::testing::Test {
protected:
    TouchLedgerBoundsTest() { platform::RunLoop::setMain(&loop); }
    ~TouchLedgerBoundsTest() override { platform::RunLoop::setMain(nullptr); }

    // The id is made of the round and the index, so one sender's rounds do not repeat each other:
    // round 899 gives r899-0 to r899-23.
    static TouchThread flood(const std::string& sender, int round, double at) {
        TouchThread thread{sender, "p-me", {}, {}};
        for (int i = 0; i < 24; ++i) {
            const std::string id = "r" + std::to_string(round) + "-" + std::to_string(i);
            thread.touches.push_back({id, sender, "p-me", at, at, 1, std::nullopt});
        }
        return thread;
    }

    // Reads the stored bytes rather than asking the ledger, so it shows what a restart would find.
    // Nothing stored counts as zero.
    std::size_t storedInbox() const {
        const auto data = defaults.data("touch.v1.relay.ABC");
        if (!data) return 0;
        return nlohmann::json::parse(data->begin(), data->end())["inbox"].size();
    }

    platform::ManualRunLoop loop{t0};
    platform::MemoryDefaults defaults;
};

TEST_F(TouchLedgerBoundsTest, AFloodOfThreadsKeepsABoundedLedgerWrittenOnce) {
    TouchLedger ledger("p-me", "relay.ABC", defaults, true, loop.clock());
    // That makes 900 × 24 = 21600 different touches, stamped from t0 - 900 to t0 - 1. None is a
    // day old, so it is the bound that removes them and not their age.
    for (int round = 0; round < 900; ++round) ledger.heard(flood("p-f", round, t0 - 900 + round), t0);
    EXPECT_EQ(ledger.incoming().size(), TouchLedger::keptFromFriend);
    // The newest stay: the last two rounds, the oldest of them cut.
    EXPECT_TRUE(ledger.incoming().contains("r899-0"));
    EXPECT_FALSE(ledger.incoming().contains("r800-0"));
    EXPECT_TRUE(ledger.thread("p-f").receipts.empty()) << "no receipt before the ledger is on disk";

    EXPECT_FALSE(defaults.data("touch.v1.relay.ABC")) << "nothing written during the burst";
    loop.advance(TouchLedger::saveDelay);
    EXPECT_EQ(storedInbox(), TouchLedger::keptFromFriend);
    // The ledger has to learn that the write is done before it gives receipts, so the pending work
    // runs first.
    loop.runPending();
    EXPECT_EQ(ledger.thread("p-f").receipts.size(), TouchThread::maxReceipts) << "a thread a friend can still read";

    // Six friends' worth in all, whoever the senders claim to be.
    for (int sender = 0; sender < 12; ++sender) {
        for (int round = 0; round < 3; ++round) ledger.heard(flood("p-" + std::to_string(sender), round, t0), t0);
    }
    EXPECT_LE(ledger.incoming().size(), TouchLedger::keptInAll);
}

TEST_F(TouchLedgerBoundsTest, OwnTouchesToOneFriendStayWithinWhatAThreadCarries) {
    TouchLedger ledger("p-me", "relay.ABC", defaults, true, loop.clock());
    // The 60 taps span 2950 s, and each becomes a touch of its own. The ledger keeps keptForFriend
    // of them and the thread carries maxTouches, the one tapped at t0 + 2950 still being the
    // latest.
    for (int i = 0; i < 60; ++i) ledger.tap("p-f", t0 + 50.0 * i); // 50 s apart: no folding
    EXPECT_EQ(ledger.outgoing().size(), TouchLedger::keptForFriend);
    EXPECT_EQ(ledger.thread("p-f").touches.size(), TouchThread::maxTouches);
    EXPECT_EQ(ledger.latest("p-f")->touch.last, t0 + 50.0 * 59) << "the newest stays";
}

TEST_F(TouchLedgerBoundsTest, AFlushWritesAtOnceAndAGoneLedgerLeavesNoTimerBehind) {
    {
        TouchLedger ledger("p-me", "relay.ABC", defaults, true, loop.clock());
        ledger.tap("p-f", t0);
        EXPECT_FALSE(defaults.data("touch.v1.relay.ABC"));
        ledger.flush();
        ASSERT_TRUE(defaults.data("touch.v1.relay.ABC"));
        ledger.tap("p-g", t0);
        ledger.flush();
        // This tap is left waiting for its delayed write when the ledger goes out of scope. The
        // store then holds p-f and p-g, the two that were flushed.
        ledger.tap("p-h", t0);
    }
    loop.advance(10); // the dropped ledger's write does not fire
    TouchLedger reopened("p-me", "relay.ABC", defaults, true, loop.clock());
    EXPECT_EQ(reopened.outgoing().size(), 2u) << "what was flushed is kept";
    reopened.tap("p-h", t0);
    // Erasing must also call off the write the tap has just scheduled, or the ledger would be back
    // in the store after the delay.
    reopened.erase();
    loop.advance(10);
    EXPECT_FALSE(defaults.data("touch.v1.relay.ABC")) << "an erased ledger is not written back";
}

TEST_F(TouchLedgerBoundsTest, StampsFromTheFutureCountAsTheMomentHeard) {
    TouchLedger ledger("p-me", "relay.ABC", defaults, true, loop.clock());
    const double ahead = t0 + 365 * 86400.0;
    // The stamp lies a year ahead and is cut to t0, the moment of hearing. Taken as it came, the
    // touch would stay for a year and a day.
    ledger.heard(TouchThread{"p-f", "p-me", {{"t1", "p-f", "p-me", ahead, ahead, 1, std::nullopt}}, {}}, t0);
    ASSERT_TRUE(ledger.incoming().contains("t1"));
    EXPECT_EQ(ledger.incoming().at("t1").touch.last, t0);
    EXPECT_TRUE(ledger.expire(t0 + 86401)) << "it expires a day after it was heard";

    EXPECT_TRUE(ledger.heardNudge({"n1", "p-f", "p-me", ahead}, t0));
    EXPECT_EQ(ledger.incoming().at("n1").touch.at, t0);
    EXPECT_TRUE(ledger.expire(t0 + 86401));
    EXPECT_TRUE(ledger.incoming().empty());
}

} // namespace
} // namespace fernlow::circle

namespace fernlow::circle {
namespace {

TEST(TouchLedgerClockJumps, AClockSetAheadDoesNotEraseTheTouchesUntilTheDateHeldForADay) {
    platform::MemoryDefaults defaults;
    // The first number is the date and the second the monotonic time. setNow below moves the date
    // alone, while advance lets time pass.
    platform::ManualClock clock{1767139200, 5000};
    TouchLedger ledger("p-me", "jump.v", defaults, true, clock);
    const double t0 = clock.now();
    ledger.tap("p-f", t0);
    ledger.heardLive("p-f", std::string("t1"), 1, std::nullopt, t0);
    ASSERT_FALSE(ledger.expire(clock.now()));

    clock.advance(60);
    clock.setNow(clock.now() + 365 * 86400.0); // a year ahead, a minute later
    // By the date the touches are a year and a minute old, but only 60 s have passed since they
    // came in. Expiring by the date alone would lose them to a wrongly set clock.
    EXPECT_FALSE(ledger.expire(clock.now())) << "the jump alone expires nothing";
    EXPECT_EQ(ledger.outgoing().size(), 1u);
    EXPECT_EQ(ledger.incoming().size(), 1u);

    // Time really passes: a day later by the monotonic clock they go.
    clock.advance(86400);
    EXPECT_TRUE(ledger.expire(clock.now()));
    EXPECT_TRUE(ledger.outgoing().empty());
    EXPECT_TRUE(ledger.incoming().empty());
}

} // namespace
} // namespace fernlow::circle
