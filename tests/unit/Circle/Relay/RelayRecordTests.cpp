/*
 * Checks the formats the relay code depends on: slot names, the kept group secret, endpoints built
 * from host settings, and the records themselves. Decoding starts from small JSON bodies and looks
 * at which alternative of the record's variant comes out, if one does. Encoding goes the other way
 * and demands that reading the bytes back gives an equal record. Settings live in an in-memory
 * store that each endpoint test fills for itself, so no test depends on another.
 */
#include "Circle/Relay/RelayHost.h"
#include "Circle/Relay/RelayKeep.h"
#include "Circle/Relay/RelayRecord.h"
#include "Platform/MemoryDefaults.h"
#include "unit/Circle/Relay/RelayTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <regex>

namespace fernlow::circle {
namespace {

using nlohmann::json;
using testing::threadWire;

// A record is only recognised inside a "circle" object; the same body without it is refused.
std::string wrap(const json& body) { return json{{"circle", body}}.dump(); }

// The time is taken as JSON and not as a number so that a test can put text there.
json memberJson(const std::string& id, const json& updated = 1'700'000'000.5) {
    return {{"id", id}, {"name", "Wren"}, {"mood", "calm"}, {"presence", "active"}, {"timeZone", "Europe/Oslo"},
            {"updated", updated}};
}

// An empty addressee is allowed here on purpose: what becomes of such a nudge depends on whether a
// thread comes with it.
json nudgeJson(const std::string& from, const std::string& to) {
    return {{"id", "n1"}, {"from", from}, {"to", to}, {"at", 1'700'000'000}};
}

TEST(RelaySlot, IsThePrefixAndTwelveBytesOfTheDigest) {
    // The SHA-256 digest of "abc" begins with these twelve bytes, written as 24 hex digits behind
    // the prefix. Changing the length or the letter case would move every record to another slot.
    EXPECT_EQ(RelayRecord::slot("m", "abc"), "mba7816bf8f01cfea414140de");
    EXPECT_EQ(RelayRecord::slot("n", "abc"), "nba7816bf8f01cfea414140de");
    const std::regex form("day\\.[0-9a-f]{24}");
    EXPECT_TRUE(std::regex_match(RelayRecord::slot("day.", "anything at all"), form));
    const std::string room(64, 'a');
    // The digest covers the room as well, so the same member has different slots in different
    // rooms, and the slot's length does not grow with the id.
    EXPECT_EQ(RelayRecord::memberSlot(room, "p-1"), RelayRecord::slot("m", room + "/m/p-1"));
    EXPECT_EQ(RelayRecord::nudgeSlot(room, "a", "b"), RelayRecord::slot("n", room + "/n/a/b"));
    // Sender and addressee are not interchangeable, which gives each direction a slot of its own.
    EXPECT_NE(RelayRecord::nudgeSlot(room, "a", "b"), RelayRecord::nudgeSlot(room, "b", "a"));
}

TEST(RelayKeepRules, SecretsCarryTheGroupMarkAndMemberIdsTheirForm) {
    const std::regex memberForm("p-[0-9a-f]{12}");
    // Both values are random, so one draw would prove little.
    for (int i = 0; i < 200; ++i) {
        const Uuid secret = RelayKeep::newSecret();
        // Index 14 is the first character of the third group, where a UUID keeps its version
        // digit. The mark there tells a group's secret from an ordinary random one.
        EXPECT_EQ(secret.text()[14], 'C');
        EXPECT_TRUE(RelayKeep::isPasture(secret));
        EXPECT_TRUE(std::regex_match(RelayKeep::newMemberID(), memberForm));
    }
    EXPECT_FALSE(RelayKeep::isPasture(Uuid::random()));
}

TEST(RelayKeepRules, JsonKeepsAllFourFieldsAndRequiresThem) {
    const RelayKeep keep{RelayKeep::newSecret(), "ticket", true, "p-0123456789ab"};
    const auto back = RelayKeep::fromJson(keep.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), keep);
    EXPECT_EQ(keep.liveSecret(), "circle/" + keep.secret.text());
    for (const char* key : {"secret", "access", "owner", "me"}) {
        // The variable hides the type of the same name until the end of the loop body. Each round
        // starts from a complete copy, so exactly one field is missing.
        json json = keep.toJson();
        json.erase(key);
        EXPECT_FALSE(RelayKeep::fromJson(json)) << key;
    }
    // A field that is present but malformed fails just like a missing one.
    json badSecret = keep.toJson();
    badSecret["secret"] = "not a uuid";
    EXPECT_FALSE(RelayKeep::fromJson(badSecret));
}

TEST(RelayHostEndpoints, FollowTheHostSettings) {
    platform::MemoryDefaults defaults;
    EXPECT_EQ(RelayHost::base(defaults), "https://" + std::string(RelayHost::defaultRelayHost));
    // The three hosts are set to different values, so an endpoint built from the wrong setting
    // would show.
    defaults.set(RelayHost::relayHostKey, std::string("relay.example.org:8443"));
    defaults.set(RelayHost::accountRelayHostKey, std::string("rooms.example.org"));
    defaults.set(RelayHost::websiteHostKey, std::string("example.org"));
    EXPECT_EQ(RelayHost::base(defaults), "https://relay.example.org:8443");
    // The live address is the base with https turned into wss and "/v2" added; the port stays.
    EXPECT_EQ(RelayHost::live(defaults), "wss://relay.example.org:8443/v2");
    EXPECT_EQ(RelayHost::pair(defaults), "https://relay.example.org:8443/pair");
    EXPECT_EQ(RelayHost::accountSocket(defaults), "wss://rooms.example.org/v3");
    EXPECT_EQ(RelayHost::accounts(defaults), "https://example.org");
    const RelayKeep keep{RelayKeep::newSecret(), "ticket", false, "p-1"};
    EXPECT_EQ(keep.config(defaults), (LinkEndpoint{"wss://relay.example.org:8443/v2", "ticket"}));
}

TEST(RelayHostEndpoints, OnlyTheSchemeTurnsIntoWebSocket) {
    platform::MemoryDefaults defaults;
    // This host itself begins with "http". Replacing that text wherever it occurs would damage the
    // name and give "wsrelay.example.org".
    defaults.set(RelayHost::relayHostKey, std::string("httprelay.example.org"));
    EXPECT_EQ(RelayHost::live(defaults), "wss://httprelay.example.org/v2");
}

TEST(RelayHostEndpoints, ASettingThatIsNotAHostIsNotUsed) {
    platform::MemoryDefaults defaults;
    // A path, a user name, a port above 65535, a space and a colon without a port each make the
    // whole setting unusable. The default host is used instead of a repaired value.
    for (const char* bad : {"evil.example/path", "user@host", "host:99999", "two words", "host:"}) {
        defaults.set(RelayHost::relayHostKey, std::string(bad));
        EXPECT_EQ(RelayHost::base(defaults), "https://" + std::string(RelayHost::defaultRelayHost)) << bad;
    }
}

struct DecodeCase {
    const char* name;
    json body;
    // The number is the position in the record's variant: member 0, nudge 1, thread 2, info 3,
    // left 4, closed 5. Reordering the alternatives would break this table.
    int index; // the expected case, or -1 for none
};

TEST(RelayRecordDecode, AcceptsWhatKeepsTheLimits) {
    const std::string id64(64, 'x');
    const std::string id65(65, 'x');
    const json goodThread = threadWire("a", "b", {{"t1", 100}});
    json tooManyTouches = threadWire("a", "b");
    // One touch too many: a thread with 33 is over the limit.
    for (int i = 0; i < 33; ++i) tooManyTouches["t"].push_back({{"i", "t" + std::to_string(i)}, {"a", i}});
    json member = memberJson("p-1");
    // The kind "nudge" covers a thread, a nudge or both. A thread over the limits gives way to the
    // nudge beside it, but a thread whose wire does not decode fails the whole record. Ids are
    // accepted up to 64 bytes and refused at 65.
    const DecodeCase cases[] = {
        {"left by nobody", {{"kind", "left"}, {"by", ""}}, -1},
        {"left by 64 bytes", {{"kind", "left"}, {"by", id64}}, 4},
        {"left by 65 bytes", {{"kind", "left"}, {"by", id65}}, -1},
        {"closed", {{"kind", "closed"}, {"by", "p-1"}}, 5},
        {"thread with an unaddressed legacy nudge",
         {{"kind", "nudge"}, {"thread", goodThread}, {"nudge", nudgeJson("a", "")}}, 2},
        {"thread over the limits beside a nudge",
         {{"kind", "nudge"}, {"thread", tooManyTouches}, {"nudge", nudgeJson("a", "b")}}, 1},
        {"thread over the limits alone", {{"kind", "nudge"}, {"thread", tooManyTouches}}, -1},
        {"thread whose wire does not decode",
         {{"kind", "nudge"}, {"thread", {{"v", 1}, {"f", "a"}}}, {"nudge", nudgeJson("a", "b")}}, -1},
        {"thread to oneself", {{"kind", "nudge"}, {"thread", threadWire("a", "a")}}, -1},
        {"nudge", {{"kind", "nudge"}, {"nudge", nudgeJson("a", "b")}}, 1},
        {"nudge without an addressee", {{"kind", "nudge"}, {"nudge", nudgeJson("a", "")}}, -1},
        {"member", {{"kind", "member"}, {"member", member}}, 0},
        {"member without an id", {{"kind", "member"}, {"member", memberJson("")}}, -1},
        {"member with a 65-byte id", {{"kind", "member"}, {"member", memberJson(id65)}}, -1},
        {"member dated by text", {{"kind", "member"}, {"member", memberJson("p-1", "2024-01-01T00:00:00Z")}}, -1},
        {"member with a long name", {{"kind", "member"}, {"member", [&] {
                                          json m = memberJson("p-1");
                                          // Only ids are refused for their length here; a name of
                                          // 500 bytes does not cost the member their record.
                                          m["name"] = std::string(500, 'n');
                                          return m;
                                      }()}},
         0},
        {"info", {{"kind", "info"}, {"owner", "p-1"}, {"title", ""}, {"created", 1.5}}, 3},
        {"info without created", {{"kind", "info"}, {"owner", "p-1"}, {"title", "Field"}}, -1},
        {"unknown kind", {{"kind", "hello"}, {"by", "p-1"}}, -1},
        {"extra keys", {{"kind", "left"}, {"by", "p-1"}, {"colour", "green"}}, 4},
        {"no kind", {{"by", "p-1"}}, -1},
    };
    for (const auto& c : cases) {
        const auto record = RelayRecord::decode(wrap(c.body));
        if (c.index < 0) {
            EXPECT_FALSE(record) << c.name;
        } else {
            ASSERT_TRUE(record) << c.name;
            EXPECT_EQ(static_cast<int>(record->body.index()), c.index) << c.name;
        }
    }
    // Row 4 is the thread with the unaddressed nudge, so a row added above it would shift this
    // index. The thread survives and the nudge is left out.
    const auto legacyDropped = RelayRecord::decode(wrap(cases[4].body));
    EXPECT_FALSE(std::get<RelayRecord::Thread>(legacyDropped->body).legacy);
    EXPECT_FALSE(RelayRecord::decode("not json"));
    EXPECT_FALSE(RelayRecord::decode(json{{"kind", "left"}, {"by", "p-1"}}.dump()));
}

TEST(RelayRecordEncode, WritesTheKindsAndReadsBack) {
    const auto member = CircleMember::fromJson(memberJson("p-1")).value();
    // The fractions used here, a quarter, a half and three quarters, are exact in binary, so the
    // comparison after the round trip can be strict.
    const CircleNudge nudge{"n1", "a", "b", 1'700'000'000.25};
    // One record for each alternative, in variant order; the checks below pick the nudge and the
    // thread by position.
    const std::vector<RelayRecord> records = {
        {RelayRecord::Member{member}},
        {RelayRecord::Nudge{nudge}},
        {RelayRecord::Thread{threadWire("a", "b", {{"t1", 5}}), nudge}},
        {RelayRecord::Info{"p-1", "Our field", 1'700'000'000.75}},
        {RelayRecord::Left{"p-2"}},
        {RelayRecord::Closed{"p-1"}},
    };
    for (const auto& record : records) {
        const auto bytes = record.encoded();
        ASSERT_TRUE(bytes);
        const auto back = RelayRecord::decode(*bytes);
        ASSERT_TRUE(back) << *bytes;
        EXPECT_EQ(*back, record) << *bytes;
    }
    // A thread is written under the kind "nudge" with the old nudge beside it, so the kind alone
    // does not tell the two apart.
    const json thread = json::parse(*records[2].encoded())["circle"];
    EXPECT_EQ(thread["kind"], "nudge");
    EXPECT_TRUE(thread.contains("thread") && thread.contains("nudge"));
    const json bare = json::parse(*RelayRecord{RelayRecord::Thread{threadWire("a", "b"), {}}}.encoded())["circle"];
    EXPECT_FALSE(bare.contains("nudge"));
    EXPECT_EQ(bare["kind"], "nudge");
    EXPECT_EQ(json::parse(*records[1].encoded())["circle"]["nudge"]["at"], 1'700'000'000.25);
}

TEST(RelayRecordEncode, GivesNothingForWhatHasNoJsonForm) {
    CircleMember member = CircleMember::fromJson(memberJson("p-1")).value();
    // JSON has no form for NaN, and the library would write null, which could not be read back as
    // a time.
    member.updated = std::nan("");
    EXPECT_FALSE(RelayRecord{RelayRecord::Member{member}}.encoded());
    // These two bytes are not valid UTF-8. The JSON library refuses to write such a string, and
    // encoded() must turn that into an empty result.
    EXPECT_FALSE((RelayRecord{RelayRecord::Left{"\xff\xfe"}}.encoded()));
}

} // namespace
} // namespace fernlow::circle
