/*
 * Runs the real HTTPS client against loopback servers, first for its own behaviour and then as the
 * transport for pairing and group invitations. Requests complete through callbacks on the main run
 * loop, so the fixtures pump a manual loop and turn each completion into a plain return value. The
 * servers share one localhost certificate, which the fixture adds to the client's trusted
 * authorities. The pairing fixture builds on the HTTP one and points a pairing service at a relay
 * started for the test.
 */
#include "net/Circle/Relay/LoopbackHttps.h"
#include "net/PumpUntil.h"
#include "net/RelayServer/RelayUnderTest.h"

#include "Circle/Relay/Pairing.h"
#include "Circle/Relay/RelayInvite.h"
#include "Circle/Relay/RelayKeep.h"
#include "Wire/PlayWire.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/Net/BeastHttpClient.h"
#include "Platform/Net/NetworkThread.h"
#include "SceneBase/AppLanguage.h"

#include <boost/asio/buffer.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace fernlow {
namespace {

using platform::HttpFailure;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::Result;
using testing::LoopbackHttpsServer;
using testing::TestCertificate;

// One certificate for "localhost" in every server of these tests: two self-signed ones of one name would stand
// for one issuer, and the client would check each against the other's key.
const TestCertificate& localhostCertificate() { return testing::RelayUnderTest::certificate(); }

// Members are destroyed in reverse order, so the client goes before the network thread it refers
// to, and the loop goes last.
class BeastHttpClientTest : public ::testing::Test {
protected:
    BeastHttpClientTest() {
        platform::RunLoop::setMain(&loop);
        // Without this the self-signed certificate would be refused and no request in these tests
        // would get through.
        network.tls().add_certificate_authority(boost::asio::buffer(localhostCertificate().certificate));
    }
    ~BeastHttpClientTest() override {
        // The network is stopped while the main loop is still registered, and the loop is
        // unregistered before it is destroyed.
        network.stop();
        platform::RunLoop::setMain(nullptr);
    }

    // Runs the main loop until the completion has come, for at most ten seconds of real time.
    template <class T> void waitFor(const std::optional<T>& slot) {
        ASSERT_TRUE(testing::pumpUntil(loop, [&] { return slot.has_value(); }, 10)) << "no completion within ten seconds";
    }

    // Sends a request and pumps the loop until its answer has come, so a test can read it like a
    // blocking call. The request is taken by value, so a test can change and reuse its own copy.
    Result<HttpResponse> fetch(platform::HttpClient& client, HttpRequest request) {
        std::optional<Result<HttpResponse>> result;
        client.send(std::move(request), [&](Result<HttpResponse> r) { result.emplace(std::move(r)); });
        waitFor(result);
        // ASSERT_TRUE in waitFor returns from waitFor alone, so a timeout still gets here with an
        // empty result, which must not be dereferenced.
        if (!result) return platform::Error("no answer");
        return std::move(*result);
    }

    static HttpRequest get(const std::string& url) {
        HttpRequest request;
        request.url = url;
        request.timeout = 5;
        return request;
    }

    std::string url(const LoopbackHttpsServer& server, const std::string& host, const std::string& path) const {
        return "https://" + host + ":" + std::to_string(server.port()) + path;
    }

    platform::ManualRunLoop loop;
    platform::NetworkThread network;
    platform::BeastHttpClient client{network};
};

TEST_F(BeastHttpClientTest, SendsTheRequestAndReadsTheAnswer) {
    // The answer repeats the request body, so one exchange shows that both directions arrive
    // whole.
    LoopbackHttpsServer server(localhostCertificate(), [](const HttpRequest& request) {
        return LoopbackHttpsServer::Reply{201, "echo:" + request.body, {{"X-Room", "kept"}}, false};
    });
    HttpRequest request = get(url(server, "localhost", "/v3/connection?probe=1"));
    request.method = "POST";
    request.body = R"({"action":"claim"})";
    request.headers = {{"Authorization", "Bearer ticket"}, {"X-Meadow", std::string(64, 'a')}};
    const auto answer = fetch(client, request);
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer.value().status, 201);
    EXPECT_EQ(answer.value().body, R"(echo:{"action":"claim"})");
    // The server sent "X-Room"; asking for "x-room" checks that header lookup ignores case.
    EXPECT_EQ(answer.value().header("x-room"), "kept");

