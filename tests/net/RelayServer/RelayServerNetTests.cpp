// The relay service over real sockets on loopback, spoken to by the program's own clients: pairing through the
// HTTPS client, live links through the Beast WebSocket client, over TLS with a certificate made by the test.
#include "net/PumpUntil.h"
#include "net/RelayServer/RedisUnderTest.h"
#include "net/RelayServer/RelayUnderTest.h"

#include "Circle/Link/LiveLink.h"
#include "Circle/Relay/Pairing.h"
#include "Circle/Relay/PairingService.h"
#include "Circle/Relay/RelayInvite.h"
#include "Circle/Relay/RelayKeep.h"
#include "Wire/PlayWire.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/Net/BeastHttpClient.h"
#include "Platform/Net/BeastWebSocket.h"
#include "Platform/Net/NetworkThread.h"
#include "SceneBase/AppLanguage.h"

#include <boost/asio/buffer.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fernlow::circle {
namespace {

using testing::RedisUnderTest;
using testing::RelayUnderTest;

// Seconds since the Unix epoch as a double. It seeds the manual loop, so virtual time starts at
// the real present and from there can be moved on by hand.
double wallClock() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A view of the string's own bytes, not a copy. Calls such as bytesOf("title") make a temporary
// string that lives only to the end of the full expression, so the span must not be stored.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Holds one test's main loop, network thread, clients, relays and links. Relays and sockets run in
// real time while the links' timers run on the manual loop, so a test waits for network effects
// with pumpUntil and jumps over retry waits with loop.advance. The leading "::" on the base
// matters: inside this namespace, plain "testing" names the program's own test helpers.
class RelayServiceTest : public ::testing::Test {
protected:
    RelayServiceTest() {
        // Has to be in place before a test starts a link or a request, since their answers are
        // awaited by pumping this loop.
        platform::RunLoop::setMain(&loop);
        // The relays present a certificate made by the test, which no system authority vouches
        // for. Adding it as an authority lets the clients' TLS verification pass.
        network.tls().add_certificate_authority(boost::asio::buffer(RelayUnderTest::certificate().certificate));
    }
    ~RelayServiceTest() override {
        // The order matters: links go first while their relays and the network still exist, then
        // the relays, then the network thread, and the main loop is unset last, when nothing is
        // left here to use it.
        links.clear();
        relays.clear();
        network.stop();
        platform::RunLoop::setMain(nullptr);
    }

    // Starts a relay that the fixture owns. The reference stays good when further relays are
    // started, because the vector holds pointers, and ends with relays.clear(). Limits left out
    // keep their defaults.
    RelayUnderTest& startRelay(relay::RelayLimits limits = {}, bool tls = true, std::string store = "memory") {
        // The same 32-byte key of nines goes to each relay. The reload test writes this key into
        // its configuration as hex, so the two must be changed together.
        relays.push_back(std::make_unique<RelayUnderTest>(
            RelayUnderTest::Options{tls, limits, std::move(store), std::vector<std::uint8_t>(32, 9)}));
        return *relays.back();
    }

    // Runs the main loop's posted work until the condition holds or a few seconds of real time have passed.
    bool pumpUntil(const std::function<bool()>& condition, double seconds = 5) {
        // Fully qualified because the member of the same name would otherwise hide the free
        // function.
        return fernlow::testing::pumpUntil(loop, condition, seconds);
    }

    // Turns a callback call into a value: start receives the callback, and the loop is pumped
    // until it has fired. The optional separates "no answer yet" from "answered with an error", so
    // a failed answer ends the wait at once and comes back as it is, while ten seconds of silence
    // give an error of the helper's own.
    template <class T, class Start> platform::Result<T> await(Start start) {
        std::optional<platform::Result<T>> result;
        start([&](platform::Result<T> r) { result.emplace(std::move(r)); });
        if (!pumpUntil([&] { return result.has_value(); }, 10)) return platform::Error("no answer in time");
        return std::move(*result);
    }

    // Moving the request out inside the lambda works because await calls start exactly once,
    // before it begins to pump.
    platform::Result<platform::HttpResponse> fetch(platform::HttpRequest request) {
        return await<platform::HttpResponse>([&](auto done) { http.send(std::move(request), done); });
    }

    // The service borrows the fixture's HTTP client, and derives the room from a secret with
    // PlayWire, just as roomMember does for its tickets.
    PairingService pairing(RelayUnderTest& relay) {
        return PairingService{&http, relay.url("/pair"), [](std::string_view secret) { return PlayWire(secret).room(); }};
    }

    // Builds a link without starting it, so a test can set its callbacks first. The fixture keeps
    // a share of it, which means a link lives on until links.clear() even when the test's own
    // pointer has gone.
    std::shared_ptr<LiveLink> makeLink(const std::string& id, const std::string& secret, const std::string& url,
                                       const std::string& access) {
        // Each link owns its client, as in the program.
        auto client = std::make_shared<platform::BeastWebSocketClient>(network);
        auto link = std::make_shared<LiveLink>(id, secret, LiveLink::Config{url, access}, client, &watch, &defaults);
        // Only these three names are accepted as members; a test that brings in another one has to
        // add it here.
        link->allows = [](const std::string& member) { return member == "daisy" || member == "iris" || member == "lily"; };
        // A fixed jitter makes the retry waits exact, which lets tests compare them with 180 s and
        // 15 s.
        link->jitter = [] { return 1.0; };
        links.push_back(link);
        return link;
    }

