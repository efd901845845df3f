/*
 * Runs the connection test and its page over scripted HTTP replies, scripted sockets and a clock
 * that the tests advance. A run first asks the relay for its health, then, when there is a link,
 * asks for the state of the connection, and last waits for the link itself within a time limit.
 * Replies must be queued before the loop runs, as the run takes them in that order. The page
 * combines the run's findings with the hub's state into its rows, its hint and the exported text.
 */
#include "App/Circle/ConnectionPage.h"
#include "App/Circle/ConnectionTest.h"

#include "Circle/Link/PathWatch.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/ScriptedHttpClient.h"
#include "Platform/ScriptedWebSocket.h"
#include "unit/App/Circle/ScriptedHub.h"
#include "unit/Circle/Link/LinkFixture.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include <fstream>
#include <sstream>

namespace fernlow::app {
namespace {

using testing::CircleTest;
using Result = ConnectionTest::Result;
using Mode = CircleActions::Mode;

constexpr const char* secret = "0B7E1E2A-91C3-4D4E-8F00-5A5A5A5A5A5A";

// The link is optional and can be replaced during a run; tests that need one call makeLink().
// Replies, link and offline state are read through the actions, so a change to these members takes
// effect without building the test anew.
class ConnectionTestTest : public CircleTest {
protected:
    ConnectionTestTest() {
        platform::Defaults::setStandard(&defaults);
        // Looks the link up at each call. A copy taken here would be empty and would stay so after
        // makeLink().
        actions.live = [this] { return link; };
        actions.pathOffline = [this] { return offline; };
        actions.repairLink = [this] { ++repairs; };
        actions.invalidRecord = [] { return false; };
    }
    // Takes things down from the user to the used: the test, then the link, then the path watch
    // that the link was given as a plain pointer. The standard defaults are withdrawn last, while
    // the object behind them still exists.
    ~ConnectionTestTest() override {
        test.reset();
        link.reset();
        watch.reset();
        platform::Defaults::setStandard(nullptr);
    }
    // Makes a link but does not start it, so no socket is opened yet. A second call puts a new
    // link in the place of the old one, which is how a test changes links in the middle of a run.
    void makeLink() {
        hub.mode = Mode::play;
        link = std::make_shared<circle::LiveLink>("daisy", secret, circle::LiveLink::Config{"wss://relay.example/v2", "t"},
                                                  sockets, watch.get(), &defaults);
    }
    std::vector<Result> checks() const { return test->checks(); }

