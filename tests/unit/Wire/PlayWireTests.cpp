/*
 * Follows a play event from its rules to the bytes that travel. PlayEventWire checks an event's
 * limits and turns it into JSON; PlayWire derives a room and a key from a shared secret, wraps the
 * event in an envelope and seals that into a base64 frame. Reading and validity are separate
 * steps, so fromJson can succeed on an event that valid refuses. The last test compares with fixed
 * bytes, which shows a change of derivation or layout even when both ends of a round trip agree.
 */
#include "Wire/PlayEventWire.h"
#include "Wire/PlayWire.h"
#include "Circle/Relay/RelayRecord.h"
#include "Platform/Base64.h"
#include "Platform/Crypto.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>

namespace fernlow::circle {
namespace {

// The two names must differ, since a tap from a member to itself is invalid.
PlayEvent tap() {
    PlayEvent event;
    event.kind = PlayEvent::Kind::tap;
    event.from = "daisy";
    event.to = "iris";
    return event;
}

// A note of one stroke of two points.
std::vector<std::uint8_t> note() { return {1, 2, 10, 20, 30, 40}; }

TEST(PlayEventWire, ValidityFollowsEveryLimit) {
    struct Case {
        const char* name;
        std::function<void(PlayEvent&)> change;
        bool valid;
    };
    // Several cases sit on both sides of a limit, such as 180 and 181 bytes for from or 999 and
    // 1000 for touchN. Others tie fields to the kind: a mood goes to its own sender, a lick needs
    // a visit reason, a tap may have none, and a note goes with hello but not water. NaN has its
    // own cases because its ordered comparisons are all false, so a check for too small or too
    // large would let it pass.
    const Case cases[] = {
        {"plain tap", [](PlayEvent&) {}, true},
        {"tap to itself", [](PlayEvent& e) { e.to = e.from; }, false},
        {"tap to nobody", [](PlayEvent& e) { e.to.clear(); }, false},
        {"mood to another", [](PlayEvent& e) { e.kind = PlayEvent::Kind::mood; }, false},
        {"mood to itself", [](PlayEvent& e) { e.kind = PlayEvent::Kind::mood; e.to = e.from; }, true},
        {"lick without reason", [](PlayEvent& e) { e.kind = PlayEvent::Kind::lick; }, false},
        {"lick with reason", [](PlayEvent& e) { e.kind = PlayEvent::Kind::lick; e.visitReason = VisitReason::water; }, true},
        {"tap with reason", [](PlayEvent& e) { e.visitReason = VisitReason::hello; }, false},
        {"note on water", [](PlayEvent& e) { e.kind = PlayEvent::Kind::lick; e.visitReason = VisitReason::water; e.handwriting = note(); }, false},
        {"note on hello", [](PlayEvent& e) { e.kind = PlayEvent::Kind::lick; e.visitReason = VisitReason::hello; e.handwriting = note(); }, true},
        {"broken note", [](PlayEvent& e) { e.kind = PlayEvent::Kind::lick; e.visitReason = VisitReason::hello; e.handwriting = std::vector<std::uint8_t>{1, 2, 10, 20, 30}; }, false},
        {"from 180 bytes", [](PlayEvent& e) { e.from = std::string(180, 'a'); }, true},
        {"from 181 bytes", [](PlayEvent& e) { e.from = std::string(181, 'a'); }, false},
        {"from 60 three-byte characters", [](PlayEvent& e) { e.from.clear(); for (int i = 0; i < 60; ++i) e.from += "羊"; }, true},
        {"empty from", [](PlayEvent& e) { e.from.clear(); }, false},
        {"to 181 bytes", [](PlayEvent& e) { e.to = std::string(181, 'b'); }, false},
        {"touchN 999", [](PlayEvent& e) { e.touchN = 999; }, true},
        {"touchN 1000", [](PlayEvent& e) { e.touchN = 1000; }, false},
        {"touchN 0", [](PlayEvent& e) { e.touchN = 0; }, false},
        {"empty touch", [](PlayEvent& e) { e.touch = ""; }, false},
        {"empty reply", [](PlayEvent& e) { e.reply = ""; }, false},
        {"touch 24 bytes", [](PlayEvent& e) { e.touch = std::string(24, 't'); }, true},
        {"touch 25 bytes", [](PlayEvent& e) { e.touch = std::string(25, 't'); }, false},
        {"force 0 and 1", [](PlayEvent& e) { e.force = 1; e.x = -1; e.y = 1; }, true},
        {"x below -1", [](PlayEvent& e) { e.x = -1.0001f; }, false},
        {"force NaN", [](PlayEvent& e) { e.force = NAN; }, false},
        {"interval 2", [](PlayEvent& e) { e.interval = 2; }, true},
        {"interval over 2", [](PlayEvent& e) { e.interval = 2.01; }, false},
        {"interval NaN", [](PlayEvent& e) { e.interval = NAN; }, false},
    };
    for (const auto& c : cases) {
        auto event = tap();
        c.change(event);
        EXPECT_EQ(PlayEventWire::valid(event), c.valid) << c.name;
    }
}

TEST(PlayEventWire, NoteBytesKeepTheirLimits) {
    // A note is a version byte of 1, then for each stroke a point count and two bytes per point.
    // Here that is version 1, count 2 and four coordinate bytes.
    EXPECT_TRUE(PlayEventWire::noteBytesValid(note()));
    EXPECT_FALSE(PlayEventWire::noteBytesValid(std::vector<std::uint8_t>{2, 1, 10, 20}));    // version
    EXPECT_FALSE(PlayEventWire::noteBytesValid(std::vector<std::uint8_t>{1, 0, 10, 20}));    // empty stroke
    EXPECT_FALSE(PlayEventWire::noteBytesValid(std::vector<std::uint8_t>{1, 1, 10, 20, 7})); // trailing byte
    // Each stroke is one point and takes three bytes, so 41 strokes make 124 bytes. Cutting back
    // to 121 removes exactly the last stroke and leaves 40, the most a note may hold.
    std::vector<std::uint8_t> many{1};
    for (int i = 0; i < 41; ++i) many.insert(many.end(), {1, 5, 5});
    EXPECT_FALSE(PlayEventWire::noteBytesValid(many)); // 41 strokes
    many.resize(1 + 40 * 3);
    EXPECT_TRUE(PlayEventWire::noteBytesValid(many));
}

TEST(PlayEventWire, AbsentFieldsAreLeftOutAndEverythingReadsBack) {
    const auto bare = PlayEventWire::toJson(tap());
    std::vector<std::string> keys;
    for (const auto& [key, value] : bare.items()) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    // These eight keys are written even when their fields hold defaults.
    EXPECT_EQ(keys, (std::vector<std::string>{"force", "from", "kind", "stroking", "to", "token", "x", "y"}));

    auto full = tap();
    full.kind = PlayEvent::Kind::lick;
    full.x = 0.25f;
    full.force = 0.5f;
    full.stroking = true;
    full.interval = 1.5;
    full.mood = CircleMember::Mood::missing;
    full.touch = "abc";
    full.touchN = 3;
    full.reply = "def";
    full.visitReason = VisitReason::hello;
    full.handwriting = note();
    const auto json = PlayEventWire::toJson(full);
    // The reason travels as a number, with hello as 0, but the kind as a word.
    EXPECT_EQ(json.at("visitReason"), 0);
    EXPECT_EQ(json.at("kind"), "lick");
    EXPECT_EQ(json.at("token"), full.token.text());
    auto back = PlayEventWire::fromJson(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), full);
}

TEST(PlayEventWire, ReadingFailsOnWrongOrMissingFields) {
    const auto good = PlayEventWire::toJson(tap());
    // Each entry breaks one field of a good event. An optional field such as mood may be left out,
    // but when present it must be right: an unknown word, a reason of 3 or a fractional touchN
    // fails the read.
    const std::vector<std::function<void(nlohmann::json&)>> spoilers = {
        [](auto& j) { j.erase("token"); },
        [](auto& j) { j.erase("stroking"); },
        [](auto& j) { j["kind"] = "jump"; },
        [](auto& j) { j["x"] = "0"; },
        [](auto& j) { j["mood"] = "grumpy"; },
        [](auto& j) { j["visitReason"] = 3; },
        [](auto& j) { j["touchN"] = 1.5; },
        [](auto& j) { j["handwriting"] = "!!"; },
    };
    for (std::size_t i = 0; i < spoilers.size(); ++i) {
        auto json = good;
        spoilers[i](json);
        EXPECT_FALSE(PlayEventWire::fromJson(json)) << i;
    }
    auto lower = good;
    lower["token"] = tap().token.text();
    // Lowers the stored string in place, since a token must read in lower case too. The lambda
    // takes unsigned char because tolower is undefined for negative values other than EOF.
    std::transform(lower["token"].get_ref<std::string&>().begin(), lower["token"].get_ref<std::string&>().end(),
                   lower["token"].get_ref<std::string&>().begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_TRUE(PlayEventWire::fromJson(lower));
}

// Found by fuzzing: a coordinate too large for a float reads as infinite, which no writer can put back in JSON. Such
// an event is read but never valid, so it is neither played nor sent on.
TEST(PlayEventWire, ACoordinateBeyondFloatRangeReadsButIsNeverValid) {
    for (const char* key : {"x", "y", "force"}) {
        auto json = PlayEventWire::toJson(tap());
        // 1e89 fits a double, so the JSON number itself is fine, but the largest float is about
        // 3.4e38.
        json[key] = 1e89;
        const auto read = PlayEventWire::fromJson(json);
        ASSERT_TRUE(read) << key;
        EXPECT_FALSE(PlayEventWire::valid(read.value())) << key;
    }
}

TEST(PlayWire, TheSameSecretGivesTheSameRoomAndOpensTheOthersFrames) {
    // Two separate objects with equal secrets must agree without exchanging anything. The
    // stranger's secret differs only in its last digit.
    const PlayWire daisy("6F1C2E0A-0000-4000-8000-000000000001");
    const PlayWire iris("6F1C2E0A-0000-4000-8000-000000000001");
    const PlayWire stranger("6F1C2E0A-0000-4000-8000-000000000002");
    EXPECT_EQ(daisy.room(), iris.room());
    EXPECT_EQ(daisy.room().size(), 64u);
    EXPECT_EQ(daisy.room().find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(daisy.room(), stranger.room());

    PlayWire::Envelope envelope{tap(), Uuid::random(), 7, 1.7e9, LinkFeatures::ours()};
    auto frame = daisy.seal(envelope);
    ASSERT_TRUE(frame);
    const auto plaintext = iris.open(frame.value());
    ASSERT_TRUE(plaintext);
    auto back = PlayWire::Envelope::fromJson(nlohmann::json::parse(plaintext->begin(), plaintext->end()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), envelope);
    // With another key the authentication tag does not match, so open gives nothing rather than
    // garbled bytes.
    EXPECT_FALSE(stranger.open(frame.value()));

    // Two seals of one envelope differ, since every frame has its own nonce.
    EXPECT_NE(daisy.seal(envelope).value(), frame.value());
}

TEST(PlayWire, OpeningRefusesLongShortAlteredAndNonBase64Frames) {
    const PlayWire wire("secret");
    // 1536 base64 characters carry 1536 / 4 * 3 = 1152 bytes. The 12-byte nonce and 16-byte tag
    // take 28, which leaves 1124 for the longest plaintext.
    const std::vector<std::uint8_t> exact(1536 / 4 * 3 - 28, 'x');
    auto longest = wire.sealBytes(exact);
    ASSERT_TRUE(longest);
    EXPECT_EQ(longest.value().size(), 1536u);
    EXPECT_TRUE(wire.open(longest.value()));
    EXPECT_FALSE(wire.open(longest.value() + "A"));

    auto frame = wire.sealBytes(std::vector<std::uint8_t>{1, 2, 3}).value();
    auto altered = frame;
    // Swaps in another valid base64 letter, so decoding still works and the tag must catch the
    // change. The frame holds 12 + 3 + 16 = 31 bytes, and character 20 starts byte 15, the first
    // of the tag.
    altered[20] = altered[20] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(wire.open(altered));
    EXPECT_FALSE(wire.open("not base64!"));
    // 27 bytes is one short of nonce plus tag, too little for even an empty plaintext.
    EXPECT_FALSE(wire.open(platform::Base64::encode(std::vector<std::uint8_t>(27, 0))));
    EXPECT_TRUE(wire.open(wire.sealBytes({}).value())); // 28 bytes: an empty record
}

TEST(PlayWire, EnvelopesWithoutFeaturesOrWithBadNumbersAndSlashes) {
    PlayWire::Envelope envelope{tap(), Uuid::random(), 1, 2.5, std::nullopt};
    envelope.event.from = "a/b";
    envelope.event.to = "c";
    const auto text = PlayWire::envelopeText(envelope);
    ASSERT_TRUE(text);
    EXPECT_EQ(text.value().find("\"features\""), std::string::npos);
    EXPECT_NE(text.value().find("a\\/b"), std::string::npos);
    auto back = PlayWire::Envelope::fromJson(nlohmann::json::parse(text.value()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value().event.from, "a/b");

    // A note's base64 keeps its length.
    envelope.event.kind = PlayEvent::Kind::lick;
    envelope.event.visitReason = VisitReason::hello;
    // These bytes encode as AQH//w==, where escaping both slashes would stretch 8 characters to
    // 10. With a note present the whole text keeps plain slashes, so the a/b in from appears
    // unescaped too.
    envelope.event.handwriting = std::vector<std::uint8_t>{1, 1, 0xff, 0xff};
    EXPECT_NE(PlayWire::envelopeText(envelope).value().find("a/b"), std::string::npos);

    // JSON cannot write infinity, so sealing must fail instead of sending an envelope whose
    // created cannot be read back.
    envelope.created = INFINITY;
    EXPECT_FALSE(PlayWire("secret").seal(envelope));
}

// Vectors made by tests/data/golden/wire_vectors.py from the written rules (HKDF and ChaCha20-Poly1305 written out
// with Python's standard library, checked there against RFC 8439), not by this program: another client that derives
// and seals the same way opens our frames and we open its.
TEST(PlayWireGolden, RoomKeyAndASealedFrameFromAKnownSecretAndNonce) {
    const PlayWire wire("circle/E621E1F8-C36C-4C5A-93FC-0C247A3E6E5F");
    EXPECT_EQ(wire.room(), "02775c526d8a78c39b8fc62bc294c13264ae7ff742c3b909778e678f2acb3de6");
    std::string key;
    // The high four bits come first: 0x1b gives 1 and then b.
    for (std::uint8_t b : wire.key()) {
        static constexpr char digits[] = "0123456789abcdef";
        key += digits[b >> 4];
        key += digits[b & 15];
    }
    EXPECT_EQ(key, "1be5d90cb511ecbc4d14c881f8eee837cfd6ad1b443e5a91204d3baa334ad423");

    const std::string plaintext = R"({"circle":{"kind":"left","by":"p-0123456789ab"}})";
    // Base64 of nonce, ciphertext and tag: 12 + 48 + 16 = 76 bytes, hence 104 characters with
    // padding.
    const std::string frame = "AAECAwQFBgcICQoL6IbpHaxS4hCbo4EOeDArUmezzSYhZkybFkOl7Yq+9RPFRmZX708TDm7MFx84zNddyNnln0o6"
                              "SjdnSLD67NZOrA==";
    const auto opened = wire.open(frame);
    ASSERT_TRUE(opened);
    EXPECT_EQ(std::string(opened->begin(), opened->end()), plaintext);
    const auto record = RelayRecord::decode(plaintext);
    ASSERT_TRUE(record);
    EXPECT_EQ(std::get<RelayRecord::Left>(record->body).by, "p-0123456789ab");

    // PlayWire picks a new nonce for every frame, so repeating a known frame means calling
    // Crypto::seal directly. Its result already ends with the tag; the nonce goes in front, where
    // open expects it.
    const std::vector<std::uint8_t> nonce = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const std::vector<std::uint8_t> bytes(plaintext.begin(), plaintext.end());
    auto sealed = platform::Crypto::seal(wire.key(), nonce, bytes);
    ASSERT_TRUE(sealed);
    std::vector<std::uint8_t> joined = nonce;
    joined.insert(joined.end(), sealed.value().begin(), sealed.value().end());
    EXPECT_EQ(platform::Base64::encode(joined), frame);
}

} // namespace
} // namespace fernlow::circle
