/*
 * Recognises a sign-in link and pairs its launch code with a fresh random verifier. make() checks
 * the link before drawing random bytes and returns a value only when both steps succeed.
 */
#include "App/DesktopHandoff.h"

#include "Platform/Log.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <sys/random.h>

namespace fernlow::app {

namespace {

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Each byte gives two digits, so 32 bytes become 64 characters. More than 64 bytes are refused.
std::optional<std::string> randomHex(std::size_t bytes) {
    std::array<std::uint8_t, 64> buffer{};
    if (bytes > buffer.size()) return std::nullopt;
    std::size_t filled = 0;
    while (filled < bytes) {
        ssize_t n = ::getrandom(buffer.data() + filled, bytes - filled, 0);
        // A signal may interrupt the call before it delivers anything; it is then repeated, and a
        // partial result is continued from `filled`.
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
    // Uppercase digits, a missing character or anything after the 64 digits make the link no
    // sign-in.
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

} // namespace fernlow::app