    platform::MemoryDefaults defaults;
    std::unique_ptr<circle::PathWatch> watch = std::make_unique<circle::PathWatch>(nullptr);
    std::shared_ptr<platform::ScriptedWebSocketClient> sockets = std::make_shared<platform::ScriptedWebSocketClient>();
    std::shared_ptr<circle::LiveLink> link;
    // Has three states: offline, online, and empty when the path is not known.
    std::optional<bool> offline = false;
    int repairs = 0;
    platform::ScriptedHttpClient http;
    CircleActions actions = hub.actions();
    std::unique_ptr<ConnectionTest> test = std::make_unique<ConnectionTest>(actions, &http);
};

// Health alone decides the first two checks. The missing link fails the fourth, and the rest stay
// unknown, since nothing could be asked about them.
TEST_F(ConnectionTestTest, WithoutALinkOnlyTheFirstChecksAreDecided) {
    http.enqueue(200, "wendle-live-v2 ok");
    test->run(false);
    // The run has been started but its reply is delivered by the loop, so it is still under way
    // here.
    EXPECT_TRUE(test->running());
    loop.runPending();
    EXPECT_FALSE(test->running());
    EXPECT_EQ(checks(), (std::vector<Result>{Result::ok, Result::ok, Result::unknown, Result::fail, Result::unknown,
                                              Result::unknown, Result::unknown}));
    EXPECT_EQ(http.requests().front().url, "https://relay.fernlow.app/health");
    EXPECT_EQ(http.requests().front().timeout, 8);
}

// The internet check fails only when the path itself is known to be offline; a relay that does not
// answer proves nothing about the rest. A 404 leaves the server undecided too, while a 200 with a
// foreign body, such as a sign-in page, fails it.
TEST_F(ConnectionTestTest, HealthRepliesNameTheirCause) {
    struct Case {
        platform::Result<platform::HttpResponse> reply;
        std::optional<bool> offline;
        Result internet;
        Result server;
        std::string hint;
    };
    auto answer = [](int status, std::string body) {
        return platform::Result<platform::HttpResponse>(platform::HttpResponse{status, {}, std::move(body)});
    };
    std::vector<Case> cases;
    cases.push_back({answer(404, ""), false, Result::unknown, Result::unknown,
                     "HTTP 404 Health check unavailable. Retry or report this code."});
    cases.push_back({answer(200, "<html>Sign in to the hotel wifi</html>"), false, Result::unknown, Result::fail,
                     "Unexpected relay response. Check for a network sign-in page."});
    cases.push_back({platform::Result<platform::HttpResponse>(platform::httpError(platform::HttpFailure::cannotFindHost)),
                     true, Result::fail, Result::fail, "DNS lookup failed. Check DNS or proxy settings."});
    cases.push_back({platform::Result<platform::HttpResponse>(platform::httpError(platform::HttpFailure::timedOut)),
                     std::nullopt, Result::unknown, Result::fail, "Relay timed out. Try another network."});
    cases.push_back({platform::Result<platform::HttpResponse>(platform::httpError(platform::HttpFailure::cannotConnect)),
                     false, Result::unknown, Result::fail, "No health response. Check network and VPN."});
    // One test object serves all the cases, so each run must also clear the results and the hint
    // of the one before.
    for (Case& c : cases) {
        offline = c.offline;
        http.enqueue(c.reply);
        test->run(false);
        loop.runPending();
        EXPECT_EQ(test->checks()[ConnectionTest::internet], c.internet) << c.hint;
        EXPECT_EQ(test->checks()[ConnectionTest::server], c.server) << c.hint;
        EXPECT_EQ(test->failureHint(), c.hint);
    }
}

// The loop does not run between the two calls, so the first is still waiting. The second asks for
// a repair, and the count of 0 shows that it is refused before any effect.
TEST_F(ConnectionTestTest, ARunUnderWayRefusesAnother) {
    test->run(false);
    test->run(true);
    EXPECT_EQ(repairs, 0);
    EXPECT_EQ(http.requests().size(), 1u);
}

TEST_F(ConnectionTestTest, ARefusedTicketEndsTheRunAndIsLogged) {
    makeLink();
    http.enqueue(200, "wendle-live-v2");
    http.enqueue(401, R"({"error":"invalid_ticket"})");
    test->run(false);
    loop.runPending();
    EXPECT_FALSE(test->running());
    EXPECT_EQ(checks(), (std::vector<Result>{Result::ok, Result::ok, Result::fail, Result::unknown, Result::unknown,
                                              Result::unknown, Result::unknown}));
    ASSERT_EQ(http.requests().size(), 2u);
    EXPECT_EQ(http.requests()[1].url, "https://relay.example/connection");
    EXPECT_EQ(http.requests()[1].header("Authorization"), "Bearer t");
    // The refusal is also written to the link's history in the defaults, where the page's export
    // finds it.
    auto lines = circle::LinkHistory::lines(defaults);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(" failure auth"), std::string::npos);
}

TEST_F(ConnectionTestTest, AReachableServerWithALinkThatStaysDownIsRestartedOnce) {
    makeLink();
    http.enqueue(200, "wendle-live-v2");
    http.enqueue(200, R"({"authenticated":false,"sockets":2})");
    test->run(false);
    loop.runPending();
    // The reply counts two sockets but is not authenticated, so the count is not taken over.
    EXPECT_FALSE(test->sockets());
    EXPECT_TRUE(test->running());
    // The test never called start(), so this socket can only come from the run.
    EXPECT_TRUE(sockets->last()) << "the link was restarted";
    // The wait ends between 15.9 and 16.2 seconds after the restart, so the two steps close in on
    // a limit of about 16 seconds.
    loop.advance(15.9);
    EXPECT_TRUE(test->running());
    loop.advance(0.3);
    EXPECT_FALSE(test->running());
    EXPECT_EQ(test->notice(), "Server reachable. Reconnect and check your proxy’s WebSocket support.");

    // With a repair first, the link is not restarted again.
    makeLink();
    auto before = sockets->last();
    http.enqueue(200, "wendle-live-v2");
    http.enqueue(500, "");
    test->run(true);
    loop.runPending();
    // The fixture's repair does nothing but count, so an unchanged last socket means that the run
    // itself opened none.
    EXPECT_EQ(repairs, 1);
    EXPECT_EQ(sockets->last(), before);
    test->cancel();
    EXPECT_FALSE(test->running());
}

// Here the link is ready and the reply is authenticated, so its count of one socket is believed.
// If no sign of the other side comes within about ten seconds, the partner check fails and the
// hint names the lone socket.
TEST_F(ConnectionTestTest, AReadyLinkWithNobodyElseBlamesTheLoneSocket) {
    makeLink();
    link->start();
    sockets->last()->deliver("ready");
    // The message has been delivered, but the link becomes ready only when the loop has run.
    loop.runPending();
    ASSERT_TRUE(link->ready());
    http.enqueue(200, "wendle-live-v2");
    http.enqueue(200, R"({"authenticated":true,"sockets":1})");
    test->run(false);
    loop.runPending();
    EXPECT_EQ(test->sockets(), 1);
    loop.advance(10.2);
    EXPECT_FALSE(test->running());
    EXPECT_EQ(test->checks()[ConnectionTest::authentication], Result::ok);
    EXPECT_EQ(test->checks()[ConnectionTest::partner], Result::fail);
    EXPECT_EQ(test->failureHint(), "Only one socket at check time. Wake the other computer and compare IDs.");
}

// What the run learned belongs to the old link. It notices the exchange at its next look, within
// 0.2 seconds, and ends; no check may be left marked as running, or the page would show work that
// nobody does.
TEST_F(ConnectionTestTest, ANewLinkEndsTheRunSilently) {
    makeLink();
    http.enqueue(200, "wendle-live-v2");
    http.enqueue(200, "{}");
    test->run(false);
    loop.runPending();
    ASSERT_TRUE(test->running());
    makeLink();
    loop.advance(0.2);
    EXPECT_FALSE(test->running());
    for (Result result : checks()) EXPECT_NE(result, Result::running);
}

TEST_F(ConnectionTestTest, ThePageCorrectsTheHubStateWithTheTest) {
    ConnectionPage page(actions, &http);
    EXPECT_EQ(page.report().substr(0, page.report().find('\n')), "Connected");
    auto lines = page.report();
    // One line for the state, one for the hint and 13 for the rows make 15 lines, with 14 breaks
    // between them.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 14) << "state, an empty hint, 13 rows";
    for (const std::string& row : page.rows()) {
        if (row.rfind("ID", 0) == 0 || row.rfind("RTT", 0) == 0 || row.rfind("Last sync", 0) == 0) {
            EXPECT_NE(row.find("—"), std::string::npos) << row;
        }
    }
    EXPECT_EQ(page.rows()[11], "Auto retries  0");
    // Without a link there is no room, so the export holds the report and no lines of history.
    EXPECT_EQ(page.exportText(), page.report() + "\n");

    makeLink();
    http.enqueue(200, "wendle-live-v2");
    http.enqueue(401, R"({"error":"invalid_ticket"})");
    page.test().run(false);
    loop.runPending();
    // The hub still says connected, but the refused ticket is the better knowledge, so the page
    // shows it. When the hub then reports that it is offline, that comes first.
    EXPECT_EQ(page.state(), circle::ConnectionState::auth);
    hub.state = circle::ConnectionState::offline;
    EXPECT_EQ(page.state(), circle::ConnectionState::offline);

    hub.state = circle::ConnectionState::reconnecting;
    // A reply that is not the relay's own fails the server check, which turns the hub's
    // reconnecting into unavailable.
    http.enqueue(200, "captive");
    http.enqueue(500, "");
    link.reset();
    page.test().run(false);
    loop.runPending();
    EXPECT_EQ(page.state(), circle::ConnectionState::unavailable);
}

// Versions are compared as text: "1.10" comes before "1.9", because "1" sorts before "9" at the
// third character. The choice therefore depends neither on which friend spoke first nor on which
// version is newer.
TEST_F(ConnectionTestTest, ThePartnerVersionIsTheFirstInTextOrderAndTheExportIsWritten) {
    makeLink();
    // Set before any frame arrives, so that both peers count as friends when their greetings are
    // read.
    link->allows = [](const std::string& id) { return id == "iris" || id == "rose"; };
    link->start();
    sockets->last()->deliver("ready");
    loop.runPending();
    circle::testing::Peer iris{"iris"}, rose{"rose"};
    circle::LinkFeatures older, newer;
    older.app = "1.9";
    newer.app = "1.10";
    sockets->last()->deliver(iris.frame(iris.event(circle::PlayEvent::Kind::hello), start, older));
    sockets->last()->deliver(rose.frame(rose.event(circle::PlayEvent::Kind::hello), start, newer));
    ConnectionPage page(actions, &http);
    EXPECT_EQ(page.partner(), "1.10");
    EXPECT_EQ(page.rows()[2], "Partner version  1.10");

    // Gives the history a line under this link's tag, which the exported file must then contain
    // after the report.
    link->history().log(circle::LinkHistory::Event::ready);
    testing::TemporaryFolder folder;
    const std::string path = (folder.path() / "Fernlow-connection.txt").string();
    ASSERT_TRUE(page.exportTo(path));
    EXPECT_EQ(page.test().notice(), "Exported");
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str().rfind(page.report() + "\n", 0), 0u);
    EXPECT_NE(text.str().find(link->history().tag() + " ready -"), std::string::npos);
    // No folder can be made under /proc, even by root, so the write fails on any Linux machine.
    EXPECT_FALSE(page.exportTo("/proc/fernlow/none.txt"));
    EXPECT_EQ(page.test().notice(), "Could not save. Choose another location.");
}

