// Writes the seed corpora of the fuzz targets: the well-formed cases of the unit tests, made by the program's own
// writers so that they follow the formats as they are. Run it again when a format changes:
//   build-fuzz/fuzz/fuzz_make_seeds fuzz/corpus
#include "Records/CircleMember.h"
#include "Records/CircleNudge.h"
#include "Records/FlockRoom.h"
#include "Records/FlockState.h"
#include "Records/FlowerBook.h"
#include "Records/GlassDrawing.h"
#include "Records/Touch.h"
#include "Circle/Relay/Pairing.h"
#include "Circle/Relay/RelayKeep.h"
#include "Circle/Relay/RelayRecord.h"
#include "Circle/Touch/TouchThread.h"
#include "Wire/LinkFeatures.h"
#include "Wire/PlayEventWire.h"
#include "Wire/PlayWire.h"
#include "Platform/DefaultsFileFormat.h"
#include "Platform/UrlHandoff.h"
#include "Render/Bake/PlateCodec.h"
#include "SceneBase/SheepLook.h"
#include "Scene/Settings/CompanionDays.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace fernlow;
using namespace fernlow::circle;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Set once by main before a seed is written, since the paths in seed() are built from it.
std::filesystem::path root;
// How many seeds each target has been given so far in this run. It numbers the files and gives the
// totals that main prints at the end.
std::map<std::string, int> counts;

