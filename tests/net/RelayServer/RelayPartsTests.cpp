// The relay's parts without sockets: tickets, the room words, the allowance, the room hub and the pairing desk, on
// a clock the tests move (the stores' contract is in RelayStoreTests).
#include "Wire/PlayWire.h"
#include "Platform/ManualClock.h"
#include "RelayServer/ClientAddress.h"
#include "RelayServer/MemoryRoomStore.h"
#include "RelayServer/PairingDesk.h"
#include "RelayServer/RelayConfig.h"
#include "RelayServer/RoomHub.h"
#include "RelayServer/RoomWord.h"
#include "RelayServer/TicketBook.h"
#include "RelayServer/TokenBucket.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace fernlow::relay {
namespace {

// Room ids in the form the relay takes, 64 lower-case hex digits; "ROOM" is refused with 403
// further down.
const std::string roomA(64, 'a');
const std::string roomB(64, 'b');

// A 32-byte key filled with one value, so different arguments give different keys.
std::vector<std::uint8_t> keyOf(std::uint8_t byte) { return std::vector<std::uint8_t>(32, byte); }

// Checks that a ticket is bound to its room, its scope and the server's key, and that changing any
// of the text spoils it.
TEST(RelayTicketTest, ATicketOpensOnlyItsRoomAndPathUnderItsKey) {
    const TicketBook book(keyOf(7));
    const std::string ticket = book.issue(roomA);
    EXPECT_TRUE(book.admits(ticket, roomA));
    EXPECT_NE(book.issue(roomA), ticket) << "each ticket has its own nonce";
    EXPECT_FALSE(book.admits(ticket, roomB));
    EXPECT_FALSE(book.admits(ticket, roomA, TicketBook::Scope::accountPair));
    EXPECT_TRUE(book.admits(book.issue(roomA, TicketBook::Scope::accountPair), roomA, TicketBook::Scope::accountPair));
    EXPECT_FALSE(TicketBook(keyOf(8)).admits(ticket, roomA)) << "another server's key";

    // The swap picks '1' for a '0' and '0' for anything else, so the changed ticket always differs
    // from the real one.
    std::string flipped = ticket;
    flipped.back() = flipped.back() == '0' ? '1' : '0';
    // A ticket reads "r1.", the nonce, a dot and the seal, as the last forgery below spells out.
    // Index 4 is therefore the second digit of the nonce.
    std::string otherNonce = ticket;
    otherNonce[4] = otherNonce[4] == '0' ? '1' : '0';
    std::string upper = ticket;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& forged : {flipped, otherNonce, upper, ticket.substr(1), ticket + "0", std::string(),
                                      std::string("r1.") + std::string(32, '0') + "." + std::string(64, '0')}) {
        EXPECT_FALSE(book.admits(forged, roomA)) << forged;
    }
    EXPECT_FALSE(book.admits(ticket, roomA.substr(1)));
}

