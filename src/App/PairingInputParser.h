#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fernlow::app {

// A typed or pasted pairing text read as one of the two things it may be: a six-digit code (spaces and hyphens
// anywhere allowed) or an account invitation link of the product website ("https://<site>/[lang/]account#invite=
// followed by 40 hexadecimal digits"). Anything else reads as nothing, so that no other text is ever sent.
struct BrindoInput {
    enum class Kind { code, link };

    Kind kind = Kind::code;
    // The six digits, or the invitation's 40-digit token.
    std::string value;

    // The same with the website host of the settings.
    static std::optional<BrindoInput> parse(std::string_view text);
    // `websiteHost` is the product website's host name, the one the accounts service uses.
    static std::optional<BrindoInput> parse(std::string_view text, std::string_view websiteHost);

    friend bool operator==(const BrindoInput&, const BrindoInput&) = default;
};

} // namespace fernlow::app