TEST_F(ConnectionTestTest, ThePageTickingForAMinuteKeepsOneSetOfRows) {
    ConnectionPage page(actions, &http);
    auto count = [&page] {
        // Widgets given to deleteLater() live on until this event is handled, and the scripted
        // loop does not handle it. Without this line the old ones would be counted along with
        // their successors.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page.findChildren<QWidget*>().size();
    };
    auto resyncs = [&page] {
        int found = 0;
        for (auto* button : page.findChildren<QPushButton*>())
            if (button->text() == "Resync") ++found;
        return found;
    };
    const auto widgets = count();
    EXPECT_EQ(resyncs(), 1);
    for (int second = 0; second < 60; ++second) loop.advance(1);
    EXPECT_EQ(count(), widgets);
    EXPECT_EQ(resyncs(), 1);

    // Another state has other buttons, and still only its own.
    hub.state = circle::ConnectionState::offline;
    loop.advance(1);
    // Called for its clean-up, not for the number: the buttons of the former state must be gone
    // before the search below.
    count();
    EXPECT_EQ(resyncs(), 0);
    hub.state = circle::ConnectionState::connected;
    loop.advance(1);
    // Back in the first state the page has as many widgets as at the start, so a change of state
    // leaves nothing behind.
    EXPECT_EQ(count(), widgets);
    EXPECT_EQ(resyncs(), 1);
}