TEST(RelayWordTest, ReadsFramesKeepsAndDrops) {
    struct Case {
        std::string text;
        RoomWord::Kind kind;
        std::string key;
        std::int64_t seconds;
        std::string frame;
    };
    using K = RoomWord::Kind;
    // Only the first three colons divide a keep, so "keep:flock1:60:a:b" has the frame "a:b". A
    // number too large for 64 bits is invalid, not clamped. Against the limit of 100 given below,
    // a 101-character frame in a keep is invalid, while a bare text of that length is merely
    // ignored, which lets the hub drop it without closing the socket.
    const Case cases[] = {
        {"c2VhbGVk", K::forward, "", 0, "c2VhbGVk"},
        {"keep:m0123:2592000:c2VhbGVk", K::keep, "m0123", 2592000, "c2VhbGVk"},
        {"keep:flock1:60:a:b", K::keep, "flock1", 60, "a:b"},
        {"drop:info", K::drop, "info", 0, ""},
        {"keep:m0123:0:frame", K::invalid, "", 0, ""},
        {"keep:m0123:-5:frame", K::invalid, "", 0, ""},
        {"keep:m0123:1.5:frame", K::invalid, "", 0, ""},
        {"keep:m0123:99999999999999999999:frame", K::invalid, "", 0, ""},
        {"keep:m0123:60:", K::invalid, "", 0, ""},
        {"keep:m0123:60", K::invalid, "", 0, ""},
        {"keep::60:frame", K::invalid, "", 0, ""},
        {"keep:a/b:60:frame", K::invalid, "", 0, ""},
        {"keep:" + std::string(65, 'k') + ":60:frame", K::invalid, "", 0, ""},
        {"keep:k:60:" + std::string(101, 'f'), K::invalid, "", 0, ""},
        {"drop:", K::invalid, "", 0, ""},
        {"drop:a b", K::invalid, "", 0, ""},
        {std::string(101, 'f'), K::ignored, "", 0, ""},
    };
    for (const Case& c : cases) {
        const RoomWord word = RoomWord::parse(c.text, 100);
        EXPECT_EQ(word.kind, c.kind) << c.text;
        // Invalid and ignored words carry nothing worth comparing, and after a wrong kind the
        // other fields would only repeat the failure.
        if (word.kind != c.kind || c.kind == K::invalid || c.kind == K::ignored) continue;
        EXPECT_EQ(word.key, c.key) << c.text;
        EXPECT_EQ(word.seconds, c.seconds) << c.text;
        EXPECT_EQ(word.frame, c.frame) << c.text;
    }
}

TEST(RelayAllowanceTest, ABurstIsSpentAndRefillsAtItsRate) {
    // Two tokens a second, at most three, starting full at second 10. Three takes empty it; at
    // 10.4 it holds 0.4 * 2 = 0.8, too little, and at 10.5 it holds 1.0, enough for one. The
    // refusal at 10.4 must cost nothing, or the take at 10.5 would fail.
    TokenBucket bucket(2, 3, 10);
    EXPECT_TRUE(bucket.take(10));
    EXPECT_TRUE(bucket.take(10));
    EXPECT_TRUE(bucket.take(10));
    EXPECT_FALSE(bucket.take(10));
    EXPECT_FALSE(bucket.take(10.4));
    EXPECT_TRUE(bucket.take(10.5));
    EXPECT_FALSE(bucket.take(10.5));
    EXPECT_TRUE(bucket.take(100));
    EXPECT_TRUE(bucket.take(100));
    EXPECT_TRUE(bucket.take(100));
    EXPECT_FALSE(bucket.take(100)) << "a long pause refills no more than the burst";
}

TEST(RelayAddressTest, CountsIpv6ByItsNetwork) {
    // An IPv4 address counts by itself, also when it comes mapped into IPv6. Other IPv6 addresses
    // count by their first 64 bits, so changing the lower half does not give a client a new
    // allowance.
    EXPECT_EQ(ClientAddress::bucket("192.0.2.7"), "192.0.2.7");
    EXPECT_EQ(ClientAddress::bucket("::ffff:192.0.2.7"), "192.0.2.7");
    EXPECT_EQ(ClientAddress::bucket("2001:db8:1:2:aaaa::1"), "2001:db8:1:2::/64");
    EXPECT_EQ(ClientAddress::bucket("2001:db8:1:2:bbbb::9"), ClientAddress::bucket("2001:db8:1:2::1"));
}

