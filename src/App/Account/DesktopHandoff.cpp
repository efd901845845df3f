/*
 * Turns a sign-in URL into a hand-off: the launch id is cut from the URL and paired with a newly
 * drawn verifier. The browser page is then given only the launch id and a hash of the verifier, so
 * the verifier itself does not appear in the address. A reply of the service is read separately
 * and needs no hand-off object.
 */
#include "App/Account/DesktopHandoff.h"

#include "App/Account/AccountReplyJson.h"
#include "Platform/Base64.h"
#include "Platform/Log.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <sys/random.h>

namespace fernlow::app {

namespace {

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

std::optional<std::string> randomHex(std::size_t bytes) {
    std::array<std::uint8_t, 64> buffer{};
    if (bytes > buffer.size()) return std::nullopt;
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // continues from what is already filled; any other failure yields no text rather than a partly
    // filled one.
    while (filled < bytes) {
        ssize_t n = ::getrandom(buffer.data() + filled, bytes - filled, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        filled += static_cast<std::size_t>(n);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes; ++i) {
        text += digits[buffer[i] >> 4];
        text += digits[buffer[i] & 0xF];
    }
    return text;
}

} // namespace

bool DesktopHandoff::isSignIn(std::string_view url) {
    if (!url.starts_with(prefix)) return false;
    std::string_view launch = url.substr(prefix.size());
    // The length must match exactly, so a URL with a trailing slash, a query or uppercase digits
    // is refused.
    return launch.size() == 64 && std::all_of(launch.begin(), launch.end(), isLowerHex);
}

std::optional<DesktopHandoff> DesktopHandoff::make(std::string_view url) {
    if (!isSignIn(url)) return std::nullopt;
    std::optional<std::string> verifier = randomHex(32);
    if (!verifier) {
        platform::logError("account", "The system gave no random bytes for a sign-in verifier; the sign-in is ignored");
        return std::nullopt;
    }
    return DesktopHandoff{std::string(url.substr(prefix.size())), std::move(*verifier)};
}

std::string DesktopHandoff::challenge() const {
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // The hash covers the 64 hexadecimal characters as text, not the 32 bytes they stand for; a
    // peer checking the challenge has to hash the same text.
    EVP_Digest(verifier.data(), verifier.size(), digest.data(), &length, EVP_sha256(), nullptr);
    std::string text = platform::Base64::encode(std::span<const std::uint8_t>(digest.data(), length));
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    // A 32-byte digest encodes to 44 characters ending in one "=", so 43 remain.
    text.erase(std::remove(text.begin(), text.end(), '='), text.end());
    return text;
}

std::string DesktopHandoff::browser(std::string_view base) const {
    return std::string(base) + "/account/#desktop=" + launch + "." + challenge();
}

platform::Result<bool> DesktopHandoff::isPending(std::string_view reply) {
    auto object = AccountReplyJson::object(reply);
    if (!object) return object.error();
    auto pending = AccountReplyJson::optionalBoolean(object.value(), "pending");
    if (!pending) return pending.error();
    // A reply without the field counts as not pending, while an unreadable one has already
    // returned its error.
    return pending.value().value_or(false);
}

} // namespace fernlow::app
