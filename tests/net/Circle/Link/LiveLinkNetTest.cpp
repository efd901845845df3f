/*
 * Runs live links and bare WebSocket tasks against relays on this machine, over real sockets.
 * Network work happens on the fixture's network thread, while results reach the tests through a
 * manual main loop that moves only when pumped, so each test starts something and then pumps until
 * a condition holds or time runs out. One relay records what it receives and can send chosen
 * messages; the other is the relay service itself, used where its tickets matter. Conditions are
 * asserted before anything that relies on them is read.
 */
#include "net/Circle/Link/LoopbackRelay.h"
#include "net/RelayServer/RelayUnderTest.h"
#include "net/PumpUntil.h"
#include "net/TestCertificate.h"

#include "Circle/Link/LiveLink.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/Net/BeastWebSocket.h"
#include "Platform/NetError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace fernlow::circle {
namespace {

using testing::LoopbackRelay;
using testing::RelayUnderTest;
using testing::TestCertificate;

RelayUnderTest::Options plainRelay() {
    RelayUnderTest::Options options;
    options.tls = false;
    return options;
}

// The room is derived from this, so two links made with it meet in the same one.
constexpr const char* secret = "A1B2C3D4-0000-4000-8000-00000000F00D";

class LinkNetTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the loop already exists when it is installed
    // as the main one.
    LinkNetTest() { platform::RunLoop::setMain(&loop); }
    ~LinkNetTest() override {
        // The order matters: links and client use the thread, so they are let go before it stops,
        // and the main loop pointer is cleared last, before the loop itself is destroyed.
        links.clear();
        client.reset();
        thread.stop();
        platform::RunLoop::setMain(nullptr);
    }

    // Runs the main loop's posted work until the condition holds or a few seconds have passed.
    bool pumpUntil(const std::function<bool()>& condition, double seconds = 5) {
        // The full name is needed because this method hides the free function of the same name.
        return fernlow::testing::pumpUntil(loop, condition, seconds);
    }

    std::shared_ptr<LiveLink> makeLink(const std::string& id, const std::string& url,
                                       std::optional<std::string> access = std::nullopt) {
        // Each link owns its client, as in the program: stopping one cancels only its own sockets.
        auto own = std::make_shared<platform::BeastWebSocketClient>(thread, tls);
        // Without an access value the ticket is made up from the id, such as "ticket-daisy".
        auto link = std::make_shared<LiveLink>(id, secret, LiveLink::Config{url, access.value_or("ticket-" + id)}, own,
                                               &watch, &defaults);
        link->allows = [](const std::string& member) { return member == "daisy" || member == "iris"; };
        // A constant jitter takes chance out of the link's timing.
        link->jitter = [] { return 1.0; };
        // The fixture keeps a reference too, so a link lives on until the destructor even if the
        // test drops its own.
        links.push_back(link);
        return link;
    }

    // The context is kept by pointer and read when a link is made, so this has to be called before
    // makeLink for the link to use it.
    void useTls(boost::asio::ssl::context& trusted) {
        tls = &trusted;
        client = std::make_shared<platform::BeastWebSocketClient>(thread, &trusted);
    }

    platform::ManualRunLoop loop{0};
    platform::MemoryDefaults defaults;
    PathWatch watch{nullptr};
    // This is declared ahead of client because client's initialiser uses it, and members are built
    // in order of declaration.
    platform::NetworkThread thread;
    boost::asio::ssl::context* tls = nullptr;
    std::shared_ptr<platform::WebSocketClient> client = std::make_shared<platform::BeastWebSocketClient>(thread);
    std::vector<std::shared_ptr<LiveLink>> links;
};

