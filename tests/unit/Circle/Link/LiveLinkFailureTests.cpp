/*
 * Fails, stops and suspends a link on a scripted socket and checks which fault it reports, which
 * state it shows and when it tries again. Time moves only when a test advances the loop, so a
 * retry delay is read as loop.nextDue() minus loop.time(), with no real waiting. A test that calls
 * make() again goes on with a new link, whose retry count starts from nothing. The path tests feed
 * the monitor and must run the loop before the watch's effect on the link can be seen.
 */
#include "unit/Circle/Link/LinkFixture.h"

#include "Platform/NetError.h"

namespace fernlow::circle::testing {
namespace {

// Delays are in seconds: auth waits 180, rate 15, and the other causes start the back-off at 1.
// The rows with status 0 have no HTTP status to go by, so the cause has to come from the reason
// word or from the error code.
TEST_F(LinkTest, RefusedUpgradesAreClassifiedByTheirStatus) {
    struct Case {
        int status;
        std::optional<std::string> reason;
        std::optional<std::error_code> code;
        LinkIssue cause;
        double delay;
    };
    const Case cases[] = {
        {401, std::nullopt, std::nullopt, LinkIssue::auth, 180},
        {403, std::nullopt, std::nullopt, LinkIssue::rejected, 1},
        {429, std::nullopt, std::nullopt, LinkIssue::rate, 15},
        {503, std::nullopt, std::nullopt, LinkIssue::unavailable, 1},
        {404, std::nullopt, std::nullopt, LinkIssue::channel, 1},
        {0, std::string("rate"), std::nullopt, LinkIssue::rate, 15},
        {0, std::nullopt, platform::make_error_code(platform::NetError::cannotFindHost), LinkIssue::unavailable, 1},
        {0, std::nullopt, platform::make_error_code(platform::NetError::cannotConnectToHost), LinkIssue::unavailable, 1},
    };
    for (const auto& c : cases) {
        // A link used for two cases would carry its failure count along, and the expected first
        // delay of 1 s would become 2 s.
        make();
        link->start();
        // Rows without a code fall back to a plain refusal, which leaves the status or the reason
        // to decide the cause.
        socket().fail(platform::Error("refused", c.code.value_or(platform::NetError::refused)), c.status, std::nullopt,
                      c.reason);
        EXPECT_EQ(link->fault(), c.cause) << c.status;
        EXPECT_EQ(link->errorText(), reason(c.cause));
        ASSERT_TRUE(loop.nextDue());
        EXPECT_NEAR(*loop.nextDue() - loop.time(), c.delay, 1e-9) << c.status;
        // Only auth and unavailable have a state of their own; rate, rejected and channel all show
        // as reconnecting.
        EXPECT_EQ(link->state(), c.cause == LinkIssue::auth          ? ConnectionState::auth
                                 : c.cause == LinkIssue::unavailable ? ConnectionState::unavailable
                                                                     : ConnectionState::reconnecting);
    }
    // The history is kept in defaults and not in the link, so it outlives each make(). Its front
    // is the oldest line, the one from the 401 in the first case.
    const auto lines = LinkHistory::lines(defaults);
    EXPECT_NE(lines.front().find(" failure auth"), std::string::npos);
}

// The base delay is 180 s and the random factor runs from 0.8 to 1.2: 180 * 0.8 = 144 and 180 *
// 1.2 = 216. Twenty fresh links draw a factor each, and every draw must stay within those bounds.
TEST_F(LinkTest, TheJitterSpreadsTheAuthRetryOver144To216Seconds) {
    for (int i = 0; i < 20; ++i) {
        make();
        link->jitter = nullptr; // the link's own random factor
        link->start();
        socket().fail(platform::Error("refused"), 401);
        const double delay = *loop.nextDue() - loop.time();
        EXPECT_GE(delay, 144);
        EXPECT_LE(delay, 216);
    }
}

// The wait doubles from 1 s and is capped at 60: after 32 the next would be 64, so it becomes 60
// and stays there. No "ready" is ever delivered, so nothing starts the back-off again.
TEST_F(LinkTest, TimeoutsBackOffDoublingToAMinute) {
    link->start();
    std::vector<double> delays;
    for (int i = 0; i < 10; ++i) {
        // Never admitted: the first heartbeat tick fails the connection.
        loop.advance(15);
        ASSERT_EQ(link->fault(), LinkIssue::timeout);
        delays.push_back(*loop.nextDue() - loop.time());
        // Advancing by exactly the delay runs the retry, so the next round begins with a
        // connection that is again waiting to be admitted.
        loop.advance(delays.back());
        ASSERT_TRUE(link->connected());
    }
    EXPECT_EQ(delays, (std::vector<double>{1, 2, 4, 8, 16, 32, 60, 60, 60, 60}));
    EXPECT_EQ(link->history().retries, 10);
    EXPECT_EQ(link->state(), ConnectionState::reconnecting);
}

// Three failures wait 1, 2 and 4 s, so a fourth would wait 8. A connection held for 61 s clears
// the count and the wait is 1 again; one held for 59 s does not, and the wait is 8.
TEST_F(LinkTest, AConnectionReadyForOverAMinuteStartsTheBackOffAgain) {
    for (double held : {61.0, 59.0}) {
        make();
        link->start();
        for (double wait : {1.0, 2.0, 4.0}) {
            socket().fail(platform::Error("broken"));
            loop.advance(wait);
        }
        ASSERT_EQ(link->attempts(), 3);
        socket().deliver("ready");
        loop.runPending();
        // Each heartbeat's beacon comes back, so the echo deadline is met while the connection holds.
        double t = 0;
        // Whole heartbeats first, then the remainder: 61 s is four steps of 15 and 1 s more, 59 s
        // is three steps and 14 s more.
        for (; t + 15 <= held; t += 15) {
            loop.advance(15);
            echoLast();
        }
        loop.advance(held - t);
        ASSERT_TRUE(link->ready());
        socket().fail(platform::Error("broken"));
        EXPECT_EQ(*loop.nextDue() - loop.time(), held > 60 ? 1 : 8) << held;
    }
}

// Close code 4001 ends the retries: the link schedules nothing, logs no failure and does not ask
// the account to refresh. It stays down until restart() is called.
TEST_F(LinkTest, APairActiveOnAnotherComputerIsNotRetried) {
    make("wss://account.example/v3");
    int refreshes = 0;
    link->refreshAccount = [&] { ++refreshes; };
    connectReady();
    // Counted after the connection is ready, because becoming ready writes a history line of its
    // own.
    const auto logged = LinkHistory::lines(defaults).size();
    socket().fail(platform::Error("closed"), 0, 4001);
    loop.runPending();
    EXPECT_FALSE(link->connected());
    EXPECT_FALSE(link->reconnectScheduled());
    EXPECT_EQ(link->errorText(), "Pair active on another computer");
    EXPECT_EQ(LinkHistory::lines(defaults).size(), logged);
    EXPECT_EQ(refreshes, 1); // only the one asked by "ready"

    link->restart();
    EXPECT_TRUE(link->connected());
    // After the restart an ordinary close such as 1006 is handled as usual again: it asks for one
    // more refresh, from 1 to 2, and schedules a retry.
    socket().fail(platform::Error("closed"), 0, 1006);
    loop.runPending();
    EXPECT_EQ(refreshes, 2);
    EXPECT_TRUE(link->reconnectScheduled());
}

TEST_F(LinkTest, StopSaysGoodbyeAfterTheQueueAndClosesNormally) {
    connectReady();
    // With writes held the first rub stays in flight and the second waits in the queue, so stop()
    // has something to send before its goodbye.
    socket().holdWrites(true);
    PlayEvent rub;
    rub.kind = PlayEvent::Kind::rub;
    rub.from = "daisy";
    rub.to = "iris";
    link->send(rub);
    link->send(rub);
    auto task = client->last();
    EXPECT_TRUE(link->stop(1.5));
    EXPECT_TRUE(link->stopped());
    EXPECT_TRUE(task->finished());
    EXPECT_EQ(task->finishCode(), 1000);
    ASSERT_EQ(task->finishTexts().size(), 2u); // one rub is in flight, one queued, then the bye
    const auto bye = PlayWire(secret).open(task->finishTexts().back());
    ASSERT_TRUE(bye);
    EXPECT_NE(std::string(bye->begin(), bye->end()).find("\"kind\":\"bye\""), std::string::npos);
    EXPECT_TRUE(client->invalidated());
    EXPECT_EQ(watch->linkCount(), 0u);

    // A stop is final: neither restart() nor start() opens a second task.
    link->restart();
    link->start();
    EXPECT_EQ(client->tasks().size(), 1u);
}

TEST_F(LinkTest, StopWaitsNoLongerThanAskedAndSkipsTheByeWhileConnecting) {
    connectReady();
    // The goodbye never completes in this mode, so stop() gives up when its time is over and
    // returns false. A wait of zero has the same result.
    socket().setFinishMode(platform::ScriptedWebSocketTask::FinishMode::hang);
    EXPECT_FALSE(link->stop(0.05));
    EXPECT_FALSE(link->stop(0));

    make();
    link->start();
    auto task = client->last();
    // Before "ready" there is nobody to say goodbye to: the task is cancelled with 1001 at once
    // and not finished with 1000.
    EXPECT_FALSE(link->stop(1.5));
    EXPECT_FALSE(task->finished());
    EXPECT_EQ(task->cancelledWith(), 1001);
}

TEST_F(LinkTest, ThePathWatchSuspendsAndRestartsLinks) {
    // Given before connecting, so that this counts as the first path, which restarts nothing.
    monitor->update({platform::NetworkPath::Status::satisfied, {"eth0"}});
    loop.runPending();
    connectReady();
    EXPECT_EQ(watch->linkCount(), 1u);

    monitor->update({platform::NetworkPath::Status::unsatisfied, {}});
    loop.runPending();
    EXPECT_FALSE(link->connected());
    EXPECT_EQ(link->state(), ConnectionState::offline);
    // Offline, a failure schedules nothing and a restart connects nothing.
    link->restart();
    EXPECT_FALSE(link->connected());

    monitor->update({platform::NetworkPath::Status::satisfied, {"wlan0"}});
    loop.runPending();
    loop.advance(0.5);
    // Each change of path starts the settling time of about 0.75 s again. The first timer would
    // have run out 0.25 s after this update, yet the link is still down at 0.74 s and up at 0.76
    // s. The two updates together open one task, which makes two in all.
    monitor->update({platform::NetworkPath::Status::satisfied, {"wlan0", "eth0"}});
    loop.runPending();
    loop.advance(0.74);
    EXPECT_FALSE(link->connected());
    loop.advance(0.02);
    EXPECT_TRUE(link->connected());
    EXPECT_EQ(client->tasks().size(), 2u);

    // A path lost within the settling time cancels the restart.
    link->suspendPath();
    // The link is already down, so a restart would show as a third task. The loss that follows
    // comes before the settling time is over, and 2 s is long enough for a timer that was not
    // cancelled to fire.
    monitor->update({platform::NetworkPath::Status::satisfied, {"eth0"}});
    loop.runPending();
    monitor->update({platform::NetworkPath::Status::unsatisfied, {}});
    loop.runPending();
    loop.advance(2);
    EXPECT_EQ(client->tasks().size(), 2u);
}

// A link that is already up must not be torn down by the first report or by one that repeats the
// same interfaces. The 5 s wait goes well past the settling time.
TEST_F(LinkTest, TheFirstPathAndRepeatedPathsLeaveLinksAlone) {
    connectReady();
    monitor->update({platform::NetworkPath::Status::satisfied, {"eth0"}});
    loop.runPending();
    monitor->update({platform::NetworkPath::Status::satisfied, {"eth0"}});
    loop.runPending();
    loop.advance(5);
    EXPECT_EQ(client->tasks().size(), 1u);
    EXPECT_EQ(watch->offline(), false);
}

// The arguments are tried in order. The first flag gives paused even when the second is set too,
// and the second gives pairing before the link is asked. With both clear the link's own state
// counts, and the last flag decides only when there is no link.
TEST_F(LinkTest, HubStatesPutPausesAndBrokenRecordsFirst) {
    connectReady();
    EXPECT_EQ(hubConnectionState(true, true, link.get(), false), ConnectionState::paused);
    EXPECT_EQ(hubConnectionState(false, true, link.get(), false), ConnectionState::pairing);
    EXPECT_EQ(hubConnectionState(false, false, link.get(), false), ConnectionState::waiting);
    EXPECT_EQ(hubConnectionState(false, false, nullptr, true), ConnectionState::pairing);
    EXPECT_EQ(hubConnectionState(false, false, nullptr, false), ConnectionState::unknown);
}

} // namespace
} // namespace fernlow::circle::testing