TEST(RelayConfigTest, ReadsTheFileAndRefusesPlainSocketsOffLoopback) {
    // An empty object is a complete configuration: loopback, no TLS and no server key.
    const auto plain = RelayConfig::parse("{}");
    ASSERT_TRUE(plain) << plain.error().message;
    EXPECT_EQ(plain.value().address, "127.0.0.1");
    EXPECT_FALSE(plain.value().secure());
    EXPECT_TRUE(plain.value().serverKey.empty());

    const auto full = RelayConfig::parse(R"({"listen": "::", "port": 443, "certificate": "c.pem", "key": "k.pem",
        "serverKey": ")" + std::string(64, 'A') + R"(", "store": "memory", "limits": {"socketsPerRoom": 8, "codeSeconds": 120.5}})");
    ASSERT_TRUE(full) << full.error().message;
    EXPECT_EQ(full.value().port, 443);
    // Two hex digits make a byte, so 64 times 'A' becomes 32 bytes of 0xAA; capitals are accepted.
    EXPECT_EQ(full.value().serverKey, std::vector<std::uint8_t>(32, 0xAA));
    EXPECT_EQ(full.value().limits.socketsPerRoom, 8u);
    EXPECT_DOUBLE_EQ(full.value().limits.codeSeconds, 120.5);

    for (const char* bad : {R"({"listen": "0.0.0.0"})", R"({"listen": "relay.example.org"})", R"({"port": 70000})",
                            R"({"serverKey": "abcd"})", R"({"serverKey": 5})", R"({"certificate": "c.pem"})",
                            R"({"store": "elsewhere"})", R"({"limits": {"socketsPerRoom": 1}})",
                            R"({"limits": {"socketsPerRoom": 2.5}})", R"({"limits": []})", "[]", "{"}) {
        EXPECT_FALSE(RelayConfig::parse(bad)) << bad;
    }
    EXPECT_TRUE(RelayConfig::parse(R"({"listen": "::1"})"));

    const auto shared = RelayConfig::parse(R"({"store": "redis://10.0.0.5:7000"})");
    ASSERT_TRUE(shared) << shared.error().message;
    ASSERT_TRUE(shared.value().redis());
    EXPECT_EQ(shared.value().redis()->host, "10.0.0.5");
    EXPECT_EQ(shared.value().redis()->port, 7000);
    // Without a port in the store's address, Redis's usual 6379 is taken.
    EXPECT_EQ(RelayConfig::parse(R"({"store": "redis://cache"})").value().redis()->port, 6379);
    EXPECT_FALSE(plain.value().redis());
    for (const char* bad : {R"({"store": "redis://"})", R"({"store": "redis://host:0"})", R"({"store": "redis://a b"})",
                            R"({"store": "redis://host:port"})"}) {
        EXPECT_FALSE(RelayConfig::parse(bad)) << bad;
    }
}

// A member without a socket: it records what the hub delivers and the last close, so a test can
// look at both afterwards.
struct FakeMember : RoomMember {
    std::vector<std::string> texts;
    std::optional<std::pair<int, std::string>> closed;
    void deliver(const std::string& text) override { texts.push_back(text); }
    void close(int code, std::string_view reason) override { closed = {code, std::string(reason)}; }
    // Cuts the time stamp off each text at the first colon, so "1700000000250:frame-1" gives
    // "frame-1". Words without a colon, such as "ready" and "pong", are left out.
    std::vector<std::string> frames() const {
        std::vector<std::string> result;
        for (const auto& text : texts) {
            if (const auto colon = text.find(':'); colon != std::string::npos) result.push_back(text.substr(colon + 1));
        }
        return result;
    }
};

class RelayHubTest : public ::testing::Test {
protected:
    // Small limits, so that a few calls reach them. Several tests count on these exact numbers,
    // for example three sockets in a room and a burst of five messages.
    static RelayLimits tight() {
        RelayLimits limits;
        limits.messagesPerSecond = 1;
        limits.messageBurst = 5;
        limits.socketsPerRoom = 3;
        limits.socketsPerAddress = 6;
        limits.keptPerRoom = 3;
        limits.messageBytes = 200;
        return limits;
    }

    // The pass is dropped as soon as this returns and gives its seat back, so repeated calls do
    // not fill the room; only the allowance for upgrades is used up.
    int admit(const RoomHub::Upgrade& upgrade) { return admitWithPass(upgrade).first; }
    // The hub answers through a callback, which with the memory store runs before admit() returns.
    // Were it not called, status.value() would throw and fail the test.
    std::pair<int, RoomHub::Pass> admitWithPass(const RoomHub::Upgrade& upgrade) {
        std::optional<int> status;
        RoomHub::Pass pass;
        hub.admit(upgrade, [&](int s, RoomHub::Pass given) {
            status = s;
            pass = std::move(given);
        });
        return {status.value(), std::move(pass)};
    }

    // Unless a ticket is given, a new one is issued with the scope that fits the path, so the
    // plain call makes an upgrade the hub should admit.
    RoomHub::Upgrade upgrade(const std::string& room = roomA, RoomHub::Path path = RoomHub::Path::pasture,
                             std::optional<std::string> ticket = std::nullopt) {
        const auto scope = path == RoomHub::Path::pasture ? TicketBook::Scope::room : TicketBook::Scope::accountPair;
        return {path, "Bearer " + ticket.value_or(tickets.issue(room, scope)), room, "192.0.2.1"};
    }

    // Goes the whole way of a real socket: admit, then join with the pass that holds the seat. The
    // members list keeps the member alive until the test ends.
    std::shared_ptr<FakeMember> join(const RoomHub::Upgrade& with) {
        auto [status, pass] = admitWithPass(with);
        EXPECT_EQ(status, 0);
        auto member = std::make_shared<FakeMember>();
        hub.join(member, with, std::move(pass));
        members.push_back(member);
        return member;
    }
    std::shared_ptr<FakeMember> join() { return join(upgrade()); }

    // The order of declaration counts: the store and the hub are built from the clock, the limits
    // and the tickets, which must exist by then. The quarter second shows up as 250 in the
    // millisecond stamps.
    platform::ManualClock clock{1'700'000'000.25, 10};
    RelayLimits limits = tight();
    MemoryRoomStore store{limits, clock};
    TicketBook tickets{keyOf(3)};
    RoomHub hub{store, tickets, limits, clock};
    std::vector<std::shared_ptr<FakeMember>> members;
};

TEST_F(RelayHubTest, RefusesUpgradesWithoutTheirRoomsTicketOrOverTheLimits) {
    EXPECT_EQ(admit(upgrade()), 0);
    auto noRoom = upgrade();
    // A malformed room id gives 403; a ticket that does not fit a well-formed room gives 401.
    noRoom.room = "ROOM";
    EXPECT_EQ(admit(noRoom), 403);
    EXPECT_EQ(admit(upgrade(roomA, RoomHub::Path::pasture, tickets.issue(roomB))), 401);
    EXPECT_EQ(admit(upgrade(roomA, RoomHub::Path::pasture, TicketBook(keyOf(4)).issue(roomA))), 401);
    EXPECT_EQ(admit(upgrade(roomA, RoomHub::Path::accountPair, tickets.issue(roomA))), 401) << "a /v2 ticket on /v3";
    // The ticket itself is valid, but the header lacks the word "Bearer".
    auto noBearer = upgrade();
    noBearer.authorization = tickets.issue(roomA);
    EXPECT_EQ(admit(noBearer), 401);

    // Three joined members reach socketsPerRoom. Another room still admits, so the 429 comes from
    // the room and not from the address, which may hold six.
    for (int i = 0; i < 3; ++i) join();
    EXPECT_EQ(admit(upgrade()), 429) << "the room is full";
    EXPECT_EQ(admit(upgrade(roomB)), 0);
    hub.leave(*members.back());
    EXPECT_EQ(admit(upgrade()), 0);

    // The upgrades above have already used part of the allowance, so a full minute's worth more is
    // sure to exhaust it.
    for (int i = 0; i < limits.upgradesPerMinute; ++i) admit(upgrade(roomB));
    EXPECT_EQ(admit(upgrade(roomB)), 429) << "too many upgrades from one address in a minute";
    clock.advance(60);
    EXPECT_EQ(admit(upgrade(roomB)), 0);
}

// Refused tickets must not draw on the allowance that valid ones from the same address use. Twice
// the minute's number of forgeries are sent, so the answer turns from 401 to 429, and then one
// good ticket is tried.
TEST_F(RelayHubTest, AForgerBehindASharedAddressDoesNotLockOutItsNeighbours) {
    const auto forged = upgrade(roomA, RoomHub::Path::pasture, TicketBook(keyOf(4)).issue(roomA));
    std::vector<int> statuses;
    for (int i = 0; i < 2 * limits.upgradesPerMinute; ++i) statuses.push_back(admit(forged));
    EXPECT_EQ(statuses.front(), 401);
    EXPECT_EQ(statuses.back(), 429) << "the forger is slowed down";
    EXPECT_EQ(admit(upgrade()), 0) << "an honest neighbour behind the same address still gets in";
}

TEST_F(RelayHubTest, AnAdmittedUpgradeHoldsItsSeatUntilItJoinsOrGivesItBack) {
    // Handshakes take a while, so upgrades arrive at once: each limit counts the seats admitted and not yet joined.
    struct Case {
        // One row for each limit: how to make the i-th upgrade so that it meets this limit and not
        // the other, and how many seats the limit allows.
        const char* limit;
        std::function<RoomHub::Upgrade(int)> upgradeOf;
        std::size_t bound;
    };
    // The address row gives each upgrade a room of its own, so the room limit is never met: 62
    // times 'c' and two hex digits of i, which for i = 17 are "11". With a bound of 6, i runs from
    // 0 to 17.
    const std::vector<Case> cases{
        {"room", [&](int) { return upgrade(roomA); }, limits.socketsPerRoom},
        {"address", [&](int i) { return upgrade(std::string(62, 'c') + "0123456789abcdef"[i / 16] + "0123456789abcdef"[i % 16]); },
         limits.socketsPerAddress},
    };
    for (const Case& c : cases) {
        // A new hub for each row starts with no seats taken. The passes are declared after it and
        // so are destroyed before it.
        RoomHub fresh{store, tickets, limits, clock};
        std::vector<RoomHub::Pass> passes;
        int admitted = 0;
        for (int i = 0; i < 3 * static_cast<int>(c.bound); ++i) {
            std::optional<int> status;
            fresh.admit(c.upgradeOf(i), [&](int s, RoomHub::Pass pass) {
                status = s;
                // Keeping the pass holds the seat, as a handshake still under way would; letting
                // it go here would admit them all.
                passes.push_back(std::move(pass));
            });
            admitted += status == 0;
        }
        EXPECT_EQ(admitted, static_cast<int>(c.bound)) << c.limit;
        passes.clear(); // every handshake failed
        std::optional<int> again;
        fresh.admit(c.upgradeOf(0), [&](int s, RoomHub::Pass) { again = s; });
        EXPECT_EQ(again, 0) << c.limit << ": a failed handshake gives its seat back";
    }
}

TEST_F(RelayHubTest, ForwardsStampedTextsToEveryMemberAndKeepsRecordsForLaterOnes) {
    auto daisy = join();
    auto iris = join();
    auto stranger = join(upgrade(roomB));
    EXPECT_EQ(daisy->texts, (std::vector<std::string>{"ready"}));

    // Follows the records through a rewrite and a drop. m1 is written twice and info is dropped,
    // so two records remain: flock and the newer m1.
    hub.receive(*daisy, "frame-1");
    hub.receive(*daisy, "keep:m1:600:member-old");
    clock.advance(0.5);
    hub.receive(*iris, "keep:flock1:600:flock");
    hub.receive(*daisy, "keep:m1:600:member-new");
    hub.receive(*iris, "keep:info:600:title");
    hub.receive(*iris, "drop:info");
    // "ready" and five forwarded texts. The drop is carried out by the relay and not passed on.
    ASSERT_EQ(iris->texts.size(), 6u);
    EXPECT_EQ(iris->texts[1], "1700000000250:frame-1") << "the relay's clock in milliseconds, then the text";
    EXPECT_EQ(iris->frames(), (std::vector<std::string>{"frame-1", "member-old", "flock", "member-new", "title"}));
    EXPECT_EQ(daisy->frames(), iris->frames()) << "the writer hears itself";
    EXPECT_EQ(stranger->texts, (std::vector<std::string>{"ready"}));

    // A later member hears what is kept, in the order it was last written, before it is told it is in.
    auto late = join();
    // Records keep the stamp of their last writing, here half a second after the start. The
    // rewritten m1 has moved behind flock.
    EXPECT_EQ(late->texts,
              (std::vector<std::string>{"1700000000750:flock", "1700000000750:member-new", "ready"}));

    hub.receive(*late, "live");
    EXPECT_EQ(late->frames().back(), "live");
    EXPECT_EQ(daisy->frames().back(), "live");

    // The room holds three sockets, so one has to leave before the join below can be admitted.
    hub.leave(*late);
    // The records were written for 600 seconds at this very clock reading, so they are gone
    // exactly when the time is reached, not only after it.
    clock.advance(600);
    EXPECT_EQ(join(upgrade(roomA))->texts, (std::vector<std::string>{"ready"})) << "kept for its seconds only";
}

TEST_F(RelayHubTest, ClosesSocketsOverTheRateOrWithUnkeepableRecords) {
    auto daisy = join();
    auto iris = join();
    // The clock stands still, so nothing refills: five texts use up the burst and the sixth closes
    // the socket.
    for (int i = 0; i < 5; ++i) hub.receive(*daisy, "f");
    EXPECT_FALSE(daisy->closed);
    hub.receive(*daisy, "f");
    ASSERT_TRUE(daisy->closed);
    EXPECT_EQ(*daisy->closed, (std::pair<int, std::string>{1008, "rate"}));
    const auto heard = iris->texts.size();
    hub.receive(*daisy, "after the close");
    EXPECT_EQ(iris->texts.size(), heard) << "a closed socket's texts go nowhere";

    clock.advance(10);
    // A text of exactly messageBytes, 200, is already too long to forward.
    hub.receive(*iris, std::string(200, 'x'));
    EXPECT_EQ(iris->texts.size(), heard) << "too long to forward: dropped, the socket stays up";
    EXPECT_FALSE(iris->closed);
    // With the long text above and the fourth record below, iris sends five texts, just her burst.
    // One more in between would close her for the rate instead of the record.
    for (const char* keep : {"keep:a:60:x", "keep:b:60:x", "keep:c:60:x"}) hub.receive(*iris, keep);
    EXPECT_FALSE(iris->closed);
    hub.receive(*iris, "keep:d:60:x");
    ASSERT_TRUE(iris->closed) << "the room holds three records";
    EXPECT_EQ(*iris->closed, (std::pair<int, std::string>{1008, "invalid"}));

    auto lily = join();
    // The word starts as a keep but has no seconds and no frame. It closes the socket, unlike the
    // overlong text, which is only dropped.
    hub.receive(*lily, "keep:nonsense");
    ASSERT_TRUE(lily->closed);
    EXPECT_EQ(lily->closed->second, "invalid");
}

TEST_F(RelayHubTest, ARelayOnlyFullTellsTheWriterToComeBackNotThatItDoesNotKeep) {
    // The client reads "invalid" after a record as a relay that does not keep, and stops keeping for good.
    RelayLimits crowded = limits;
    // The room may hold 64 records, more than the 40 sent, so the count cannot be what stops the
    // writer. The byte limits do: 40 frames of 150 bytes come to 6000, over the total of 4096.
    crowded.keptPerRoom = 64;
    crowded.keptBytesTotal = 4096;
    crowded.keptBytesShare = 1024;
    MemoryRoomStore small{crowded, clock};
    RoomHub full{small, tickets, crowded, clock};
    std::optional<int> status;
    RoomHub::Pass pass;
    // Admitted by hand, since the fixture's helpers speak to the fixture's own hub.
    full.admit(upgrade(), [&](int s, RoomHub::Pass given) {
        status = s;
        pass = std::move(given);
    });
    ASSERT_EQ(status, 0);
    auto daisy = std::make_shared<FakeMember>();
    full.join(daisy, upgrade(), std::move(pass));
    for (int i = 0; i < 40 && !daisy->closed; ++i) {
        // A second for each record gives back the token it costs, so the socket is not closed for
        // its rate. The records last 600 seconds, so none expires during the loop.
        clock.advance(1);
        full.receive(*daisy, "keep:k" + std::to_string(i) + ":600:" + std::string(150, 'x'));
    }
    ASSERT_TRUE(daisy->closed);
    EXPECT_EQ(*daisy->closed, (std::pair<int, std::string>{1013, "full"}));
}

// A seat on the account path belongs to the ticket, so the same ticket is used twice here, while
// iris gets one of her own.
TEST_F(RelayHubTest, TheAccountRelaySaysPongAndAccessAndMovesASeatToItsNewestSocket) {
    const std::string daisyTicket = tickets.issue(roomA, TicketBook::Scope::accountPair);
    auto first = join(upgrade(roomA, RoomHub::Path::accountPair, daisyTicket));
    auto iris = join(upgrade(roomA, RoomHub::Path::accountPair));
    auto pasture = join(upgrade(roomA));
    // Both words go to the account path only, and a change in roomB must not reach roomA: "access"
    // is heard once, not twice.
    hub.pong();
    hub.accessChanged(roomA);
    hub.accessChanged(roomB);
    EXPECT_EQ(first->texts, (std::vector<std::string>{"ready", "pong", "access"}));
    EXPECT_EQ(pasture->texts, (std::vector<std::string>{"ready"})) << "the words are the account relay's";

    // The room already holds its three sockets. The newcomer is still admitted because it takes
    // over the seat of its own ticket, and the count stays at three: iris, pasture and second.
    auto second = join(upgrade(roomA, RoomHub::Path::accountPair, daisyTicket));
    ASSERT_TRUE(first->closed);
    EXPECT_EQ(first->closed->first, 4001);
    EXPECT_FALSE(iris->closed);
    EXPECT_EQ(hub.sockets(roomA), 3u);
}

// Drives the pairing desk with JSON bodies as a client would send them, on a clock the tests move
// and with limits low enough to reach in a few requests.
class RelayPairingTest : public ::testing::Test {
protected:
    static RelayLimits tight() {
        RelayLimits limits;
        limits.failedClaimsPerHour = 3;
        limits.claimsPerMinute = 5;
        limits.createsPerHour = 4;
        return limits;
    }

    // The desk answers through a callback, which with the memory store has run by the time
    // answer() returns; value() would throw if it had not.
    PairingDesk::Answer ask(const nlohmann::json& body, const std::string& address = "198.51.100.4") {
        std::optional<PairingDesk::Answer> answer;
        desk.answer(address, body.dump(), [&](PairingDesk::Answer a) { answer = std::move(a); });
        return answer.value();
    }
    // The room is derived from the prefix and the secret, as the desk demands. A group's secret
    // therefore needs the prefix "circle/" in place of the default.
    PairingDesk::Answer create(const std::string& code, const std::string& secret, const std::string& prefix = "duo/",
                               const std::string& address = "198.51.100.4") {
        return ask({{"action", "create"}, {"code", code}, {"secret", secret}, {"room", circle::PlayWire(prefix + secret).room()}},
                   address);
    }
    PairingDesk::Answer claim(const std::string& code, const std::string& address = "198.51.100.4") {
        return ask({{"action", "claim"}, {"code", code}}, address);
    }

    const std::string pairSecret = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";
    const std::string groupSecret = "7A1B6C9D-22E4-C1F0-8B3A-5D6E7F809112";
    platform::ManualClock clock{1'700'000'000, 10};
    RelayLimits limits = tight();
    MemoryRoomStore store{limits, clock};
    TicketBook tickets{keyOf(5)};
    PairingDesk desk{store, tickets, limits};
};

TEST_F(RelayPairingTest, ACodeHandsItsSecretAndATicketForItsRoomToOneClaimer) {
    const auto made = create("481516", pairSecret);
    ASSERT_EQ(made.status, 200) << made.body;
    const auto madeBody = nlohmann::json::parse(made.body);
    const std::string room = circle::PlayWire("duo/" + pairSecret).room();
    EXPECT_EQ(madeBody["secret"], pairSecret);
    EXPECT_TRUE(tickets.admits(madeBody["access"].get<std::string>(), room));

    EXPECT_EQ(create("481516", pairSecret).status, 409) << "the code is taken";
    // The claimer comes from another address than the creator, as two devices may. Both tickets
    // open the same room, but they are not the same ticket.
    const auto claimed = claim("481516", "203.0.113.9");
    ASSERT_EQ(claimed.status, 200);
    const auto body = nlohmann::json::parse(claimed.body);
    EXPECT_EQ(body["secret"], pairSecret);
    EXPECT_NE(body["access"], madeBody["access"]);
    EXPECT_TRUE(tickets.admits(body["access"].get<std::string>(), room));
    EXPECT_EQ(claim("481516", "203.0.113.9").status, 404) << "used";

    // A relay group's code opens the group's room.
    ASSERT_EQ(create("234567", groupSecret, "circle/").status, 200);
    const auto group = nlohmann::json::parse(claim("234567").body);
    EXPECT_TRUE(tickets.admits(group["access"].get<std::string>(), circle::PlayWire("circle/" + groupSecret).room()));

    // The fourth create from this address, counting the one refused with 409. That is as many as
    // createsPerHour allows here, so another one needs its own address.
    ASSERT_EQ(create("345678", pairSecret).status, 200);
    // Moves the clock by exactly the lifetime of a code: at that moment it is already expired.
    clock.advance(limits.codeSeconds);
    EXPECT_EQ(claim("345678").status, 404) << "expired";
}

TEST_F(RelayPairingTest, RefusesRoomsThatAreNotTheSecretsAndMalformedRequests) {
    // Code and secret are well formed, and only the room does not belong to the secret. Without
    // this check, anyone who knew a room's id could get a ticket for it with a secret of their
    // own.
    const auto foreign = ask({{"action", "create"}, {"code", "123456"}, {"secret", pairSecret}, {"room", roomA}});
    EXPECT_EQ(foreign.status, 400) << "a room id seen on the wire is not enough for a ticket";
    // In turn: a code with a leading zero, a secret that is no UUID, a code sent as a number, an
    // unknown action and a body that is no object.
    for (const nlohmann::json& bad :
         {nlohmann::json{{"action", "create"}, {"code", "012345"}, {"secret", pairSecret},
                         {"room", circle::PlayWire("duo/" + pairSecret).room()}},
          nlohmann::json{{"action", "create"}, {"code", "123456"}, {"secret", "not-a-uuid"}, {"room", roomA}},
          nlohmann::json{{"action", "claim"}, {"code", 123456}}, nlohmann::json{{"action", "forget"}},
          nlohmann::json::array()}) {
        EXPECT_EQ(ask(bad).status, 400) << bad.dump();
    }
    // Sent to the desk directly, because ask() can only send what a JSON value prints.
    std::optional<PairingDesk::Answer> garbage;
    desk.answer("198.51.100.4", "{not json", [&](PairingDesk::Answer a) { garbage = a; });
    EXPECT_EQ(garbage.value().status, 400);
}

TEST_F(RelayPairingTest, ClaimsAndRegistrationsAreLimitedPerAddress) {
    ASSERT_EQ(create("111111", pairSecret).status, 200);
    // A malformed code such as "abc" is answered like an unknown one and counts as a miss, which
    // makes three.
    for (const char* wrong : {"222222", "333333", "abc"}) EXPECT_EQ(claim(wrong).status, 404) << wrong;
    EXPECT_EQ(claim("111111").status, 429) << "three misses an hour: even the right code waits";
    // The refusal before this did not use up the code, since it can still be claimed from
    // elsewhere.
    EXPECT_EQ(claim("111111", "2001:db8:5:6::1").status, 200) << "another address";
    EXPECT_EQ(claim("444444", "2001:db8:7:8::1").status, 404);
    clock.advance(3600);
    // A 404 instead of a 429 shows that the address may try again.
    EXPECT_EQ(claim("555555").status, 404) << "the hour is over";

    for (int i = 0; i < 5; ++i) claim("666666", "192.0.2.50");
    EXPECT_EQ(claim("666666", "192.0.2.50").status, 429) << "five claims a minute";

    // An address not used so far, so its count starts at zero: three codes here and one below make
    // four, and the fifth is refused although its code is free.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(create(std::to_string(700000 + i), pairSecret, "duo/", "192.0.2.60").status, 200);
    EXPECT_EQ(create("700009", pairSecret, "duo/", "192.0.2.60").status, 200);
    EXPECT_EQ(create("700010", pairSecret, "duo/", "192.0.2.60").status, 429) << "four codes an hour";
}

} // namespace
} // namespace fernlow::relay