TEST_F(LinkNetTest, TwoLinksMeetThroughARelayAndConfirmEachOther) {
    LoopbackRelay relay({});
    const std::string url = "ws://127.0.0.1:" + std::to_string(relay.port()) + "/v2";
    // The manual loop starts at 0, so it is given the real time. Milliseconds divided by 1000.0
    // would keep the fraction, and so does this: 1700000000250 becomes 1700000000.25.
    loop.setWallClock(static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count()) /
                      1000);
    auto daisy = makeLink("daisy", url);
    auto iris = makeLink("iris", url);
    std::vector<PlayEvent> heard;
    iris->onEvent = [&](const PlayEvent& event, double, bool own) {
        // Events marked as the link's own are left out, so the list holds just what came from the
        // partner.
        if (!own) heard.push_back(event);
    };
    daisy->start();
    iris->start();
    ASSERT_TRUE(pumpUntil([&] { return daisy->ready() && iris->ready(); }));
    ASSERT_TRUE(pumpUntil([&] {
        return daisy->state() == ConnectionState::connected && iris->state() == ConnectionState::connected;
    }));

    const auto upgrades = relay.upgrades();
    ASSERT_EQ(upgrades.size(), 2u);
    EXPECT_EQ(upgrades[0].target, "/v2");
    EXPECT_EQ(upgrades[0].headers.at("X-Meadow"), daisy->room());
    // Either link may have connected first, so only the part of the ticket common to both is
    // checked. A result of 0 from rfind means the header starts with that text.
    EXPECT_EQ(upgrades[0].headers.at("Authorization").rfind("Bearer ticket-", 0), 0u);

    PlayEvent tap;
    tap.kind = PlayEvent::Kind::tap;
    tap.from = "daisy";
    tap.to = "iris";
    tap.x = 0.5f;
    ASSERT_TRUE(daisy->send(tap));
    ASSERT_TRUE(pumpUntil([&] {
        // The token identifies this very tap among whatever else has been heard.
        return std::any_of(heard.begin(), heard.end(), [&](const PlayEvent& e) { return e.token == tap.token; });
    }));

    // The relay only ever sees sealed frames.
    for (const auto& text : relay.received()) EXPECT_EQ(text.find("daisy"), std::string::npos);

    // Here the stop is given time to finish, and its result says whether it did.
    EXPECT_TRUE(daisy->stop(1.5));
    ASSERT_TRUE(pumpUntil([&] { return !iris->peers().contains("daisy"); }));
    ASSERT_TRUE(pumpUntil([&] { return !relay.closeCodes().empty(); }));
    // In the WebSocket protocol 1000 is the code for a normal close.
    EXPECT_EQ(relay.closeCodes()[0], 1000);
}

// Unpairing closes the link without waiting on the main thread; the partner must still hear the goodbye, or the
// leaver's sheep would stay on the partner's desktop until the silence runs out.
TEST_F(LinkNetTest, AStopWithoutWaitingStillSaysGoodbye) {
    LoopbackRelay relay({});
    const std::string url = "ws://127.0.0.1:" + std::to_string(relay.port()) + "/v2";
    auto daisy = makeLink("daisy", url);
    auto iris = makeLink("iris", url);
    bool heardBye = false;
    iris->onEvent = [&](const PlayEvent& event, double, bool own) {
        if (!own && event.kind == PlayEvent::Kind::bye) heardBye = true;
    };
    daisy->start();
    iris->start();
    // Both sides must list each other first, otherwise there would be no partner to hear the
    // goodbye.
    ASSERT_TRUE(pumpUntil([&] { return iris->peers().contains("daisy") && daisy->peers().contains("iris"); }));
    daisy->stop(0);
    EXPECT_TRUE(pumpUntil([&] { return !iris->peers().contains("daisy"); }));
    // The peer could also vanish through silence, so this confirms that the goodbye itself
    // arrived.
    EXPECT_TRUE(heardBye);
}

TEST_F(LinkNetTest, ARefusedUpgradeShowsItsStatus) {
    // The relay service itself, which refuses the test's made-up ticket.
    RelayUnderTest relay(plainRelay());
    auto link = makeLink("daisy", relay.socketUrl("/v2"));
    link->start();
    ASSERT_TRUE(pumpUntil([&] { return link->fault().has_value(); }));
    EXPECT_EQ(link->fault(), LinkIssue::auth);
    EXPECT_EQ(link->state(), ConnectionState::auth);
}

TEST_F(LinkNetTest, TheAccountRelayClosingWith4001KeepsThePairDown) {
    RelayUnderTest relay(plainRelay());
    const std::string url = relay.socketUrl("/v3");
    // The ticket is issued for the room that the secret yields, so the relay accepts it, and both
    // links below present the same one.
    const std::string seat =
        relay.server().tickets().issue(PlayWire(secret).room(), relay::TicketBook::Scope::accountPair);
    auto link = makeLink("daisy", url, seat);
    link->start();
    ASSERT_TRUE(pumpUntil([&] { return link->ready(); }));
    // The same side of the pair opens it on another computer.
    auto elsewhere = makeLink("daisy", url, seat);
    elsewhere->start();
    ASSERT_TRUE(pumpUntil([&] { return !link->connected(); }));
    EXPECT_EQ(link->errorText(), "Pair active on another computer");
    // A retry would contend for the seat with the other computer again, so none may be pending.
    EXPECT_FALSE(link->reconnectScheduled());
}

TEST_F(LinkNetTest, OversizeMessagesEndTheConnection) {
    LoopbackRelay relay({});
    std::optional<platform::Error> failure;
    // The last value limits a message to 2048 bytes. A message of exactly that size is delivered
    // and one of 2049 ends the connection, so the list ends with two entries: "ready" and the run
    // of x.
    auto task = client->makeTask({"ws://127.0.0.1:" + std::to_string(relay.port()) + "/v2", 5, {}, 2048});
    std::vector<std::string> messages;
    task->resume([&](platform::WebSocketTask::Message message) { messages.push_back(message.data); },
                 [&](platform::Error error) { failure = error; });
    ASSERT_TRUE(pumpUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0], "ready");
    // Status 101 is the HTTP answer that switches a connection to WebSocket.
    EXPECT_EQ(task->httpStatus(), 101);
    relay.sendAll(std::string(2048, 'x'));
    relay.sendAll(std::string(2049, 'y'));
    ASSERT_TRUE(pumpUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(failure->code, platform::NetError::messageTooLarge);
}