    // A member of the secret's room on that relay, let in by a ticket of the relay's own.
    std::shared_ptr<LiveLink> roomMember(const std::string& id, const std::string& secret, RelayUnderTest& relay) {
        // Skips pairing: the ticket is issued directly for the room derived from the secret, so
        // the link's room and the ticket's room agree.
        return makeLink(id, secret, relay.socketUrl("/v2"), relay.server().tickets().issue(PlayWire(secret).room()));
    }

    // Keeps every record the link hears, as text.
    static void recordInto(LiveLink& link, std::vector<std::string>& heard) {
        // Replaces the link's earlier onRecord. The vector is captured by reference and must
        // outlive the pumping, while each record is copied into a string of its own.
        link.onRecord = [&heard](std::span<const std::uint8_t> record, double) { heard.emplace_back(record.begin(), record.end()); };
    }

    // Virtual seconds to the earliest timer of the whole loop, not of one link: with time at 1000
    // and a timer due at 1015 it gives 15. Without a timer the result is far below zero, so it
    // can't match an expected wait.
    double untilNextTimer() const { return loop.nextDue().value_or(-1) - loop.time(); }

    // Pins the language, as several tests compare error texts with their English wording.
    scene::AppLanguage::Override english{"en"};
    platform::ManualRunLoop loop{wallClock()};
    platform::MemoryDefaults defaults;
    PathWatch watch{nullptr};
    // Declared before http, which is built on it, so it is constructed earlier and destroyed
    // later.
    platform::NetworkThread network;
    platform::BeastHttpClient http{network};
    std::vector<std::unique_ptr<RelayUnderTest>> relays;
    std::vector<std::shared_ptr<LiveLink>> links;
};

TEST_F(RelayServiceTest, APairMadeWithACodeMeetsInItsRoom) {
    auto& relay = startRelay();
    const PairingService service = pairing(relay);
    // Without a code the exchange makes a new pair and returns an invite; with that invite, the
    // next call joins the same pair.
    const auto made = await<Pairing>([&](auto done) { Pairing::exchange(service, std::nullopt, done); });
    ASSERT_TRUE(made) << made.error().message;
    ASSERT_TRUE(made.value().invite);
    const auto joined = await<Pairing>([&](auto done) { Pairing::exchange(service, made.value().invite, done); });
    ASSERT_TRUE(joined) << joined.error().message;
    EXPECT_EQ(joined.value().secret, made.value().secret);
    // The two sides share the secret, but each is given its own ticket.
    EXPECT_NE(joined.value().access, made.value().access);

    // Both links must be given this same text, prefix included, because the room is derived from
    // the whole of it.
    const std::string secret = "duo/" + made.value().secret.text();
    auto daisy = makeLink("daisy", secret, relay.socketUrl("/v2"), made.value().access);
    auto iris = makeLink("iris", secret, relay.socketUrl("/v2"), joined.value().access);
    std::vector<PlayEvent> heard;
    iris->onEvent = [&](const PlayEvent& event, double, bool own) {
        if (!own) heard.push_back(event);
    };
    std::vector<PlayEvent> echoes;
    daisy->onEvent = [&](const PlayEvent& event, double, bool own) {
        if (own) echoes.push_back(event);
    };
    daisy->start();
    iris->start();
    ASSERT_TRUE(pumpUntil([&] {
        return daisy->state() == ConnectionState::connected && iris->state() == ConnectionState::connected;
    })) << "both links are admitted and confirm each other";

    PlayEvent tap;
    tap.kind = PlayEvent::Kind::tap;
    tap.from = "daisy";
    tap.to = "iris";
    tap.x = 0.5f;
    ASSERT_TRUE(daisy->send(tap));
    // Looks for the tap by its token instead of counting events, so other events arriving in
    // between do no harm.
    ASSERT_TRUE(pumpUntil([&] {
        return std::any_of(heard.begin(), heard.end(), [&](const PlayEvent& e) { return e.token == tap.token; });
    }));
    ASSERT_TRUE(pumpUntil([&] {
        return std::any_of(echoes.begin(), echoes.end(), [&](const PlayEvent& e) { return e.token == tap.token; });
    })) << "the relay echoes the writer's own frames";
    // The hub is read through onRelay, not directly from the test's thread, here and wherever its
    // sockets are counted.
    EXPECT_EQ(relay.onRelay([&] { return relay.server().hub().sockets(daisy->room()); }), 2u);

    EXPECT_TRUE(daisy->stop(1.5));
    ASSERT_TRUE(pumpUntil([&] { return !iris->peers().contains("daisy"); }));
}

TEST_F(RelayServiceTest, AGroupsOwnerAndAJoinerMeetThroughAnInvitationCode) {
    auto& relay = startRelay();
    const PairingService service = pairing(relay);
    const RelayKeep owner{RelayKeep::newSecret(), "", true, RelayKeep::newMemberID()};
    const auto issued = await<RelayInvite::Issued>([&](auto done) { RelayInvite::request(service, owner, done); });
    ASSERT_TRUE(issued) << issued.error().message;
    const auto claimed =
        await<RelayInvite::Claimed>([&](auto done) { RelayInvite::claim(service, issued.value().code, done); });
    ASSERT_TRUE(claimed) << claimed.error().message;
    EXPECT_EQ(claimed.value().secret, owner.secret);
    EXPECT_TRUE(RelayKeep::isPasture(claimed.value().secret));

    // The ticket comes from the issued invitation, since the owner's keep was made with empty text
    // in that place. Using the owner's secret for iris too is sound because the claim was just
    // checked to return the same one.
    auto daisy = makeLink("daisy", owner.liveSecret(), relay.socketUrl("/v2"), issued.value().access);
    auto iris = makeLink("iris", owner.liveSecret(), relay.socketUrl("/v2"), claimed.value().access);
    daisy->start();
    iris->start();
    // Waits for both directions, as one side may see the other first.
    ASSERT_TRUE(pumpUntil([&] { return daisy->peers().contains("iris") && iris->peers().contains("daisy"); }));
}

TEST_F(RelayServiceTest, AWrongUsedOrExpiredCodeGetsItsText) {
    auto& relay = startRelay();
    const PairingService service = pairing(relay);
    const auto claim = [&](const std::string& code) {
        return await<Pairing>([&](auto done) { Pairing::exchange(service, code, done); });
    };
    // No code has been made on this relay yet, so this one can't match by chance.
    const auto wrong = claim("999999");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().message, "Invalid, used or expired code.");

