#pragma once

#include "Platform/Result.h"

#include <optional>
#include <string>
#include <string_view>

namespace fernlow::app {

// A browser sign-in handed to the program through one of its own URLs, "com.quorrin.fernlow://signin/" followed by
// the website's launch id, with a secret verifier that only this process knows. The account object continues it.
struct DesktopHandoff {
    static constexpr std::string_view prefix = "com.quorrin.fernlow://signin/";

    // Exactly 64 lowercase hexadecimal digits, from the URL.
    std::string launch;
    // 64 lowercase hexadecimal digits made from 32 fresh bytes of the system's random source.
    std::string verifier;

    // The hand-off of a sign-in URL; none for any other text, and none when the system gives no random bytes.
    static std::optional<DesktopHandoff> make(std::string_view url);
    // Whether the URL is a sign-in URL, without drawing a verifier.
    static bool isSignIn(std::string_view url);

    // The website's page on which the user confirms: base + "/account/#desktop=" + launch + "." + the challenge.
    std::string browser(std::string_view base) const;
    // The unpadded base64url SHA-256 of the verifier's bytes: the one-way form the browser may see.
    std::string challenge() const;
    // Whether a reply of the service says the browser has not confirmed yet ("pending" true); an error for a reply
    // that cannot be read.
    static platform::Result<bool> isPending(std::string_view reply);
};

} // namespace fernlow::app