TEST_F(LinkNetTest, CancellingASocketWhileItWritesLeavesTheWriteItsText) {
    LoopbackRelay relay({});
    // Each round queues eight texts of 1500 bytes and cancels at once, without pumping in between,
    // so that the cancel is likely to meet a write under way. Repeating it twenty times gives the
    // timing more chances to fall that way.
    for (int round = 0; round < 20; ++round) {
        auto task = client->makeTask({"ws://127.0.0.1:" + std::to_string(relay.port()) + "/v2", 5, {}, 2048});
        bool ready = false;
        task->resume([&](platform::WebSocketTask::Message) { ready = true; }, [](platform::Error) {});
        ASSERT_TRUE(pumpUntil([&] { return ready; }));
        for (int i = 0; i < 8; ++i) task->send(std::string(1500, 'w'), [](std::optional<platform::Error>) {});
        task->cancel(1001);
    }
    // The writes in flight completed on texts that were still there (the round would crash or corrupt otherwise).
    ASSERT_TRUE(pumpUntil([&] { return relay.received().size() >= 20; }));
}

TEST_F(LinkNetTest, UnknownHostsAndClosedPortsAreUnavailable) {
    std::optional<platform::Error> failure;
    // A port nobody listens on: bind one, then let it go.
    unsigned short port = 0;
    {
        boost::asio::io_context context;
        // Port 0 lets the system choose a free one. The acceptor closes at the end of the block,
        // and a connection to that port is then refused.
        boost::asio::ip::tcp::acceptor acceptor(context, {boost::asio::ip::make_address("127.0.0.1"), 0});
        port = acceptor.local_endpoint().port();
    }
    auto link = makeLink("daisy", "ws://127.0.0.1:" + std::to_string(port) + "/v2");
    link->start();
    ASSERT_TRUE(pumpUntil([&] { return link->fault().has_value(); }));
    EXPECT_EQ(link->fault(), LinkIssue::unavailable);

    // The .invalid ending is reserved and never resolves, so this does not depend on the network.
    auto task = client->makeTask({"ws://no-such-host.invalid/v2", 5, {}, 2048});
    task->resume([](auto) {}, [&](platform::Error error) { failure = error; });
    // A failed lookup can take longer than a refused connection, so this wait is 10 seconds and
    // not 5.
    ASSERT_TRUE(pumpUntil([&] { return failure.has_value(); }, 10));
    // Resolvers report an unknown name in different ways, so either code is accepted.
    EXPECT_TRUE(failure->code == platform::NetError::cannotFindHost ||
                failure->code == platform::NetError::dnsLookupFailed);
}

TEST_F(LinkNetTest, TlsLinksVerifyTheRelaysCertificateAndName) {
    const auto certificate = TestCertificate::make("localhost", false);
    boost::asio::ssl::context server(boost::asio::ssl::context::tls_server);
    server.use_certificate_chain(boost::asio::buffer(certificate.certificate));
    server.use_private_key(boost::asio::buffer(certificate.key), boost::asio::ssl::context::pem);
    boost::asio::ssl::context trusted(boost::asio::ssl::context::tls_client);
    // The client trusts the server's own certificate as an authority, which lets the chain verify
    // without any system store.
    trusted.add_certificate_authority(boost::asio::buffer(certificate.certificate));
    trusted.set_verify_mode(boost::asio::ssl::verify_peer);
    useTls(trusted);

    LoopbackRelay relay({&server});
    const std::string port = std::to_string(relay.port());
    auto link = makeLink("daisy", "wss://localhost:" + port + "/v2");
    link->start();
    ASSERT_TRUE(pumpUntil([&] { return link->ready(); }));

    // The same server under a name its certificate does not carry.
    std::optional<platform::Error> failure;
    // The trusted context is the same as for the link above, so only the name can make this
    // handshake fail.
    auto task = client->makeTask({"wss://127.0.0.1:" + port + "/v2", 5, {}, 2048});
    task->resume([](auto) {}, [&](platform::Error error) { failure = error; });
    ASSERT_TRUE(pumpUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->code, platform::NetError::secureConnectionFailed);

    // And a client that does not trust the certificate at all.
    client = std::make_shared<platform::BeastWebSocketClient>(thread);
    // The old failure has to be cleared, or the next wait would end at once on it.
    failure.reset();
    auto untrusted = client->makeTask({"wss://localhost:" + port + "/v2", 5, {}, 2048});
    untrusted->resume([](auto) {}, [&](platform::Error error) { failure = error; });
    ASSERT_TRUE(pumpUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->code, platform::NetError::secureConnectionFailed);
}

} // namespace
} // namespace fernlow::circle