    // The server stores a request before it answers, so the entry is sure to be there once fetch
    // has returned.
    const auto seen = server.received().at(0);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.url, "/v3/connection?probe=1");
    EXPECT_EQ(seen.header("Authorization"), "Bearer ticket");
    EXPECT_EQ(seen.header("X-Meadow"), std::string(64, 'a'));
    // The port is part of Host because it is not the default one for HTTPS.
    EXPECT_EQ(seen.header("Host"), "localhost:" + std::to_string(server.port()));
    // The body {"action":"claim"} is 18 bytes long.
    EXPECT_EQ(seen.header("Content-Length"), "18");

    const auto byAddress = fetch(client, get(url(server, "127.0.0.1", "/health")));
    ASSERT_TRUE(byAddress) << byAddress.error().message;
    EXPECT_EQ(byAddress.value().status, 201);
}

TEST_F(BeastHttpClientTest, RefusesACertificateOfAnotherNameOrAnUntrustedIssuer) {
    const TestCertificate other = TestCertificate::make("relay.example.org");
    // The other certificate is trusted on purpose, so the mismatch between relay.example.org and
    // localhost is the one reason left to refuse it.
    network.tls().add_certificate_authority(boost::asio::buffer(other.certificate));
    LoopbackHttpsServer wrongName(other, [](const HttpRequest&) { return LoopbackHttpsServer::Reply{}; });
    const auto misnamed = fetch(client, get(url(wrongName, "localhost", "/health")));
    ASSERT_FALSE(misnamed);
    EXPECT_EQ(misnamed.error().code, HttpFailure::secureConnectionFailed);

    // Here it is the other way round: the name fits, but this second network thread was never
    // given the certificate as an authority.
    platform::NetworkThread untrusting;
    platform::BeastHttpClient stranger(untrusting);
    LoopbackHttpsServer server(localhostCertificate(), [](const HttpRequest&) { return LoopbackHttpsServer::Reply{}; });
    const auto untrusted = fetch(stranger, get(url(server, "localhost", "/health")));
    ASSERT_FALSE(untrusted);
    EXPECT_EQ(untrusted.error().code, HttpFailure::secureConnectionFailed);
    // The server records a request after reading it whole, so an empty list means that no complete
    // request came through.
    EXPECT_TRUE(server.received().empty()) << "nothing was sent over the unverified connection";
}

