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
    std::string text;

    // `websiteHost` is the product website's host name, the one the accounts service uses.
    static std::optional<BrindoInput> read(std::string_view text, std::string_view websiteHost);
    // The same with the website host of the settings.
    static std::optional<BrindoInput> read(std::string_view text);

    friend bool operator==(const BrindoInput&, const BrindoInput&) = default;
};

// Removes ASCII white space and line breaks from both ends.
std::string_view trimmed(std::string_view text);
// Whether the text is exactly six ASCII digits.
bool isSixDigits(std::string_view text);

} // namespace fernlow::app