// The number goes up from 1 in call order, so a second run writes the same names and replaces the
// earlier contents. A seed put in before others moves the later ones of that target up by one
// name.
void seed(const std::string& target, std::string_view bytes) {
    const auto folder = root / target;
    std::filesystem::create_directories(folder);
    const int n = ++counts[target];
    // Binary mode and an explicit length keep zero bytes and line ends as they are; many seeds are
    // not text.
    std::ofstream(folder / ("seed-" + std::to_string(n)), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}
void seedBytes(const std::string& target, const Bytes& bytes) {
    seed(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
// The dumped string is a temporary that lives until seed() returns, which is long enough because
// seed() writes the bytes at once and keeps no view of them.
void seedJson(const std::string& target, const nlohmann::json& json) { seed(target, std::string_view(json.dump())); }
// A seed whose first byte picks the reader.
void seedPicked(const std::string& target, std::uint8_t pick, const std::string& body) {
    // The string is built from a count and a character, so that a pick of 0 still gives one byte.
    // The targets take that byte off again: pick 2 for account_replies reaches the login reader
    // through data[0] % 4.
    seed(target, std::string_view(std::string(1, char(pick)) + body));
}

// One fixed value serves the events, the capability block, the pulse and the pairing, which keeps
// those seeds the same from run to run. The text must parse, as the result is dereferenced
// unchecked.
const Uuid token = *Uuid::parse("5B1E2C3D-4E5F-4061-8273-94A5B6C7D8E9");

// For a broadcast kind the given receiver is dropped and the sender stands in both places, so
// callers may pass an empty one there.
PlayEvent event(PlayEvent::Kind kind, std::string from, std::string to) {
    PlayEvent e;
    e.kind = kind;
    e.from = std::move(from);
    e.to = PlayEvent::isBroadcast(kind) ? e.from : std::move(to);
    e.token = token;
    return e;
}

// One event of each kind listed here, with the optional fields filled in where the kind is given
// some. The order matters to wire(), which numbers the envelopes by it: hello gets 1 and bye gets
// 6.
std::vector<PlayEvent> events() {
    std::vector<PlayEvent> all;
    all.push_back(event(PlayEvent::Kind::hello, "iris", ""));
    auto mood = event(PlayEvent::Kind::mood, "iris", "");
    mood.mood = CircleMember::Mood::happy;
    all.push_back(mood);
    auto tap = event(PlayEvent::Kind::tap, "iris", "daisy");
    tap.x = 0.25f;
    tap.y = 0.5f;
    tap.touch = "a1b2c3d4e5f6";
    tap.touchN = 3;
    tap.reply = "0f0e0d0c0b0a";
    all.push_back(tap);
    auto rub = event(PlayEvent::Kind::rub, "iris", "daisy");
    rub.force = 0.7f;
    rub.stroking = true;
    rub.interval = 0.5;
    all.push_back(rub);
    auto lick = event(PlayEvent::Kind::lick, "iris", "daisy");
    lick.visitReason = VisitReason(1);
    lick.handwriting = Bytes{1, 2, 10, 20, 200, 100};
    all.push_back(lick);
    all.push_back(event(PlayEvent::Kind::bye, "iris", ""));
    return all;
}

void wire() {
    LinkFeatures features = LinkFeatures::ours(token, true);
    std::uint64_t seq = 0;
    for (const auto& e : events()) {
        // Only the hello carries the capability block; the other envelopes go without one.
        const PlayWire::Envelope envelope{e, *Uuid::parse("00112233-4455-6677-8899-AABBCCDDEEFF"), ++seq, 1.7e9 + 1,
                                          e.kind == PlayEvent::Kind::hello ? std::optional(features) : std::nullopt};
        const auto text = PlayWire::envelopeText(envelope).value();
        seed("play_envelope", std::string_view(text));
        // The bare event goes to the same target as its envelope, so play_envelope gets two seeds
        // per event: seed-1 is the hello's envelope and seed-2 the hello alone.
        seedJson("play_envelope", PlayEventWire::toJson(e));
        // The relay's stamped frames: this program's sealing of the same envelope, and the relay's words.
        seed("relay_frames", std::string_view("ready\n\x01" + text));
    }
    seed("relay_frames", std::string_view(std::string("ready\npong\naccess\n1700000000000:AAAA")));
    seedJson("capability_block", features.toJson());
    seedJson("capability_block", LinkFeatures{"2.1.0", 1, 3, std::vector<std::string>{"ack", "flock"}, std::nullopt, false}.toJson());
    // Written as plain JSON because the case is an odd one: low is above high, and the feature
    // list is left out.
    seedJson("capability_block", nlohmann::json{{"app", "1.2"}, {"low", 3}, {"high", 1}});
}

// A member with its optional parts filled in. The time ends in a half second, which a double holds
// exactly, so a reader that drops fractions gives a different value.
CircleMember member(std::string id) {
    CircleMember m;
    m.id = std::move(id);
    m.name = "Wren";
    m.mood = CircleMember::Mood::tired;
    m.presence = CircleMember::Presence::away;
    m.timeZone = "Europe/Oslo";
    m.updated = 1'700'000'000.5;
    m.flower = 3;
    scene::SheepLook look;
    look.dyeScarf(0x3366CC);
    m.outfit = look;
    return m;
}

nlohmann::json threadWire(const std::string& from, const std::string& to) {
    // The doubled braces matter: a list of key and value pairs becomes a JSON object, and one more
    // pair of braces round it makes an array of one object, as for "k". In "t" the first entry has
    // the fewest fields, and the second one's "r" repeats the id in "k".
    return {{"v", 1},
            {"f", from},
            {"o", to},
            {"t", {{{"i", "t1"}, {"a", 1700000000}}, {{"i", "t2"}, {"a", 1700000100}, {"l", 1700000130}, {"n", 4}, {"r", "x9"}}}},
            {"k", {{{"i", "x9"}, {"s", 2}, {"a", 1700000050}}}}};
}

void records() {
    const CircleNudge nudge{"n1", "p-a", "p-b", 1'700'000'000};
    const Touch touch{"a1b2c3d4e5f6", "p-a", "p-b", 1'700'000'000, 1'700'000'030, 2, "0f0e0d0c0b0a"};
    FlowerBook book;
    book.kinds = {{"p-a", 3}, {"p-b", 99}};
    // The lowest bit of the pick is the date form and the bits above it the kind of record: 0 and
    // 1 are the member, 2 and 3 the nudge. With form 1 the nudge gets 2 | 1 = 3.
    for (const std::uint8_t form : {0, 1}) {
        const auto dates = form ? DateForm::secondsSinceReferenceDate : DateForm::secondsSince1970;
        seedPicked("pasture_records", std::uint8_t(0 | form), member("p-a").toJson(dates).dump());
        seedPicked("pasture_records", std::uint8_t(2 | form), nudge.toJson(dates).dump());
    }
    // The book and the touch are written without a date form, so each has just the even pick.
    seedPicked("pasture_records", 4, book.toJson().dump());
    seedPicked("pasture_records", 6, touch.toJson().dump());

    // The keys differ on purpose of coverage: the first look has neither variants nor colours, the
    // second has variants, and the third has colours but no flower.
    for (const auto& look : {R"({"wool":0,"flower":3,"scarf":true})",
                             R"({"wool":0,"flower":4,"scarf":false,"woolVariant":7,"flowerVariant":7})",
                             R"({"wool":4,"scarf":true,"woolRGB":16777215,"scarfRGB":255})"}) {
        seed("sheep_look", std::string_view(std::string(look)));
    }

    const std::vector<RelayRecord> relay = {
        {RelayRecord::Member{member("p-a")}},
        {RelayRecord::Nudge{nudge}},
        {RelayRecord::Thread{threadWire("p-a", "p-b"), nudge}},
        {RelayRecord::Info{"p-a", "Our meadow", 1'700'000'000}},
        {RelayRecord::Left{"p-b"}},
        {RelayRecord::Closed{"p-a"}},
    };
    for (const auto& record : relay) {
        // A record that cannot be encoded is passed over, and the printed total is then one lower.
        if (const auto bytes = record.encoded()) seed("relay_record", *bytes);
    }
    seedJson("touch_thread", threadWire("p-a", "p-b"));
    // A thread with nothing in it. The arrays are spelled out because empty braces would not make
    // a JSON array.
    seedJson("touch_thread", nlohmann::json{{"v", 1}, {"f", "p-a"}, {"o", "p-b"}, {"t", nlohmann::json::array()}, {"k", nlohmann::json::array()}});

    // One entry each way. The received touch b2 names a1, the id of the sent one, so the two
    // entries are tied together. Its times run in order: made at 100 seconds before 1.7e9, heard
    // at 90 and opened at 80.
    const nlohmann::json ledger = {
        {"out", {{{"touch", Touch{"a1", "daisy", "iris", 1.7e9 - 60, 1.7e9 - 30, 2, std::nullopt}.toJson()},
                  {"state", 1}, {"stateAt", 1.7e9 - 20}, {"live", true}}}},
        {"inbox", {{{"touch", Touch{"b2", "iris", "daisy", 1.7e9 - 100, 1.7e9 - 100, 1, "a1"}.toJson()},
                    {"heardAt", 1.7e9 - 90}, {"opened", true}, {"openedAt", 1.7e9 - 80}, {"replied", false},
                    {"legacy", false}, {"played", true}}}}};
    seedJson("touch_ledger", ledger);
}

void flock() {
    FlockState state;
    state.generation = 3;
    state.landscape = 7;
    state.theme = 2;
    // The three changes fill different parts of an entry: a mood, the flag, and a position.
    state.changes[4] = {10, CircleMember::Mood::happy, false, std::nullopt};
    state.changes[9] = {11, std::nullopt, true, std::nullopt};
    // The key uses both halves of its 64 bits, 5 above and 1 below, which makes 21474836481. The
    // ull suffix is needed, since shifting a 32-bit int by 32 is undefined.
    state.changes[(5ull << 32) | 1] = {(5ull << 32) | 1, std::nullopt, false, scene::float2{1.25f, -3.5f}};
    const auto bytes = state.bytes();
    seedBytes("flock_state", bytes);
    FlockState other = state;
    // The copy differs from the first state in this one key, with 12 against 10 and another mood,
    // so that merging the two meets a conflict.
    other.changes[4] = {12, CircleMember::Mood::busy, false, std::nullopt};
    const auto more = other.bytes();
    // The first state's length in two bytes, high byte first, as the target reads it back: 300
    // would be 1 and 44. The casts keep 16 bits, so the state must be shorter than 65536 bytes.
    // The second state needs no length, as it runs to the end.
    Bytes both{std::uint8_t(bytes.size() >> 8), std::uint8_t(bytes.size())};
    both.insert(both.end(), bytes.begin(), bytes.end());
    both.insert(both.end(), more.begin(), more.end());
    seedBytes("flock_state", both);
    FlockRoom::Pulse pulse;
    pulse.kind = FlockRoom::Pulse::Kind::pet;
    pulse.generation = 3;
    pulse.key = 4;
    pulse.detail = 2;
    pulse.nonce = token;
    // Plain JSON without the record's magic. The target reads it as JSON directly, and also puts
    // the magic in front itself to offer it to a room.
    seedJson("flock_state", pulse.toJson());
}

void notes() {
    // A stroke of three points and one of a single point, all within 0 to 1. The result can be
    // empty, hence the check before it is written.
    const auto drawing = GlassDrawing::capturing({{{0.1f, 0.2f}, {0.5f, 0.5f}, {0.9f, 0.3f}}, {{0.4f, 0.8f}}});
    if (drawing) seedBytes("glass_drawing", drawing->bytes());
    seedBytes("glass_drawing", Bytes{1, 2, 0, 0, 255, 255});
}

void files() {
    using platform::DefaultsValue;
    DefaultsValue::Dictionary values;
    values.emplace("flag", DefaultsValue(true));
    // The largest 64-bit integer. A double cannot hold it exactly, so a reader that goes through
    // one would change it.
    values.emplace("usage.clicks", DefaultsValue(std::int64_t(9223372036854775807)));
    // A whole number stored as a double, which must come back as a double and not as the integer
    // 2.
    values.emplace("scale", DefaultsValue(2.0));
    values.emplace("name", DefaultsValue(std::string("Wren")));
    values.emplace("blob", DefaultsValue(platform::Data{0, 255, 7}));
    values.emplace("list", DefaultsValue(DefaultsValue::Array{DefaultsValue(std::int64_t(1)), DefaultsValue(std::string("two"))}));
    values.emplace("nested", DefaultsValue(DefaultsValue::Dictionary{{"k", DefaultsValue(false)}}));
    seed("defaults_file", std::string_view(platform::DefaultsFileFormat::encode(values)));
    // JSON has no number for NaN, so it stands as text here. NaN is unequal to itself, which is
    // why the target compares the written forms and not the values.
    seed("defaults_file", std::string_view(std::string(R"({"format": "app.wendle.wallpaper.defaults", "version": 1, "values": {"d": {"double": "nan"}, "i": {"int": 12}}})")));

    const std::vector<scene::CompanionDays::Day> days = {
        {1'700'000'000 - 86400, 120.5, 3, 1, {{"p-a", 60}}, {{"p-a", 1'699'990'000}}},
        {1'700'000'000, 30, 0, 2, {}, {}},
    };
    if (const auto text = scene::CompanionDays::encode(days)) seed("companion_days", std::string_view(*text));

    for (const std::size_t length : {std::size_t(16), std::size_t(4096)}) {
        Bytes raw(length);
        // Gives 0, 2, 4, 7, 9 and so on, wrapping to 0 at i = 110, where 770 / 3 is 256. The
        // pattern repeats every 768 bytes, so the long input holds repeats while the 16 bytes are
        // all different.
        for (std::size_t i = 0; i < length; ++i) raw[i] = std::uint8_t(i * 7 / 3);
        const auto packed = render::PlateCodec::compress(raw);
        if (!packed) continue;
        // The unpacked length comes first, in four bytes with the highest first: 4096 is 0, 0, 16,
        // 0.
        Bytes file{std::uint8_t(length >> 24), std::uint8_t(length >> 16), std::uint8_t(length >> 8), std::uint8_t(length)};
        file.insert(file.end(), packed->begin(), packed->end());
        seedBytes("plate_cache", file);
    }

    for (const char* name : {"UTC", "Europe/Oslo", "America/St_Johns"}) {
        std::ifstream in(std::filesystem::path("/usr/share/zoneinfo") / name, std::ios::binary);
        // The extra parentheses round the first iterator keep this from being read as a function
        // declaration. A zone file that is not on this machine reads as empty and is passed over,
        // so the number of zone seeds can differ between machines.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!bytes.empty()) seed("zone_file", bytes);
    }
    // A zone file's footer rule on its own.
    seed("zone_file", std::string_view("CET-1CEST,M3.5.0,M10.5.0/3"));

    seed("url_handoff", std::string_view(platform::UrlHandoff::encode({"wendle://signin?token=abc", "--open-window"})));
    // A handoff with no arguments at all.
    seed("url_handoff", std::string_view(platform::UrlHandoff::encode({})));
}

void services() {
    // Times in this reply are in milliseconds; expires is 300 seconds after now. The picks below
    // follow the target's switch: 0 access, 1 challenge, 2 login, 3 invitation.
    seedPicked("account_replies", 0, R"({"now": 1700000000000, "pair": {"secret": "5B1E2C3D-4E5F-4061-8273-94A5B6C7D8E9", "access": "ticket", "host": true, "joined": false, "invite": "123456", "expires": 1700000300000}})");
    seedPicked("account_replies", 0, R"({"now": 1700000000000})");
    seedPicked("account_replies", 1, R"({"localCode": "123456"})");
    seedPicked("account_replies", 1, R"({})");
    seedPicked("account_replies", 2, R"({"email": "wren@example.org", "id": "acct-1", "token": ")" + std::string(64, 'a') + R"("})");
    seedPicked("account_replies", 3, R"({"joined": true})");
    seedPicked("account_replies", 3, R"({"invitation": {"token": "0123456789abcdef0123456789abcdef01234567", "email": true, "sending": false}})");

    seedPicked("pairing_replies", 0, R"({"secret": "5B1E2C3D-4E5F-4061-8273-94A5B6C7D8E9", "access": "ticket-1"})");
    Pairing pairing;
    pairing.secret = token;
    pairing.access = "ticket-1";
    pairing.host = true;
    pairing.invite = "123456";
    // In seconds, unlike the service's reply above; it is the same moment as that reply's expires.
    pairing.expires = 1.7e9 + 300;
    pairing.managed = false;
    seedPicked("pairing_replies", 1, pairing.toJson().dump());
    const RelayKeep keep{*Uuid::parse("7A1B6C9D-22E4-C1F0-8B3A-5D6E7F809112"), "ticket", true, "p-0123456789ab"};
    seedPicked("pairing_replies", 2, keep.toJson().dump());

    // What a user might type or paste: spaces, dashes, a whole link with blanks round it, and
    // full-width digits, which take three bytes each in UTF-8.
    for (const char* text : {"123456", " 123 456 ", "12-34-56", "https://fernlow.app/account/#invite=0123456789abcdef0123456789abcdef01234567",
                             "  https://fernlow.app/zh-hans/account/#invite=0123456789abcdef0123456789abcdef01234567\n", "１２３４５６"}) {
        seed("pairing_input", std::string_view(std::string(text)));
    }
}

// The relay server's readers: what members write, upgrades, pairing bodies and the configuration file.
void relayServer() {
    // One word to a line. The third has a colon inside its last part, so splitting at every colon
    // would cut that part in two.
    seed("relay_room_words", std::string_view("c2VhbGVk\nkeep:m0123:2592000:c2VhbGVk\nkeep:flock1:60:a:b\ndrop:m0123\nc2VhbGVk"));
    seed("relay_room_words", std::string_view("keep:info:60:aW5mbw\nkeep:info:1:bmV3\ndrop:info\ndrop:a b"));
    const std::string room(64, 'a');
    seed("relay_upgrade", std::string_view(std::string(1, '\x02') + "\n" + room + "\n192.0.2.1"));
    seed("relay_upgrade", std::string_view(std::string(1, '\x03') + "\n" + room + "\n::ffff:192.0.2.7"));
    // The zero byte is made on its own: inside one literal, the hex escape would also swallow the
    // B, e and a that follow it.
    seed("relay_upgrade", std::string_view(std::string(1, '\x00') + "Bearer r1.00\n" + room + "\n2001:db8::1"));
    const std::string secret = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";
    const nlohmann::json create = {{"action", "create"}, {"code", "481516"}, {"secret", secret},
                                   {"room", PlayWire("duo/" + secret).room()}};
    const nlohmann::json claim = {{"action", "claim"}, {"code", "481516"}};
    // Each request is sent twice, so that the second one meets whatever the first left behind.
    // Compact JSON has no raw line breaks, which leaves the newline free to part the bodies.
    seed("relay_pair_bodies", std::string_view(create.dump() + "\n" + create.dump() + "\n" + claim.dump() + "\n" + claim.dump()));
    // A code given as a number instead of a string, then a line that is not JSON.
    seed("relay_pair_bodies", std::string_view(std::string(R"({"action":"claim","code":123456})") + "\n{not json"));
    seed("relay_config", std::string_view(std::string(R"({"listen": "127.0.0.1", "port": 0, "serverKey": ")") + std::string(64, 'a') +
                                          R"(", "store": "memory", "limits": {"socketsPerRoom": 24, "messageBytes": 2048, "longestKeep": 86400}})"));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    root = argv[1];
    wire();
    records();
    flock();
    notes();
    files();
    services();
    relayServer();
    // The map is sorted, so the targets are listed by name and not in the order they were written.
    for (const auto& [target, n] : counts) std::printf("%s: %d seeds\n", target.c_str(), n);
    return 0;
}