// The same 200,000-byte body is sent with a length and in chunks. With a length the client can
// refuse early, while for chunks it has to count what arrives, and both must give the same error.
TEST_F(BeastHttpClientTest, LimitsTheAnswerAndTheTime) {
    LoopbackHttpsServer server(localhostCertificate(), [](const HttpRequest& request) {
        if (request.url == "/slow") return LoopbackHttpsServer::Reply{200, "", {}, true};
        return LoopbackHttpsServer::Reply{200, std::string(200'000, 'x'), {}, false, request.url == "/chunked"};
    });
    for (const char* path : {"/big", "/chunked"}) {
        HttpRequest big = get(url(server, "localhost", path));
        big.responseLimit = 4096;
        const auto tooLarge = fetch(client, big);
        ASSERT_FALSE(tooLarge) << path;
        EXPECT_EQ(tooLarge.error().code, HttpFailure::responseTooLarge) << path;
        // A limit equal to the body size must pass, so the limit is inclusive.
        big.responseLimit = 200'000;
        const auto fits = fetch(client, big);
        ASSERT_TRUE(fits) << path << ": " << fits.error().message;
        EXPECT_EQ(fits.value().body.size(), 200'000u) << path;
    }

    HttpRequest slow = get(url(server, "localhost", "/slow"));
    // The server stays silent after reading this request, so the client's own timeout has to end
    // it, well before the ten seconds that waitFor allows.
    slow.timeout = 0.3;
    const auto late = fetch(client, slow);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().code, HttpFailure::timedOut);
}

TEST_F(BeastHttpClientTest, ReportsAClosedPortAndAnUnsendableRequest) {
    std::uint16_t closedPort = 0;
    {
        // The server lives for this block alone. It gives a port that was free a moment ago and
        // that nobody listens on once the block ends.
        LoopbackHttpsServer gone(localhostCertificate(), [](const HttpRequest&) { return LoopbackHttpsServer::Reply{}; });
        closedPort = gone.port();
    }
    const auto refused = fetch(client, get("https://127.0.0.1:" + std::to_string(closedPort) + "/health"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, HttpFailure::cannotConnect);

    HttpRequest smuggling = get("https://localhost:1/health");
    // Sent as it is, the line break would end the header and make "X-Other: 1" a header of its
    // own. The expected badRequest differs from the cannotConnect above, so a refusal of the
    // request is not mistaken for a failed connection to port 1.
    smuggling.headers = {{"X-Meadow", "room\r\nX-Other: 1"}};
    const auto unsent = fetch(client, smuggling);
    ASSERT_FALSE(unsent);
    EXPECT_EQ(unsent.error().code, HttpFailure::badRequest);
}

// Connects the pairing service to the inherited client and to the relay. The service keeps a bare
// pointer to the client, which lives longer because base members are destroyed after those of this
// class.
class PairingOverHttpsTest : public BeastHttpClientTest {
protected:
    PairingOverHttpsTest() {
        service.http = &client;
        service.url = relay.url("/pair");
        service.roomOf = [](std::string_view secret) { return circle::PlayWire(secret).room(); };
    }

    // Does for pairing calls what fetch does for requests: start gets the completion to pass on,
    // and the loop is pumped until it has run. T has to be named by the caller, since it cannot be
    // deduced from a generic lambda.
    template <class T, class Start> Result<T> await(Start start) {
        std::optional<Result<T>> result;
        start([&](Result<T> r) { result.emplace(std::move(r)); });
        waitFor(result);
        if (!result) return platform::Error("no answer");
        return std::move(*result);
    }

    // Fixes the language for the fixture's lifetime, as a test below compares an error message
    // word for word.
    scene::AppLanguage::Override english{"en"};
    // The relay's own pairing service, which also refuses a room that is not the secret's.
    testing::RelayUnderTest relay;
    circle::PairingService service;
};

TEST_F(PairingOverHttpsTest, TwoPeoplePairWithACodeThatWorksOnce) {
    // Without an invite, exchange opens a new pairing and returns an invite; given that invite,
    // the second call joins it.
    const auto made = await<circle::Pairing>([&](auto done) { circle::Pairing::exchange(service, std::nullopt, done); });
    ASSERT_TRUE(made) << made.error().message;
    ASSERT_TRUE(made.value().invite);
    const auto joined = await<circle::Pairing>([&](auto done) { circle::Pairing::exchange(service, made.value().invite, done); });
    ASSERT_TRUE(joined) << joined.error().message;
    // Both sides must end up with the same secret but with different access values.
    EXPECT_EQ(joined.value().secret, made.value().secret);
    EXPECT_NE(joined.value().access, made.value().access);
    EXPECT_FALSE(circle::RelayKeep::isPasture(joined.value().secret));

    // The code was used up by the join above, so a second use has to fail.
    const auto again = await<circle::Pairing>([&](auto done) { circle::Pairing::exchange(service, made.value().invite, done); });
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, "Invalid, used or expired code.");
}

TEST_F(PairingOverHttpsTest, AGroupInvitationLeadsTheJoinerToTheGroupsSecret) {
    const circle::RelayKeep keep{circle::RelayKeep::newSecret(), "", true, circle::RelayKeep::newMemberID()};
    const auto issued = await<circle::RelayInvite::Issued>([&](auto done) { circle::RelayInvite::request(service, keep, done); });
    ASSERT_TRUE(issued) << issued.error().message;
    const auto claimed =
        await<circle::RelayInvite::Claimed>([&](auto done) { circle::RelayInvite::claim(service, issued.value().code, done); });
    ASSERT_TRUE(claimed) << claimed.error().message;
    // The joiner knows just the code, so getting keep.secret back shows that the invitation
    // carried the existing group's secret instead of making a new one. Unlike the secret of a
    // pair, it must count as a pasture.
    EXPECT_EQ(claimed.value().secret, keep.secret);
    EXPECT_TRUE(circle::RelayKeep::isPasture(claimed.value().secret));
}

} // namespace
} // namespace fernlow
