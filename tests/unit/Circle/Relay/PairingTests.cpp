/*
 * Runs the pairing exchange against scripted HTTP answers and checks the record that comes out.
 * Tests that talk to the service queue their replies first, start an exchange, an invitation or a
 * claim, and let the fixture's loop deliver the result; the recorded requests then show what was
 * sent. The PairingRecord tests leave HTTP out and look at the value itself: when it counts as
 * joined, which endpoint it picks and how it is stored.
 */
#include "Circle/Relay/Pairing.h"
#include "Circle/Relay/RelayHost.h"
#include "Circle/Relay/RelayInvite.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/ScriptedHttpClient.h"
#include "unit/Circle/Relay/RelayTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fernlow::circle {
namespace {

using nlohmann::json;

class PairingTest : public testing::RelayFixture {
protected:
    // The service holds a plain pointer to the client, so both are fixture members and share one
    // lifetime. The readable roomOf lets a test see exactly which string a room was made from.
    PairingTest() {
        service.http = &http;
        service.url = "https://relay.example.org/pair";
        service.roomOf = [](std::string_view secret) { return "room:" + std::string(secret); };
    }

    json body(std::size_t request) const { return json::parse(http.requests().at(request).body); }

    // The extra field makes each successful exchange also prove that unknown reply fields are
    // tolerated.
    static std::string reply(const std::string& secret, const std::string& access = "ticket") {
        return json{{"secret", secret}, {"access", access}, {"extra", "ignored"}}.dump();
    }

    // The callback writes to a local by reference, so it has to run before this function returns.
    // If the loop leaves the optional empty, the caller gets an error instead of a read from an
    // empty optional.
    template <class T, class Start> platform::Result<T> await(Start start) {
        std::optional<platform::Result<T>> result;
        start([&](platform::Result<T> r) { result.emplace(std::move(r)); });
        loop.runPending();
        if (!result) return platform::Error("never completed");
        return std::move(*result);
    }

    // Without a code this creates a new pair as host; with one it claims somebody else's pair as
    // guest.
    platform::Result<Pairing> exchange(std::optional<std::string> code) {
        return await<Pairing>([&](auto done) { Pairing::exchange(service, code, std::move(done)); });
    }

    platform::ScriptedHttpClient http;
    PairingService service;
    const std::string secret = "0F8FAD5B-D9CB-469F-A165-70867728950E";
};

TEST_F(PairingTest, DrawnCodesAreSixDigitsWithoutALeadingZero) {
    // Codes are random, hence the many draws. The lower bound catches a leading zero, since
    // "012345" would read as 12345.
    for (int i = 0; i < 2000; ++i) {
        const int code = std::stoi(PairingService::drawCode());
        EXPECT_GE(code, 100000);
        EXPECT_LE(code, 999999);
    }
}

TEST_F(PairingTest, ANewPairIsPostedAsJsonAndWaitsForItsPartner) {
    http.enqueue(200, reply(secret));
    const auto pairing = exchange(std::nullopt);
    ASSERT_TRUE(pairing) << pairing.error().message;
    const auto& request = http.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "https://relay.example.org/pair");
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_EQ(request.timeout, 12);
    const json sent = body(0);
    EXPECT_EQ(sent["action"], "create");
    EXPECT_EQ(sent["room"], "room:duo/" + sent["secret"].get<std::string>());
    const Pairing& made = pairing.value();
    // The secret that counts is the one in the reply, not the freshly made one in the request. The
    // fixed test secret makes the two distinguishable.
    EXPECT_EQ(made.secret.text(), secret);
    EXPECT_EQ(made.access, "ticket");
    EXPECT_TRUE(made.host);
    EXPECT_EQ(made.invite, sent["code"].get<std::string>());
    // The code runs out 300 seconds after the fixture's present time.
    EXPECT_EQ(made.expires, now() + 300);
    EXPECT_FALSE(made.joined());
}

