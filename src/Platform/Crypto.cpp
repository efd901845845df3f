/*
 * Wraps OpenSSL for ChaCha20-Poly1305, SHA-256, HKDF and random bytes. Sealing and opening share
 * one routine whose flag picks the direction; there, wrong sizes and failed cipher calls come back
 * as an Error the caller can handle. Hashing, key derivation and random generation have no error
 * result, so their failures go to fatal. Nothing is kept between calls, and each cipher or
 * derivation context lives for one call only.
 */
#include "Platform/Crypto.h"

#include "Platform/Fatal.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <memory>

namespace fernlow::platform {

namespace {

// Lets unique_ptr free the context on every way out of chacha, the early error returns included.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// EVP_CipherUpdate and RAND_bytes take lengths as int, so larger sizes must be turned away before
// the casts.
bool fitsInt(std::size_t size) { return size <= static_cast<std::size_t>(INT32_MAX); }

// Follows the order EVP demands: key and nonce, associated data, body, final step. The tag is set
// before the final step when opening and fetched after it when sealing. Sealing 100 bytes gives
// 116; opening those 116 processes a body of 100 and returns 100 bytes.
Result<std::vector<std::uint8_t>> chacha(bool encrypt, std::span<const std::uint8_t> key,
                                         std::span<const std::uint8_t> nonce, std::span<const std::uint8_t> input,
                                         std::span<const std::uint8_t> associated) {
    if (key.size() != Crypto::chachaKeySize) return Error("The ChaCha20-Poly1305 key is not 32 bytes long");
    if (nonce.size() != Crypto::chachaNonceSize) return Error("The ChaCha20-Poly1305 nonce is not 12 bytes long");
    if (!fitsInt(input.size()) || !fitsInt(associated.size())) return Error("The message is too long to seal");
    // Keeps the subtraction for bodySize from wrapping below zero. Exactly 16 bytes is allowed:
    // that is a sealed empty message.
    if (!encrypt && input.size() < Crypto::chachaTagSize) return Error("The sealed message is shorter than its tag");

    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) return Error("No cipher context could be made");
    const std::size_t bodySize = encrypt ? input.size() : input.size() - Crypto::chachaTagSize;
    if (EVP_CipherInit_ex(context.get(), EVP_chacha20_poly1305(), nullptr, key.data(), nonce.data(),
                          encrypt ? 1 : 0) != 1) {
        return Error("The cipher could not be set up");
    }
    int written = 0;
    // The null output pointer marks these bytes as authenticated but not encrypted. They are not
    // part of the result, so open must be given the same ones again.
    if (!associated.empty() &&
        EVP_CipherUpdate(context.get(), nullptr, &written, associated.data(), static_cast<int>(associated.size())) !=
            1) {
        return Error("The associated data could not be authenticated");
    }
    std::vector<std::uint8_t> output(bodySize + (encrypt ? Crypto::chachaTagSize : 0));
    // An empty body skips this call; the final step still makes or checks a tag.
    if (bodySize > 0 &&
        EVP_CipherUpdate(context.get(), output.data(), &written, input.data(), static_cast<int>(bodySize)) != 1) {
        return Error("The message could not be processed");
    }
    if (!encrypt) {
        // The tag is read before the final step, which verifies it.
        std::array<std::uint8_t, Crypto::chachaTagSize> tag{};
        std::copy(input.end() - Crypto::chachaTagSize, input.end(), tag.begin());
        if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, static_cast<int>(tag.size()), tag.data()) !=
            1) {
            return Error("The tag could not be set");
        }
    }
    int finalWritten = 0;
    // When opening, output already holds decrypted bytes here, but they count for nothing until
    // this step has checked the tag. On a mismatch they are dropped with the vector and only the
    // Error leaves.
    if (EVP_CipherFinal_ex(context.get(), output.data() + bodySize, &finalWritten) != 1) {
        return Error(encrypt ? "The message could not be sealed" : "The sealed message does not verify");
    }
    if (encrypt &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, static_cast<int>(Crypto::chachaTagSize),
                            output.data() + bodySize) != 1) {
        return Error("The tag could not be read");
    }
    return output;
}

} // namespace

Crypto::Digest Crypto::sha256(std::span<const std::uint8_t> bytes) {
    Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size()) {
        fatal("SHA-256 is not available");
    }
    return digest;
}

std::vector<std::uint8_t> Crypto::hkdfSha256(std::span<const std::uint8_t> inputKey,
                                             std::span<const std::uint8_t> salt,
                                             std::span<const std::uint8_t> info, std::size_t length) {
    // Expansion yields at most 255 blocks of 32 bytes, so 8160 is accepted while 0 and 8161 are
    // fatal.
    if (length == 0 || length > 255 * 32) fatal("HKDF-SHA256 was asked for an impossible length");
    std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), EVP_KDF_free);
    if (!kdf) fatal("HKDF is not available");
    std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> context(EVP_KDF_CTX_new(kdf.get()), EVP_KDF_CTX_free);
    if (!context) fatal("No HKDF context could be made");

    // OpenSSL's parameters take non-const pointers but only read them.
    char digestName[] = "SHA256";
    // Gives empty spans, whose data pointer may be null, a valid address; the length passed beside
    // it stays 0. Like digestName, it must live until EVP_KDF_derive returns, because the
    // parameters hold pointers and not copies.
    std::uint8_t none = 0;
    auto bytes = [&](std::span<const std::uint8_t> span) {
        return span.empty() ? &none : const_cast<std::uint8_t*>(span.data());
    };
    OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digestName, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, bytes(inputKey), inputKey.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, bytes(salt), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, bytes(info), info.size()),
        OSSL_PARAM_construct_end(),
    };
    std::vector<std::uint8_t> output(length);
    if (EVP_KDF_derive(context.get(), output.data(), output.size(), parameters) != 1) {
        fatal("HKDF-SHA256 failed");
    }
    return output;
}

// A nonce must never be used twice with the same key; no record of earlier ones is kept here.
Result<std::vector<std::uint8_t>> Crypto::seal(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                                               std::span<const std::uint8_t> plaintext,
                                               std::span<const std::uint8_t> associated) {
    return chacha(true, key, nonce, plaintext, associated);
}

Result<std::vector<std::uint8_t>> Crypto::open(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                                               std::span<const std::uint8_t> sealed,
                                               std::span<const std::uint8_t> associated) {
    return chacha(false, key, nonce, sealed, associated);
}

void Crypto::randomBytes(std::span<std::uint8_t> out) {
    if (out.empty()) return;
    if (!fitsInt(out.size()) || RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) {
        fatal("The system's secure random generator failed");
    }
}

// A count of 0 gives an empty vector, as the span overload then returns at once.
std::vector<std::uint8_t> Crypto::randomBytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    randomBytes(bytes);
    return bytes;
}

} // namespace fernlow::platform