    const auto made = await<Pairing>([&](auto done) { Pairing::exchange(service, std::nullopt, done); });
    ASSERT_TRUE(made) << made.error().message;
    // The first claim succeeds and spends the code, which makes the second one a claim of a used
    // code.
    ASSERT_TRUE(claim(*made.value().invite));
    const auto used = claim(*made.value().invite);
    ASSERT_FALSE(used);
    EXPECT_EQ(used.error().message, "Invalid, used or expired code.");

    // A fresh code is needed: the one before is already spent and would be refused whatever the
    // time.
    const auto late = await<Pairing>([&](auto done) { Pairing::exchange(service, std::nullopt, done); });
    ASSERT_TRUE(late) << late.error().message;
    // Moves the store's clock, so nothing waits for real. The relay was started with default
    // limits, so a default RelayLimits gives the same lifetime. Advancing by exactly that lifetime
    // is enough: a code has expired at the end of it, not just after.
    relay.storeClock().advance(relay::RelayLimits{}.codeSeconds);
    const auto expired = claim(*late.value().invite);
    ASSERT_FALSE(expired);
    EXPECT_EQ(expired.error().message, "Invalid, used or expired code.");
}

TEST_F(RelayServiceTest, TooManyMissesAreRefusedWithTheirText) {
    relay::RelayLimits limits;
    // With a bound of two, the codes 111111 and 222222 are ordinary misses, and the third attempt
    // meets the bound and gets the other text.
    limits.failedClaimsPerHour = 2;
    auto& relay = startRelay(limits);
    const PairingService service = pairing(relay);
    for (const char* code : {"111111", "222222"}) {
        ASSERT_FALSE(await<Pairing>([&](auto done) { Pairing::exchange(service, std::string(code), done); }));
    }
    const auto refused = await<Pairing>([&](auto done) { Pairing::exchange(service, std::string("333333"), done); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Please try later. Up to four pairings per rolling day.");
}

TEST_F(RelayServiceTest, KeptRecordsReachALaterMemberBeforeItIsReady) {
    auto& relay = startRelay();
    const std::string secret = "circle/" + RelayKeep::newSecret().text();
    auto daisy = roomMember("daisy", secret, relay);
    std::vector<std::string> daisyHeard;
    recordInto(*daisy, daisyHeard);
    daisy->start();
    ASSERT_TRUE(pumpUntil([&] { return daisy->ready(); }));
    // A record posted with a key is kept under it, and a later one with the same key replaces it.
    // Here "m1" is written twice and "flock1" is dropped again, which leaves "info" and the second
    // "m1". The post without a key is passed on but not kept.
    ASSERT_TRUE(daisy->post(bytesOf("member v1"), std::string("m1"), 600));
    ASSERT_TRUE(daisy->post(bytesOf("title"), std::string("info"), 600));
    ASSERT_TRUE(daisy->post(bytesOf("member v2"), std::string("m1"), 600));
    ASSERT_TRUE(daisy->post(bytesOf("flock"), std::string("flock1"), 600));
    ASSERT_TRUE(daisy->drop("flock1"));
    ASSERT_TRUE(daisy->post(bytesOf("live only")));
    // Five posts give five records heard live, the replaced and the dropped one among them; the
    // drop itself adds none. Waiting for the last also means that the relay has handled everything
    // before iris joins.
    ASSERT_TRUE(pumpUntil([&] { return daisyHeard.size() == 5; }));
    EXPECT_EQ(daisyHeard.back(), "live only");

    auto iris = roomMember("iris", secret, relay);
    std::vector<std::pair<std::string, bool>> irisHeard;
    iris->onRecord = [&](std::span<const std::uint8_t> record, double) {
        // Stores the link's readiness at the moment of each record, which is what proves the order
        // afterwards.
        irisHeard.emplace_back(std::string(record.begin(), record.end()), iris->ready());
    };
    iris->start();
    ASSERT_TRUE(pumpUntil([&] { return iris->ready(); }));
    // "title" comes first although "m1" was first written before it: rewriting a key moves it to
    // the end.
    EXPECT_EQ(irisHeard, (std::vector<std::pair<std::string, bool>>{{"title", false}, {"member v2", false}}))
        << "the kept records, in the order last written, before \"ready\"";
    EXPECT_TRUE(iris->storage());
}

TEST_F(RelayServiceTest, RefusedUpgradesAreClassifiedAndWaitTheirTime) {
    relay::RelayLimits limits;
    limits.socketsPerRoom = 2;
    auto& relay = startRelay(limits);
    const std::string secret = "circle/" + RelayKeep::newSecret().text();
    const std::string room = PlayWire(secret).room();

    // The ticket is genuine and from this relay, but issued for a room name of 64 f's, so only the
    // mismatch of rooms can refuse it.
    auto forged = makeLink("daisy", secret, relay.socketUrl("/v2"), relay.server().tickets().issue(std::string(64, 'f')));
    forged->start();
    ASSERT_TRUE(pumpUntil([&] { return forged->fault().has_value(); }));
    EXPECT_EQ(forged->fault(), LinkIssue::auth) << "a ticket for another room";
    EXPECT_EQ(forged->state(), ConnectionState::auth);
    // A refused ticket waits 180 s, much longer than the 15 s after a rate refusal.
    EXPECT_DOUBLE_EQ(untilNextTimer(), 180);
    // Stopped before the real daisy starts under the same name, and so that its long retry plays
    // no part in what follows.
    forged->stop(0);

    auto daisy = roomMember("daisy", secret, relay);
    auto iris = roomMember("iris", secret, relay);
    daisy->start();
    iris->start();
    // Both places have to be taken before lily starts, or it would be chance which of the three is
    // refused.
    ASSERT_TRUE(pumpUntil([&] { return daisy->ready() && iris->ready(); }));
    auto lily = roomMember("lily", secret, relay);
    lily->start();
    ASSERT_TRUE(pumpUntil([&] { return lily->fault().has_value(); }));
    EXPECT_EQ(lily->fault(), LinkIssue::rate) << "the room is full";
    EXPECT_TRUE(lily->reconnectScheduled());

    // Once there is room, the retry after its wait gets in.
    iris->stop(1.5);
    // The relay learns of the departure in real time. Advancing the clock before the hub counts
    // one socket could send lily's retry into a room that is still full.
    ASSERT_TRUE(pumpUntil([&] { return relay.onRelay([&] { return relay.server().hub().sockets(room); }) == 1; }));
    // Leaves lily as the only link still running when the clock jumps.
    daisy->stop(0);
    // Reaches the end of the 15 s wait after a rate refusal, so lily's retry fires.
    loop.advance(15);
    ASSERT_TRUE(pumpUntil([&] { return lily->ready(); }));
}

TEST_F(RelayServiceTest, ARelayClosingForTheRateOrARefusedRecordIsClassified) {
    relay::RelayLimits limits;
    limits.messagesPerSecond = 1;
    limits.messageBurst = 6;
    limits.keptPerRoom = 1;
    auto& relay = startRelay(limits);
    const std::string secret = "circle/" + RelayKeep::newSecret().text();
    auto daisy = roomMember("daisy", secret, relay);
    daisy->start();
    ASSERT_TRUE(pumpUntil([&] { return daisy->ready(); }));
    // Eight posts in one go overrun a burst of six that refills by one a second. The results are
    // not checked, because only the fault that follows counts.
    for (int i = 0; i < 8; ++i) daisy->post(bytesOf("chatter"));
    ASSERT_TRUE(pumpUntil([&] { return daisy->fault().has_value(); }));
    EXPECT_EQ(daisy->fault(), LinkIssue::rate);
    EXPECT_DOUBLE_EQ(untilNextTimer(), 15) << "a rate limit waits 15 s";
    // A rate fault leaves keeping on, in contrast to the refused record at the end of this test.
    EXPECT_TRUE(daisy->storage());

    loop.advance(15);
    ASSERT_TRUE(pumpUntil([&] { return daisy->ready(); })) << "back after the wait";
    ASSERT_TRUE(daisy->post(bytesOf("one"), std::string("a"), 60));
    // With keptPerRoom at 1, "a" takes the only place and a second key is refused. Posting again
    // under "a" would not show this, as that replaces the record. The post itself still returns
    // true; the refusal arrives later as a fault.
    ASSERT_TRUE(daisy->post(bytesOf("two"), std::string("b"), 60));
    ASSERT_TRUE(pumpUntil([&] { return daisy->fault() == LinkIssue::legacy; })) << "the room keeps one record";
    EXPECT_FALSE(daisy->storage()) << "kept records are off for good";
}

TEST_F(RelayServiceTest, TheAccountRelayKeepsAPairOnOneComputerAndSaysItsWords) {
    relay::RelayLimits limits;
    // Short, so that the "pong" awaited below comes well within its five seconds.
    limits.pongSeconds = 1;
    auto& relay = startRelay(limits);
    const std::string secret = "duo/" + Uuid::random().text();
    const std::string room = PlayWire(secret).room();
    const std::string seat = relay.server().tickets().issue(room, relay::TicketBook::Scope::accountPair);

    // The ticket names the right room, so it is the scope alone that makes admits refuse it.
    EXPECT_FALSE(relay.server().tickets().admits(seat, room)) << "an account pair's ticket opens no /v2 room";
    int refreshes = 0;
    auto here = makeLink("daisy", secret, relay.socketUrl("/v3"), seat);
    here->refreshAccount = [&] { ++refreshes; };
    here->start();
    ASSERT_TRUE(pumpUntil([&] { return here->ready(); }));
    // Becoming ready may itself have caused refreshes, so only those after this count can be
    // credited to accessChanged.
    const int afterReady = refreshes;
    relay.server().accessChanged(room);
    ASSERT_TRUE(pumpUntil([&] { return refreshes > afterReady; })) << "\"access\" asks the account to refresh";

    // The pair's "pong" is heard by a plain socket too.
    auto client = std::make_shared<platform::BeastWebSocketClient>(network);
    // A bare socket without a LiveLink shows the relay's words as they are sent. It must bring by
    // hand the headers the relay checks: the ticket as a bearer and the room in X-Meadow.
    auto raw = client->makeTask({relay.socketUrl("/v3"), 5,
                                 {{"Authorization", "Bearer " + relay.server().tickets().issue(room, relay::TicketBook::Scope::accountPair)},
                                  {"X-Meadow", room}},
                                 2048});
    std::vector<std::string> words;
    raw->resume([&](platform::WebSocketTask::Message message) { words.push_back(message.data); }, [](platform::Error) {});
    ASSERT_TRUE(pumpUntil([&] { return std::count(words.begin(), words.end(), "pong") > 0; }, 5));
    EXPECT_EQ(words.front(), "ready");

    // The same member with the same ticket on a second link stands for the other computer. The
    // newer link wins, and the older one is closed with a reason.
    auto there = makeLink("daisy", secret, relay.socketUrl("/v3"), seat);
    there->start();
    ASSERT_TRUE(pumpUntil([&] { return there->ready() && !here->connected(); }));
    EXPECT_EQ(here->errorText(), "Pair active on another computer");
    // The link that was replaced must not retry, or the two would keep pushing each other out.
    EXPECT_FALSE(here->reconnectScheduled());
    raw->cancel(1000);
}

TEST_F(RelayServiceTest, HealthAndDiagnosticsAnswerTheConnectionTest) {
    auto& relay = startRelay();
    const std::string secret = "circle/" + RelayKeep::newSecret().text();
    auto daisy = roomMember("daisy", secret, relay);
    daisy->start();
    ASSERT_TRUE(pumpUntil([&] { return daisy->ready(); }));

    platform::HttpRequest health;
    health.url = daisy->healthURL();
    health.timeout = 5;
    const auto healthy = fetch(health);
    ASSERT_TRUE(healthy) << healthy.error().message;
    EXPECT_EQ(healthy.value().status, 200);
    // Finding the text at position 0 with rfind is a "starts with" test, so whatever follows the
    // prefix is left open.
    EXPECT_EQ(healthy.value().body.rfind("wendle-live-v2", 0), 0u);

    const auto diagnostic = daisy->diagnosticRequest();
    platform::HttpRequest request;
    request.url = diagnostic.url;
    request.timeout = diagnostic.timeout;
    // The link describes its request in a type of its own, so the headers are copied over one by
    // one, in their order.
    for (const auto& [name, value] : diagnostic.headers) request.headers.push_back({name, value});
    const auto answer = fetch(request);
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer.value().status, 200);
    const auto body = nlohmann::json::parse(answer.value().body);
    EXPECT_EQ(body["authenticated"], true);
    // Just daisy's live socket is counted; the HTTP request that asks is not.
    EXPECT_EQ(body["sockets"], 1);

    // Relies on the ticket being the first of the diagnostic headers. The new ticket is for a room
    // of 64 zeros, while the rest of the request still names daisy's room.
    request.headers[0].value = "Bearer " + relay.server().tickets().issue(std::string(64, '0'));
    const auto refused = fetch(request);
    ASSERT_TRUE(refused) << refused.error().message;
    EXPECT_EQ(refused.value().status, 401);
    EXPECT_EQ(nlohmann::json::parse(refused.value().body)["error"], "invalid_ticket");

    platform::HttpRequest unknown;
    unknown.url = relay.url("/elsewhere");
    unknown.timeout = 5;
    EXPECT_EQ(fetch(unknown).value().status, 404);
}

TEST_F(RelayServiceTest, AnOversizeMessageEndsOnlyItsSocket) {
    auto& relay = startRelay();
    const std::string secret = "circle/" + RelayKeep::newSecret().text();
    const std::string room = PlayWire(secret).room();
    auto daisy = roomMember("daisy", secret, relay);
    daisy->start();
    ASSERT_TRUE(pumpUntil([&] { return daisy->ready(); }));

    auto client = std::make_shared<platform::BeastWebSocketClient>(network);
    auto raw = client->makeTask({relay.socketUrl("/v2"), 5,
                                 {{"Authorization", "Bearer " + relay.server().tickets().issue(room)}, {"X-Meadow", room}},
                                 2048});
    std::vector<std::string> words;
    std::optional<platform::Error> failure;
    raw->resume([&](platform::WebSocketTask::Message message) { words.push_back(message.data); },
                [&](platform::Error error) { failure = error; });
    // The first word shows that the socket has been admitted, so the failure below can only come
    // after the upgrade.
    ASSERT_TRUE(pumpUntil([&] { return !words.empty(); }));
    raw->send(std::string(4000, 'x'), [](std::optional<platform::Error>) {});
    ASSERT_TRUE(pumpUntil([&] { return failure.has_value(); }));
    // The close frame may lose the race with the rest of the message the relay stopped reading.
    if (raw->closeCode()) {
        // 1009 is the WebSocket close code for a message that is too big.
        EXPECT_EQ(*raw->closeCode(), 1009);
    }
    // Daisy is in the same room on the same relay and must not be disturbed by the other socket's
    // end.
    EXPECT_TRUE(daisy->ready());
}

TEST_F(RelayServiceTest, APlainRelayOnLoopbackServesLocalLinks) {
    auto& relay = startRelay({}, false);
    const std::string secret = "circle/" + RelayKeep::newSecret().text();
    auto daisy = roomMember("daisy", secret, relay);
    daisy->start();
    ASSERT_TRUE(pumpUntil([&] { return daisy->ready(); }));
    // The scheme without an "s" shows that the link derives its health address from the plain
    // socket address.
    EXPECT_EQ(daisy->healthURL().rfind("http://127.0.0.1:", 0), 0u);

    // Stopping the relay closes its sockets with "going away"; the link comes back later.
    relays.clear();
    ASSERT_TRUE(pumpUntil([&] { return daisy->fault().has_value(); }));
    EXPECT_TRUE(daisy->reconnectScheduled());
}


TEST_F(RelayServiceTest, AnOversizePairingRequestIsAnsweredTooLarge) {
    for (const bool tls : {true, false}) {
        // Each round starts another relay; the first goes on running until the fixture is torn
        // down.
        auto& relay = startRelay({}, tls);
        // Two sizes, each over TLS and plain: one of 9 KB, and one of 200 KB, where the client may
        // still be sending when the relay has decided. In both cases the client has to see the 413
        // and not a broken connection.
        for (const std::size_t size : {std::size_t(9 * 1024), std::size_t(200 * 1024)}) {
            platform::HttpRequest request;
            request.method = "POST";
            request.url = relay.url("/pair");
            request.headers.push_back({"Content-Type", "application/json"});
            request.body = R"({"room":")" + std::string(size, 'a') + R"("})";
            request.timeout = 10;
            const auto answer = fetch(request);
            ASSERT_TRUE(answer) << size << (tls ? " over TLS: " : ": ") << answer.error().message;
            EXPECT_EQ(answer.value().status, 413) << size;
        }
    }
}

TEST_F(RelayServiceTest, AnAddressHoldsAtMostItsConnectionsBeforeAnyUpgrade) {
    relay::RelayLimits limits;
    limits.connectionsPerAddress = 3;
    // Plain, so that bare TCP sockets can be used without a TLS handshake.
    auto& relay = startRelay(limits, false);
    boost::asio::io_context context;
    const boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::make_address("127.0.0.1"), relay.port());
    const auto closedAtOnce = [&](boost::asio::ip::tcp::socket& socket) {
        // An idle connection the relay keeps stays silent; one over the bound is closed without a word.
        socket.non_blocking(true);
        char byte = 0;
        // Polls without blocking, up to 100 times 5 ms. A kept connection therefore costs the full
        // half second before it counts as open, while an end of stream or a reset answers at once.
        // Other errors, such as "would block", just mean trying again.
        for (int i = 0; i < 100; ++i) {
            boost::system::error_code error;
            socket.read_some(boost::asio::buffer(&byte, 1), error);
            if (error == boost::asio::error::eof || error == boost::asio::error::connection_reset) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    std::vector<boost::asio::ip::tcp::socket> idle;
    for (int i = 0; i < 4; ++i) {
        idle.emplace_back(context);
        // Connecting succeeds for the fourth socket too, since the system completes it before the
        // relay decides. Only reading shows whether it was kept.
        idle.back().connect(endpoint);
    }
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(closedAtOnce(idle[i])) << i;
    EXPECT_TRUE(closedAtOnce(idle[3])) << "the fourth is over the bound";
    idle.clear();
    platform::HttpRequest request;
    request.url = relay.url("/health");
    std::optional<int> status;
    // The relay notices the closed sockets in its own time, so an early request may still be over
    // the bound. A failed fetch clears the status and the loop tries again.
    for (int i = 0; i < 100 && status != 200; ++i) {
        const auto answer = fetch(request);
        status = answer ? std::optional(answer.value().status) : std::nullopt;
    }
    EXPECT_EQ(status, 200) << "closed connections give their places back";
}


// Several relay processes over one Redis: each relay here is a server of its own with its own store connections,
// as a process would have.
class RelayOverRedisTest : public RelayServiceTest {
protected:
    void SetUp() override {
        // Skipping in SetUp also skips the test body, so these tests need no check of their own.
        if (!RedisUnderTest::installed()) GTEST_SKIP() << "redis-server is not installed (scripts/setup installs it)";
        ASSERT_TRUE(redis.start());
    }

    // Hides the fixture's startRelay and adds the Redis store and a wait until the relay is
    // healthy. A test that wants a relay without that wait must name the base version.
    RelayUnderTest& startRelay(relay::RelayLimits limits = {}) {
        RelayUnderTest& relay = RelayServiceTest::startRelay(limits, true, redis.store());
        // EXPECT is used because ASSERT returns without a value, which a function returning a
        // reference can't do. The condition calls healthy, which pumps the same loop inside this
        // pump.
        EXPECT_TRUE(pumpUntil([&] { return relay.onRelay([&] { return relay.server().hub().sockets(); }) == 0 && healthy(relay); }))
            << "the relay reaches its Redis";
        return relay;
    }

    // False both when no answer comes and when the status is not 200, so a relay that is down and
    // one that has lost its store look alike here.
    bool healthy(RelayUnderTest& relay) {
        platform::HttpRequest request;
        request.url = relay.url("/health");
        request.timeout = 5;
        const auto answer = fetch(request);
        return answer && answer.value().status == 200;
    }

    // A member of the derived class, so it is destroyed before the base destructor clears the
    // links and relays.
    RedisUnderTest redis;
};

TEST_F(RelayOverRedisTest, MembersOnTwoRelaysShareOneRoomAndItsKeptRecords) {
    auto& east = startRelay();
    auto& west = startRelay();
    const std::string secret = "circle/" + RelayKeep::newSecret().text();
    auto daisy = roomMember("daisy", secret, east);
    std::vector<std::string> daisyHeard;
    recordInto(*daisy, daisyHeard);
    daisy->start();
    ASSERT_TRUE(pumpUntil([&] { return daisy->ready(); }));
    ASSERT_TRUE(daisy->post(bytesOf("title"), std::string("info"), 600));
    ASSERT_TRUE(daisy->post(bytesOf("member"), std::string("m1"), 600));
    // Hearing both records back also shows that they went through the store, so iris can't join
    // too early to be given them.
    ASSERT_TRUE(pumpUntil([&] { return daisyHeard.size() == 2; })) << "the writer hears itself through Redis";

    auto iris = roomMember("iris", secret, west);
    std::vector<std::pair<std::string, bool>> irisHeard;
    iris->onRecord = [&](std::span<const std::uint8_t> record, double) {
        irisHeard.emplace_back(std::string(record.begin(), record.end()), iris->ready());
    };
    std::vector<PlayEvent> heard;
    iris->onEvent = [&](const PlayEvent& event, double, bool own) {
        if (!own) heard.push_back(event);
    };
    iris->start();
    ASSERT_TRUE(pumpUntil([&] { return iris->ready(); }));
    EXPECT_EQ(irisHeard, (std::vector<std::pair<std::string, bool>>{{"title", false}, {"member", false}}))
        << "kept through one relay, replayed in order by the other";

    // The tap is sent only once each side knows the other, although they are on different relays.
    ASSERT_TRUE(pumpUntil([&] { return daisy->peers().contains("iris") && iris->peers().contains("daisy"); }));
    PlayEvent tap;
    tap.kind = PlayEvent::Kind::tap;
    tap.from = "daisy";
    tap.to = "iris";
    ASSERT_TRUE(daisy->send(tap));
    ASSERT_TRUE(pumpUntil([&] {
        return std::any_of(heard.begin(), heard.end(), [&](const PlayEvent& e) { return e.token == tap.token; });
    }));
}

TEST_F(RelayOverRedisTest, ACodeMadeOnOneRelayIsClaimedOnceWhenTwoRaceForIt) {
    auto& east = startRelay();
    auto& west = startRelay();
    const auto made = await<Pairing>([&](auto done) { Pairing::exchange(pairing(east), std::nullopt, done); });
    ASSERT_TRUE(made) << made.error().message;
    std::vector<platform::Result<Pairing>> claims;
    // All three claims are started before the loop is pumped, so they are under way together: two
    // at one relay and one at the other. Only a claim that is atomic in the shared store lets
    // exactly one through.
    for (RelayUnderTest* relay : {&east, &west, &west}) {
        Pairing::exchange(pairing(*relay), made.value().invite, [&](platform::Result<Pairing> r) { claims.push_back(std::move(r)); });
    }
    ASSERT_TRUE(pumpUntil([&] { return claims.size() == 3; }, 10));
    EXPECT_EQ(std::count_if(claims.begin(), claims.end(), [](const auto& r) { return r.ok(); }), 1);
    for (const auto& claim : claims) {
        if (claim) {
            EXPECT_EQ(claim.value().secret, made.value().secret);
        } else {
            EXPECT_EQ(claim.error().message, "Invalid, used or expired code.");
        }
    }
}

TEST_F(RelayOverRedisTest, ARestartedRelayStillHasTheKeptRecords) {
    const std::string secret = "duo/" + Uuid::random().text();
    {
        auto& first = startRelay();
        auto daisy = roomMember("daisy", secret, first);
        std::vector<std::string> heard;
        recordInto(*daisy, heard);
        daisy->start();
        ASSERT_TRUE(pumpUntil([&] { return daisy->ready(); }));
        ASSERT_TRUE(daisy->post(bytesOf("member"), std::string("m1"), 600));
        // The echo shows that the record has got through before the relay is taken down.
        ASSERT_TRUE(pumpUntil([&] { return heard.size() == 1; }));
        // Links before relays, as in the fixture's destructor. Redis keeps running, so it alone
        // carries the record over to the next relay.
        links.clear();
        relays.clear();
    }
    auto& again = startRelay();
    auto iris = roomMember("iris", secret, again);
    std::vector<std::string> heard;
    recordInto(*iris, heard);
    iris->start();
    ASSERT_TRUE(pumpUntil([&] { return iris->ready(); }));
    EXPECT_EQ(heard, (std::vector<std::string>{"member"}));
}

TEST_F(RelayOverRedisTest, ALostRedisIsReportedAndTheRoomsComeBackWithIt) {
    auto& relay = startRelay();
    const std::string secret = "circle/" + RelayKeep::newSecret().text();
    auto daisy = roomMember("daisy", secret, relay);
    daisy->start();
    ASSERT_TRUE(pumpUntil([&] { return daisy->ready(); }));
    ASSERT_TRUE(daisy->post(bytesOf("member"), std::string("m1"), 600));

    redis.stop();
    ASSERT_TRUE(pumpUntil([&] { return daisy->fault().has_value(); })) << "members are told, not left talking to nobody";
    EXPECT_FALSE(healthy(relay)) << "/health says the store is gone";
    const auto pair = await<Pairing>([&](auto done) { Pairing::exchange(pairing(relay), std::nullopt, done); });
    ASSERT_FALSE(pair);
    EXPECT_EQ(pair.error().message, "Pairing is temporarily unavailable.");
    // Lets the retry fire while Redis is still gone. This gives a fault from a refused upgrade,
    // unlike the first one, which came from losing a running connection.
    loop.advance(2);
    ASSERT_TRUE(pumpUntil([&] { return daisy->fault() == LinkIssue::unavailable; })) << "upgrades answer 503 meanwhile";

    ASSERT_TRUE(redis.start());
    ASSERT_TRUE(pumpUntil([&] { return healthy(relay); }, 10)) << "the relay reconnects with its back-off";
    std::vector<std::string> heard;
    // Attached only now, so it hears just what comes after the return. A record that had survived
    // would be replayed before "ready" and show up here.
    recordInto(*daisy, heard);
    // To the link's next try only: later timers would find it still connecting, as the sockets do not run on the
    // test's virtual time.
    ASSERT_TRUE(daisy->reconnectScheduled());
    loop.advance(untilNextTimer());
    ASSERT_TRUE(pumpUntil([&] { return daisy->ready(); }));
    EXPECT_TRUE(heard.empty()) << "this Redis kept nothing on disk, so the room starts anew";
    EXPECT_TRUE(daisy->post(bytesOf("member"), std::string("m1"), 600));
}

TEST_F(RelayOverRedisTest, ARelayStartedBeforeItsRedisWaitsForIt) {
    redis.stop();
    // Calls the base version, because the one in this class expects a healthy relay, which can't
    // be had while Redis is down. The store's address is handed over already, so Redis has to come
    // back at the same one.
    auto& relay = RelayServiceTest::startRelay({}, true, redis.store());
    EXPECT_FALSE(healthy(relay));
    // Real time, not virtual: the relay gets a while to try for its store and fail before Redis
    // appears.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(redis.start());
    EXPECT_TRUE(pumpUntil([&] { return healthy(relay); }, 10));
}

// A reload whose key does not match its certificate is refused as a whole: the relay goes on with the certificate
// and limits it had, and a good file afterwards is taken, with TLS handshakes still passing after each.
TEST_F(RelayServiceTest, AReloadWithABrokenKeyKeepsTheRunningCertificate) {
    auto& relay = startRelay();
    // The process id keeps test runs going on side by side out of each other's files.
    const auto folder = std::filesystem::temp_directory_path() / ("fernlow-relay-reload-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Each temporary stream closes at the end of its statement, so the files are complete before a
    // reload reads them.
    std::ofstream(folder / "certificate.pem") << RelayUnderTest::certificate().certificate;
    std::ofstream(folder / "key.pem") << RelayUnderTest::certificate().key;
    // Writes the configuration anew at each call, over the earlier one; only the key's file name
    // differs between the two reloads.
    const auto configWith = [&](const std::string& keyFile) {
        const std::string path = (folder / "relay.json").string();
        std::string serverKey; // the key startRelay gives, 32 bytes of 9
        for (int i = 0; i < 32; ++i) serverKey += "09";
        std::ofstream(path) << R"({"port": 0, "serverKey": ")" << serverKey << R"(", "certificate": ")" << (folder / "certificate.pem").string() << R"(", "key": ")"
                            << (folder / keyFile).string() << R"(", "limits": {"socketsPerRoom": 5}})";
        return path;
    };
    const auto healthy = [&] {
        platform::HttpRequest request;
        request.url = relay.url("/health");
        request.timeout = 5;
        const auto answer = fetch(request);
        return answer && answer.value().status == 200;
    };
    // The file exists and is valid PEM, but holds no private key, so the reload fails on its
    // content and not on a missing file.
    EXPECT_FALSE(relay.onRelay([&] { return relay.server().reload(configWith("certificate.pem")); }))
        << "a certificate given as its own key does not load";
    EXPECT_TRUE(healthy()) << "the running certificate still serves";
    EXPECT_TRUE(relay.onRelay([&] { return relay.server().reload(configWith("key.pem")); }));
    EXPECT_TRUE(healthy()) << "handshakes pass with the reloaded certificate";
    // Reached even when a check above fails, because this test uses EXPECT throughout; an ASSERT
    // would return early and leave the folder behind.
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace fernlow::circle