TEST_F(PairingTest, ATakenCodeIsDrawnAgainAtMostThreeTimes) {
    // Three conflicts use up all the redraws: one first attempt and three more make four requests,
    // and the fourth succeeds.
    for (int i = 0; i < 3; ++i) http.enqueue(409);
    http.enqueue(200, reply(secret));
    const auto pairing = exchange(std::nullopt);
    ASSERT_TRUE(pairing);
    ASSERT_EQ(http.requests().size(), 4u);
    EXPECT_EQ(pairing.value().invite, body(3)["code"].get<std::string>());
    EXPECT_NE(body(3)["secret"], body(0)["secret"]) << "every attempt makes a new secret";

    // A fourth conflict ends the exchange. The total rises from 4 to 8 requests, and the caller
    // sees the 409 itself.
    for (int i = 0; i < 4; ++i) http.enqueue(409);
    const auto refused = exchange(std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(http.requests().size(), 8u);
    EXPECT_EQ(Pairing::Failure::from(refused.error()), Pairing::Failure{409});
    EXPECT_EQ(refused.error().message, "Pairing changed. Refresh and try again.");
}

TEST_F(PairingTest, AnInvitationKeepsItsSecretAndRoomAcrossNewCodes) {
    // Unlike a new pair, a group already has its secret. A conflict may therefore change only the
    // code; a new secret would lead the invited person to a different room.
    const RelayKeep keep{RelayKeep::newSecret(), "", true, "p-owner"};
    http.enqueue(409);
    http.enqueue(200, reply(secret, "owner-ticket"));
    const auto issued =
        await<RelayInvite::Issued>([&](auto done) { RelayInvite::request(service, keep, std::move(done)); });
    ASSERT_TRUE(issued);
    ASSERT_EQ(http.requests().size(), 2u);
    EXPECT_EQ(body(0)["secret"], keep.secret.text());
    EXPECT_EQ(body(1)["secret"], keep.secret.text());
    EXPECT_EQ(body(1)["room"], "room:" + keep.liveSecret());
    EXPECT_NE(body(0)["code"], body(1)["code"]);
    EXPECT_EQ(issued.value().code, body(1)["code"].get<std::string>());
    // The ticket comes from the reply; the one in keep was empty.
    EXPECT_EQ(issued.value().access, "owner-ticket");
}

TEST_F(PairingTest, ClaimsAreNeverRepeatedAndEveryRefusalHasItsText) {
    const struct {
        int status;
        const char* text;
    } cases[] = {
        {404, "Invalid, used or expired code."},
        {409, "Pairing changed. Refresh and try again."},
        {401, "Please verify your email again."},
        {429, "Please try later. Up to four pairings per rolling day."},
        {500, "Pairing is temporarily unavailable."},
    };
    // One answer is queued per claim, and the request count must grow by exactly one. That matters
    // most for 409, which makes a creation try again but must end a claim.
    for (const auto& c : cases) {
        http.enqueue(c.status);
        const auto before = http.requests().size();
        const auto claimed =
            await<RelayInvite::Claimed>([&](auto done) { RelayInvite::claim(service, "123456", std::move(done)); });
        ASSERT_FALSE(claimed);
        EXPECT_EQ(http.requests().size(), before + 1) << c.status;
        EXPECT_EQ(claimed.error().message, c.text);
        EXPECT_EQ(Pairing::Failure::from(claimed.error())->status, c.status);
    }
    // The whole object is compared, so a claim sends neither a secret nor a room.
    EXPECT_EQ(body(0), (json{{"action", "claim"}, {"code", "123456"}}));
    // A status without a text of its own gets the general one, as 500 does.
    EXPECT_EQ(Pairing::Failure{0}.errorDescription(), "Pairing is temporarily unavailable.");
    // The description is chosen when it is asked for, so the same kind of failure now reads in
    // Chinese.
    scene::AppLanguage::Override chinese("zh-Hans");
    EXPECT_EQ(Pairing::Failure{404}.errorDescription(), "配对码错误、已用过或已过期。");
}

TEST_F(PairingTest, ClaimingAPairGivesAJoinedGuest) {
    http.enqueue(200, reply(secret));
    const auto pairing = exchange(std::string("654321"));
    ASSERT_TRUE(pairing);
    EXPECT_FALSE(pairing.value().host);
    // A guest has no code to hand out and so nothing that expires, which is why the pair counts as
    // joined at once.
    EXPECT_FALSE(pairing.value().invite);
    EXPECT_FALSE(pairing.value().expires);
    EXPECT_TRUE(pairing.value().joined());
}

TEST_F(PairingTest, TransportErrorsAndUnreadableRepliesPassThrough) {
    http.enqueue(platform::httpError(platform::HttpFailure::timedOut));
    auto timedOut = exchange(std::string("111111"));
    ASSERT_FALSE(timedOut);
    EXPECT_EQ(timedOut.error().code, platform::HttpFailure::timedOut);
    EXPECT_EQ(http.requests().size(), 1u) << "nothing is retried";

    // An empty ticket opens no room, and an endless one would be stored and sent with every connection (the empty
    // one was found by fuzzing).
    const std::string endless(PairingService::maxAccessLength + 1, 't');
    // All five replies come with status 200, so only their content can be the cause: no ticket, a
    // secret that is no UUID, no JSON, an empty ticket, and one a single character over the limit.
    for (const std::string& bad : {json{{"secret", secret}}.dump(), reply("not-a-uuid"), std::string("<html>"),
                                   reply(secret, ""), reply(secret, endless)}) {
        http.enqueue(200, bad);
        const auto unreadable = exchange(std::string("111111"));
        ASSERT_FALSE(unreadable) << bad;
        // Failure stands for a refusal by HTTP status, so an unreadable 200 must not turn into
        // one.
        EXPECT_FALSE(Pairing::Failure::from(unreadable.error()));
    }
}

TEST(PairingRecord, JoinedFollowsTheAccountsWordFirst) {
    // With the completion mark unset, the absence of an invitation decides. Once the mark is set
    // it wins both ways: false means not joined without an invitation, true means joined despite
    // one.
    Pairing pairing{Uuid::random(), "t", true, {}, {}, {}, {}};
    EXPECT_TRUE(pairing.joined());
    pairing.complete = false;
    EXPECT_FALSE(pairing.joined());
    pairing.invite = "123456";
    pairing.complete = true;
    EXPECT_TRUE(pairing.joined());
}

TEST(PairingRecord, ConfigUsesTheAccountRelayOnlyForManagedPairs) {
    platform::MemoryDefaults defaults;
    Pairing pairing{Uuid::random(), "t", true, {}, {}, {}, {}};
    // Unset and false both lead to the ordinary live socket; only an explicit true selects the
    // account's.
    EXPECT_EQ(pairing.config(defaults).url, RelayHost::live(defaults));
    pairing.managed = false;
    EXPECT_EQ(pairing.config(defaults).url, RelayHost::live(defaults));
    pairing.managed = true;
    EXPECT_EQ(pairing.config(defaults), (LinkEndpoint{RelayHost::accountSocket(defaults), "t"}));
}

TEST(PairingRecord, StoredFormRoundTripsWithItsDateSince2001) {
    const Uuid secret = Uuid::random();
    const auto bare = Pairing::fromJson(json{{"secret", secret.text()}, {"access", "t"}, {"host", false}});
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare.value(), (Pairing{secret, "t", false, {}, {}, {}, {}}));

    const auto dated = Pairing::fromJson(json{{"secret", secret.text()}, {"access", "t"}, {"host", true}, {"expires", 100}});
    ASSERT_TRUE(dated);
    // Stored dates count seconds from the start of 2001, which is 978307200 in Unix time, so 100
    // becomes 978307300.
    EXPECT_EQ(dated.value().expires, 978307200 + 100);

    // The half second has an exact binary form, so the shift to 821692800.5 and back can be
    // compared for equality.
    const Pairing full{secret, "t", true, "123456", 1'800'000'000.5, true, false};
    const json written = full.toJson();
    EXPECT_EQ(written["expires"], 1'800'000'000.5 - 978307200);
    EXPECT_EQ(Pairing::fromJson(written).value(), full);

    // The host field has no default: leaving it out fails the whole record, just as a malformed
    // secret does.
    EXPECT_FALSE(Pairing::fromJson(json{{"secret", secret.text()}, {"access", "t"}}));
    EXPECT_FALSE(Pairing::fromJson(json{{"secret", "nope"}, {"access", "t"}, {"host", true}}));
}

} // namespace
} // namespace fernlow::circle
