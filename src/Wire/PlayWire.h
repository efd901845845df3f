#pragma once

#include "Records/PlayEvent.h"
#include "Records/Uuid.h"
#include "Wire/LinkFeatures.h"
#include "Platform/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::circle {

// The keys of one pasture's live room, derived from the pasture's secret: the room id the relay sees, and the
// key that seals every frame. The relay never sees the key or anything sealed with it.
//
// A sealed frame is the base64 text of a random 12-byte nonce, the ChaCha20-Poly1305 ciphertext and its 16-byte
// tag, with no associated data.
class PlayWire {
public:
    // One play event with its sender's session, sequence number, clock and (on greetings and tests) capabilities.
    struct Envelope {
        PlayEvent event;
        Uuid session;
        std::uint64_t seq = 0;
        double created = 0; // seconds since 1970 on the sender's clock
        std::optional<LinkFeatures> features;

        nlohmann::json toJson() const;
        static platform::Result<Envelope> fromJson(const nlohmann::json& json);

        friend bool operator==(const Envelope&, const Envelope&) = default;
    };

    // Frames longer than this (base64 text) are neither sent nor read.
    static constexpr std::size_t maxFrame = 1536;
    static constexpr std::size_t nonceSize = 12;
    static constexpr std::size_t tagSize = 16;

    explicit PlayWire(std::string_view secret);

    // 64 lowercase hexadecimal characters.
    const std::string& room() const { return room_; }
    const std::array<std::uint8_t, 32>& key() const { return key_; }

    // The envelope as compact JSON, sealed. Fails when a number in it is not finite.
    platform::Result<std::string> seal(const Envelope& envelope) const;
    // Any bytes (a record posted through the link), sealed.
    platform::Result<std::string> sealBytes(std::span<const std::uint8_t> bytes) const;
    // The plaintext of a frame; none when it is too long, not base64, too short or does not verify.
    std::optional<std::vector<std::uint8_t>> open(std::string_view frame) const;

    // The envelope's JSON text as it is sealed: slashes escaped unless the event carries handwriting, whose base64
    // text then keeps its length.
    static platform::Result<std::string> envelopeText(const Envelope& envelope);

private:
    std::string room_;
    std::array<std::uint8_t, 32> key_{};
};

} // namespace fernlow::circle
