/*
 * Translates between typed relay records and their JSON text, and derives the slot keys they are
 * kept under. The text is an object whose "circle" body names a kind and carries that kind's
 * fields. encoded returns nothing for numbers that are not finite or text that is not UTF-8;
 * decode checks the type of each known field first and the limits of the named kind afterwards. A
 * thread travels under the kind "nudge", optionally beside a plain nudge, which decode falls back
 * on when the thread breaks a limit.
 */
#include "Circle/Relay/RelayRecord.h"

#include "Records/RecordJson.h"

#include <openssl/evp.h>

#include <cmath>

namespace fernlow::circle {

namespace {

using nlohmann::json;
using ordered = nlohmann::ordered_json;

constexpr const char* hexDigits = "0123456789abcdef";

// A JSON number that is not finite has no JSON text; writers would put null in its place.
template <class Json> bool allFinite(const Json& value) {
    if (value.is_number_float()) return std::isfinite(value.template get<double>());
    if (value.is_structured()) {
        // Iterating an object visits its values, so numbers nested at any depth are reached.
        for (const auto& item : value) {
            if (!allFinite(item)) return false;
        }
    }
    return true;
}

// Keys whose value is null count as absent, as optional fields are read.
const json* field(const json& body, const char* key) {
    const auto found = body.find(key);
    if (found == body.end() || found->is_null()) return nullptr;
    return &*found;
}

bool isInteger(const json& object, const char* key, bool required) {
    const json* value = field(object, key);
    // An absent or null key passes only when it is optional; a key with a value must read as an
    // integer either way.
    if (value == nullptr) return !required;
    return RecordJson::integer(object, key).has_value();
}

bool isText(const json& object, const char* key, bool required) {
    const json* value = field(object, key);
    if (value == nullptr) return !required;
    return value->is_string();
}

// The wire form's JSON shape: what a decoder of the thread's wire type accepts.
bool wireDecodes(const json& wire) {
    // Checks shape only: types and required keys. Limits on ids, version and counts belong to
    // threadReads, because decode treats the two differently: a bad shape rejects the whole
    // record, a broken limit only the thread.
    if (!wire.is_object()) return false;
    if (!isInteger(wire, "v", true) || !isText(wire, "f", true) || !isText(wire, "o", true)) return false;
    const json* touches = field(wire, "t");
    const json* receipts = field(wire, "k");
    if (touches == nullptr || receipts == nullptr || !touches->is_array() || !receipts->is_array()) return false;
    for (const auto& touch : *touches) {
        if (!touch.is_object() || !isText(touch, "i", true) || !isInteger(touch, "a", true) ||
            !isInteger(touch, "l", false) || !isInteger(touch, "n", false) || !isText(touch, "r", false)) {
            return false;
        }
    }
    for (const auto& receipt : *receipts) {
        if (!receipt.is_object() || !isText(receipt, "i", true) || !isInteger(receipt, "s", true) ||
            !isInteger(receipt, "a", true)) {
            return false;
        }
    }
    return true;
}

// An empty result has two meanings, so failed tells them apart: it stays untouched when the nudge
// is absent and becomes true when one is there but cannot be read.
std::optional<CircleNudge> readNudge(const json* value, bool& failed) {
    if (value == nullptr) return std::nullopt;
    auto nudge = CircleNudge::fromJson(*value, DateForm::secondsSince1970);
    if (!nudge) {
        failed = true;
        return std::nullopt;
    }
    return std::move(nudge).value();
}

bool addressed(const CircleNudge& nudge) { return RelayRecord::validID(nudge.from) && RelayRecord::validID(nudge.to); }

} // namespace

// The length counts bytes, not characters: 1 to 64 are accepted.
bool RelayRecord::validID(std::string_view id) { return !id.empty() && id.size() <= 64; }

bool RelayRecord::threadReads(const ThreadWire& wire) {
    // Must come first: the reads below dereference the version and index "f", "o", "t" and "k"
    // without checking that they exist.
    if (!wireDecodes(wire)) return false;
    const auto version = RecordJson::integer(wire, "v");
    const std::string from = wire["f"].get<std::string>();
    const std::string to = wire["o"].get<std::string>();
    return *version >= 1 && validID(from) && validID(to) && from != to && wire["t"].size() <= 32 &&
           wire["k"].size() <= 48;
}

std::string RelayRecord::threadFrom(const ThreadWire& wire) { return RecordJson::text(wire, "f").value_or(""); }
std::string RelayRecord::threadTo(const ThreadWire& wire) { return RecordJson::text(wire, "o").value_or(""); }

std::optional<std::string> RelayRecord::encoded() const {
    ordered body;
    bool finite = true;
    const auto put = [&](const char* key, const json& value) {
        // Finiteness is tested on the original value, because dump writes a number that is not
        // finite as null and the parsed copy would no longer show it. Going through text also
        // turns the value into the ordered JSON type that body uses; dump throws on invalid UTF-8,
        // which the catch below turns into an empty result.
        finite = finite && allFinite(value);
        body[key] = ordered::parse(value.dump());
    };
    try {
        std::visit(
            [&](const auto& record) {
                using T = std::decay_t<decltype(record)>;
                if constexpr (std::is_same_v<T, Member>) {
                    body["kind"] = "member";
                    put("member", record.member.toJson(DateForm::secondsSince1970));
                } else if constexpr (std::is_same_v<T, Nudge>) {
                    body["kind"] = "nudge";
                    put("nudge", record.nudge.toJson(DateForm::secondsSince1970));
                } else if constexpr (std::is_same_v<T, Thread>) {
                    // Shares the kind of a plain nudge, so a reader that looks only at "nudge"
                    // still finds the legacy one. Without a legacy nudge the key is left out
                    // rather than written as null.
                    body["kind"] = "nudge";
                    if (record.legacy) put("nudge", record.legacy->toJson(DateForm::secondsSince1970));
                    put("thread", record.wire);
                } else if constexpr (std::is_same_v<T, Info>) {
                    body["kind"] = "info";
                    body["owner"] = record.owner;
                    body["title"] = record.title;
                    body["created"] = record.created;
                } else if constexpr (std::is_same_v<T, Left>) {
                    body["kind"] = "left";
                    body["by"] = record.by;
                } else {
                    body["kind"] = "closed";
                    body["by"] = record.by;
                }
            },
            this->body);
        const ordered record{{"circle", body}};
        // The second check is for "created", which is set directly and so bypasses put.
        if (!finite || !allFinite(record)) return std::nullopt;
        return record.dump();
    } catch (const json::exception&) {
        // Text that is not UTF-8 cannot be written.
        return std::nullopt;
    }
}

std::optional<RelayRecord> RelayRecord::decode(std::string_view bytes) {
    // With exceptions turned off, malformed text gives a discarded value instead of throwing.
    const json document = json::parse(bytes, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;
    const json* body = field(document, "circle");
    if (body == nullptr || !body->is_object()) return std::nullopt;
    const json* kind = field(*body, "kind");
    if (kind == nullptr || !kind->is_string()) return std::nullopt;

    // Every key that is there must read as its type, whatever the kind, as one decoder of the whole body would.
    bool failed = false;
    std::optional<CircleMember> member;
    if (const json* value = field(*body, "member")) {
        auto read = CircleMember::fromJson(*value, DateForm::secondsSince1970);
        // A field that belongs to another kind can still sink the record: a "left" record with an
        // unreadable "member" is refused here.
        if (!read) return std::nullopt;
        member = std::move(read).value();
    }
    const std::optional<CircleNudge> nudge = readNudge(field(*body, "nudge"), failed);
    const json* thread = field(*body, "thread");
    if (failed || (thread != nullptr && !wireDecodes(*thread))) return std::nullopt;
    if (!isText(*body, "owner", false) || !isText(*body, "title", false) || !isText(*body, "by", false)) {
        return std::nullopt;
    }
    const json* created = field(*body, "created");
    if (created != nullptr && !created->is_number()) return std::nullopt;
    const auto text = [&](const char* key) { return RecordJson::text(*body, key); };

    const std::string word = kind->get<std::string>();
    if (word == "member") {
        if (!member || !validID(member->id)) return std::nullopt;
        return RelayRecord{Member{std::move(*member)}};
    }
    if (word == "nudge") {
        // A thread within its limits wins over the nudge beside it. One with 33 touches has a
        // valid shape but fails threadReads, so the record is read as its plain nudge, if that has
        // valid ids.
        if (thread != nullptr && threadReads(*thread)) {
            std::optional<CircleNudge> legacy;
            // A legacy nudge with a bad id is left out without costing the thread.
            if (nudge && addressed(*nudge)) legacy = nudge;
            return RelayRecord{Thread{*thread, std::move(legacy)}};
        }
        if (!nudge || !addressed(*nudge)) return std::nullopt;
        return RelayRecord{Nudge{*nudge}};
    }
    if (word == "info") {
        const auto owner = text("owner");
        const auto title = text("title");
        // Only the presence of "created" is tested, as its type was checked above. The title has
        // no length limit here.
        if (!owner || !validID(*owner) || !title || created == nullptr) return std::nullopt;
        return RelayRecord{Info{*owner, *title, created->get<double>()}};
    }
    if (word == "left" || word == "closed") {
        const auto by = text("by");
        if (!by || !validID(*by)) return std::nullopt;
        if (word == "left") return RelayRecord{Left{*by}};
        return RelayRecord{Closed{*by}};
    }
    // A kind not listed above yields nothing, and heard then ignores the record.
    return std::nullopt;
}

std::string RelayRecord::slot(std::string_view prefix, std::string_view path) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(path.data(), path.size(), digest, &length, EVP_sha256(), nullptr);
    std::string result(prefix);
    // Keeps the first 12 of the 32 SHA-256 bytes as 24 lower-case digits, high half first, so byte
    // 0xA7 becomes "a7". With a one-letter prefix the key has 25 characters.
    for (int i = 0; i < 12; ++i) {
        result.push_back(hexDigits[digest[i] >> 4]);
        result.push_back(hexDigits[digest[i] & 0x0F]);
    }
    return result;
}

// The same room and id always give the same key, which lets each new member record replace the
// last and lets leave find the record it has to drop.
std::string RelayRecord::memberSlot(std::string_view room, std::string_view id) {
    return slot("m", std::string(room) + "/m/" + std::string(id));
}

// Direction matters: swapping from and to gives another slot, so two members nudging each other do
// not overwrite one another. Nudges and threads in one direction share a slot, and the later
// replaces the earlier.
std::string RelayRecord::nudgeSlot(std::string_view room, std::string_view from, std::string_view to) {
    return slot("n", std::string(room) + "/n/" + std::string(from) + "/" + std::string(to));
}

} // namespace fernlow::circle
