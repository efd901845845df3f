#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fernlow::app {

// What the user pasted or typed into a join field: a six-digit pairing code, or a partner-invitation link to the
// product website's account page. A pure function of the text.
struct BrindoInput {
    enum class Kind { code, link };

    Kind kind;
    // The six ASCII digits of a code, or the 40 lowercase hexadecimal digits of a link's invitation token.
    std::string value;

    // None when the text is neither. The website's host is the setting of the accounts service's host unless given.
    static std::optional<BrindoInput> parse(std::string_view text);
    static std::optional<BrindoInput> parse(std::string_view text, std::string_view websiteHost);

    friend bool operator==(const BrindoInput&, const BrindoInput&) = default;
};

} // namespace fernlow::app