// A person's press and release on a state's button, with the page's tick between them.
TEST_F(ConnectionTestTest, APressThatStraddlesATickStillLands) {
    struct Case {
        circle::ConnectionState state;
        const char* title;
    };
    const Case cases[] = {{circle::ConnectionState::connected, "Resync"},
                          {circle::ConnectionState::waiting, "Reconnect"},
                          {circle::ConnectionState::waiting, "Refresh Pairing"},
                          {circle::ConnectionState::waiting, "Copy Instructions for Partner"}};
    for (const Case& c : cases) {
        hub.state = c.state;
        ConnectionPage page(actions, &http);
        page.show();
        // Becomes null when the button is destroyed, so a rebuilt button is reported as a failure
        // and the release is not sent to freed memory.
        QPointer<QPushButton> pressed;
        for (auto* button : page.findChildren<QPushButton*>())
            if (button->text() == c.title && button->isVisible()) pressed = button;
        ASSERT_TRUE(pressed) << c.title;
        int clicks = 0;
        QObject::connect(pressed, &QPushButton::clicked, [&clicks] { ++clicks; });
        const QPointF centre(pressed->width() / 2.0, pressed->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, centre, pressed->mapToGlobal(centre), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pressed, &press);
        // One page tick while the mouse button is down. The line after it carries out any pending
        // deletion, so a button replaced by the tick is really gone before the check.
        loop.advance(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(pressed) << c.title << " was rebuilt under the press";
        QMouseEvent release(QEvent::MouseButtonRelease, centre, pressed->mapToGlobal(centre), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pressed, &release);
        // Qt counts a click only when the same button gets both the press and the release, so the
        // tick must leave the button and its pressed state alone.
        EXPECT_EQ(clicks, 1) << c.title;
        test->cancel();
        page.test().cancel();
    }
}

// The room is the second word of a line, and extra spaces before it do not matter, as the fourth
// line shows. Without a room, the lines that have no second word are kept, not all of them.
TEST(ConnectionPageLog, KeepsTheLinesOfTheRoom) {
    const std::vector<std::string> lines{"2026-01-01T00:00:00Z aaaa ready -", "2026-01-01T00:00:01Z bbbb retry -",
                                         "lonely", "2026-01-01T00:00:02Z  aaaa failure auth"};
    EXPECT_EQ(ConnectionPage::logLines(lines, "aaaa"), (std::vector<std::string>{lines[0], lines[3]}));
    EXPECT_EQ(ConnectionPage::logLines(lines, std::nullopt), (std::vector<std::string>{"lonely"}));
}

} // namespace
} // namespace fernlow::app
