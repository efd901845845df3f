/*
 * Derives a room id and a sealing key from one secret, then turns envelopes into sealed base64
 * frames and frames back into bytes. On the way out an envelope becomes JSON text, is sealed under
 * a new nonce and is encoded with that nonce in front. On the way in, open() undoes only the
 * sealing; parsing the bytes and calling Envelope::fromJson is left to the caller. Both ends must
 * hold the same secret to read each other's frames.
 */
#include "Wire/PlayWire.h"

#include "Wire/PlayEventWire.h"
#include "Platform/Base64.h"
#include "Platform/Crypto.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace fernlow::circle {

namespace {

using platform::Error;

// The same on every peer and in every pasture; changing it splits the program from every older build.
constexpr std::string_view salt = "fernlow-wire-v01";
static_assert(salt.size() == 16);

// The span only borrows the text, so the text must outlive it.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Walks arrays and objects recursively. The library would write NaN or infinity as null, and a
// null creation time, for example, is refused by Envelope::fromJson.
bool finite(const nlohmann::json& json) {
    if (json.is_number_float()) return std::isfinite(json.get<double>());
    if (json.is_structured()) {
        for (const auto& item : json) {
            if (!finite(item)) return false;
        }
    }
    return true;
}

} // namespace

nlohmann::json PlayWire::Envelope::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    json["event"] = PlayEventWire::toJson(event);
    json["session"] = session.text();
    json["seq"] = seq;
    json["created"] = created;
    if (features) json["features"] = features->toJson();
    return json;
}

platform::Result<PlayWire::Envelope> PlayWire::Envelope::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) return Error("An envelope is not an object");
    const auto event = json.find("event");
    const auto session = json.find("session");
    const auto seq = json.find("seq");
    const auto created = json.find("created");
    if (event == json.end() || session == json.end() || seq == json.end() || created == json.end()) {
        return Error("An envelope lacks a field");
    }
    auto parsedEvent = PlayEventWire::fromJson(*event);
    if (!parsedEvent) return parsedEvent.error();
    const auto parsedSession = session->is_string() ? Uuid::parse(session->get<std::string>()) : std::nullopt;
    if (!parsedSession) return Error("An envelope's session is not a UUID");
    // A parsed non-negative integer counts as unsigned, so 3 passes, while -1 and 3.0 are refused.
    if (!seq->is_number_unsigned()) return Error("An envelope's sequence number is not an unsigned integer");
    if (!created->is_number()) return Error("An envelope's creation time is not a number");

    Envelope envelope;
    envelope.event = std::move(parsedEvent).value();
    envelope.session = *parsedSession;
    envelope.seq = seq->get<std::uint64_t>();
    envelope.created = created->get<double>();
    // Here null means the same as a missing key, unlike in the required fields above.
    if (auto features = json.find("features"); features != json.end() && !features->is_null()) {
        auto parsed = LinkFeatures::fromJson(*features);
        if (!parsed) return parsed.error();
        envelope.features = std::move(parsed).value();
    }
    return envelope;
}

PlayWire::PlayWire(std::string_view secret) {
    const auto input = bytesOf(secret);
    const auto body = platform::Crypto::hkdfSha256(input, bytesOf(salt), bytesOf("body"), key_.size());
    std::copy(body.begin(), body.end(), key_.begin());
    // The label is all that differs from the derivation above. HKDF makes the two outputs
    // independent, so showing the room id does not reveal the key. Changing either label would
    // separate peers that share a secret.
    const auto room = platform::Crypto::hkdfSha256(input, bytesOf(salt), bytesOf("room"), 32);
    static constexpr char hex[] = "0123456789abcdef";
    room_.reserve(64);
    for (auto byte : room) {
        // High half first: byte 0xA7 becomes "a7", so 32 bytes give 64 characters.
        room_ += hex[byte >> 4];
        room_ += hex[byte & 15];
    }
}

platform::Result<std::string> PlayWire::envelopeText(const Envelope& envelope) {
    const auto json = envelope.toJson();
    if (!finite(json)) return Error("An envelope holds a number that is not finite");
    std::string text = json.dump();
    if (envelope.event.handwriting) return text;
    // Outside strings compact JSON has no slash, so every slash here is inside a string.
    std::string escaped;
    escaped.reserve(text.size() + 8);
    for (char c : text) {
        // JSON reads "\/" as "/", so the receiver gets the same value; the cost is one byte per
        // slash, as "a/b" grows from three characters to four.
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

platform::Result<std::string> PlayWire::seal(const Envelope& envelope) const {
    auto text = envelopeText(envelope);
    if (!text) return text.error();
    return sealBytes(bytesOf(text.value()));
}

platform::Result<std::string> PlayWire::sealBytes(std::span<const std::uint8_t> bytes) const {
    std::array<std::uint8_t, nonceSize> nonce{};
    // Each frame needs a fresh nonce, because reusing one under the same key breaks the cipher's
    // secrecy and its tag. Sealing the same envelope twice therefore gives different frames.
    platform::Crypto::randomBytes(nonce);
    auto sealed = platform::Crypto::seal(key_, nonce, bytes);
    if (!sealed) return sealed.error();
    // The nonce is not secret and goes first, where open() expects it.
    std::vector<std::uint8_t> frame(nonce.begin(), nonce.end());
    frame.insert(frame.end(), sealed.value().begin(), sealed.value().end());
    return platform::Base64::encode(frame);
}

std::optional<std::vector<std::uint8_t>> PlayWire::open(std::string_view frame) const {
    // Checked before decoding, so an overlong frame costs no work. 1536 characters decode to at
    // most 1152 bytes, which leaves 1124 for the plaintext after the nonce and tag.
    if (frame.size() > maxFrame) return std::nullopt;
    const auto bytes = platform::Base64::decode(frame);
    // The split below needs at least 28 bytes; exactly 28 is a frame with an empty plaintext.
    if (!bytes || bytes->size() < nonceSize + tagSize) return std::nullopt;
    const std::span<const std::uint8_t> all(*bytes);
    auto opened = platform::Crypto::open(key_, all.first(nonceSize), all.subspan(nonceSize));
    if (!opened) return std::nullopt;
    return std::move(opened).value();
}

} // namespace fernlow::circle
