#pragma once

#include "Platform/Result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace fernlow::platform {

// The cryptography the pasture needs, on the system's libcrypto. Keys and plaintexts never reach the log.
struct Crypto {
    Crypto() = delete;

    static constexpr std::size_t chachaKeySize = 32;
    static constexpr std::size_t chachaNonceSize = 12;
    static constexpr std::size_t chachaTagSize = 16;

    using Digest = std::array<std::uint8_t, 32>;

    static Digest sha256(std::span<const std::uint8_t> bytes);
    // HKDF with SHA-256 (RFC 5869), extract and expand. length is at most 255 * 32 bytes.
    static std::vector<std::uint8_t> hkdfSha256(std::span<const std::uint8_t> inputKey,
                                                std::span<const std::uint8_t> salt,
                                                std::span<const std::uint8_t> info, std::size_t length);

    // ChaCha20-Poly1305 (RFC 8439): the ciphertext (as long as the plaintext) followed by the 16-byte tag.
    static Result<std::vector<std::uint8_t>> seal(std::span<const std::uint8_t> key,
                                                  std::span<const std::uint8_t> nonce,
                                                  std::span<const std::uint8_t> plaintext,
                                                  std::span<const std::uint8_t> associated = {});
    // The reverse of seal; fails when the tag does not verify.
    static Result<std::vector<std::uint8_t>> open(std::span<const std::uint8_t> key,
                                                  std::span<const std::uint8_t> nonce,
                                                  std::span<const std::uint8_t> sealed,
                                                  std::span<const std::uint8_t> associated = {});

    // Bytes from the system's cryptographically secure generator; stops the program when it has none.
    static void randomBytes(std::span<std::uint8_t> out);
    static std::vector<std::uint8_t> randomBytes(std::size_t count);
};

} // namespace fernlow::platform
