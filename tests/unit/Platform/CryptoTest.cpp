/*
 * Checks the hashing, key derivation and authenticated encryption wrappers against published test
 * vectors, then their behaviour on altered, short and empty input. Hex strings are turned into
 * bytes for the inputs and expected results, and seal and open are each compared with the fixed
 * vector as well as with one another.
 */
#include "Platform/Crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernlow::platform {
namespace {

// Takes two digits at a time. A leftover odd digit is ignored, and std::stoi throws if a pair does
// not start with a hex digit.
std::vector<std::uint8_t> hex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Crypto, Sha256MatchesTheStandardVectors) {
    const auto abc = Crypto::sha256(bytes("abc"));
    EXPECT_EQ(std::vector<std::uint8_t>(abc.begin(), abc.end()),
              hex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    const auto empty = Crypto::sha256({});
    EXPECT_EQ(std::vector<std::uint8_t>(empty.begin(), empty.end()),
              hex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

TEST(Crypto, HkdfMatchesRfc5869) {
    // Test cases 1 and 3 (no salt, no info).
    const std::vector<std::uint8_t> input(22, 0x0b);
    // The arguments are input, salt, info and output length. 42 bytes is more than one 32-byte
    // SHA-256 block, so the expansion has to chain a second block and cut it short.
    EXPECT_EQ(Crypto::hkdfSha256(input, hex("000102030405060708090a0b0c"), hex("f0f1f2f3f4f5f6f7f8f9"), 42),
              hex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"));
    EXPECT_EQ(Crypto::hkdfSha256(input, {}, {}, 42),
              hex("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"));
}

TEST(Crypto, ChaChaPolyMatchesRfc8439AndRefusesAlteredBytes) {
    const auto key = hex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
    const auto nonce = hex("070000004041424344454647");
    const auto associated = hex("50515253c0c1c2c3c4c5c6c7");
    const auto plaintext = bytes("Ladies and Gentlemen of the class of '99: If I could offer you only one tip for "
                                 "the future, sunscreen would be it.");
    // The last 16 bytes are the authentication tag, which seal appends to the ciphertext.
    const auto expected = hex("d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fa"
                              "fb69da92728b1a71de0a9e060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4"
                              "fad675945585808b4831d7bc3ff4def08e4b7a9de576d26586cec64b6116"
                              "1ae10b594f09e26a7e902ecbd0600691");

    auto sealed = Crypto::seal(key, nonce, plaintext, associated);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed.value(), expected);

    // Opens the published bytes and not the output of seal, so a mistake shared by both directions
    // cannot cancel out.
    auto opened = Crypto::open(key, nonce, expected, associated);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened.value(), plaintext);

    auto altered = expected;
    // One flipped bit in the ciphertext must make the tag check fail, and so must leaving out the
    // associated data.
    altered[5] ^= 1;
    EXPECT_FALSE(Crypto::open(key, nonce, altered, associated));
    EXPECT_FALSE(Crypto::open(key, nonce, expected, {}));
    // 15 bytes cannot even hold the 16-byte tag. The next line is refused for its key length, 31
    // bytes where 32 are needed.
    EXPECT_FALSE(Crypto::open(key, nonce, std::vector<std::uint8_t>(15, 0)));
    EXPECT_FALSE(Crypto::seal(std::vector<std::uint8_t>(31, 0), nonce, plaintext));
}

TEST(Crypto, EmptyPlaintextSealsToATagAlone) {
    const std::vector<std::uint8_t> key(32, 7), nonce(12, 1);
    auto sealed = Crypto::seal(key, nonce, {});
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed.value().size(), 16u);
    auto opened = Crypto::open(key, nonce, sealed.value());
    // Success is checked before the value, because an empty plaintext is a valid result and must
    // stay distinct from a failure.
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened.value().empty());
}

TEST(Crypto, RandomBytesDiffer) {
    EXPECT_NE(Crypto::randomBytes(16), Crypto::randomBytes(16));
}

} // namespace
} // namespace fernlow::platform
