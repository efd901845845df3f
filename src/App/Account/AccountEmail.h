#pragma once

#include <string>
#include <string_view>

namespace fernlow::app {

// The one form of an e-mail address that is validated, sent, compared and shown.
struct AccountEmail {
    AccountEmail() = delete;

    // Trimmed of white space and line breaks at both ends (Unicode's), then lower-cased with Unicode's mapping.
    static std::string normalized(std::string_view typed);
    // One "@" with something before it, a "." inside the domain but not at its ends, and no white space anywhere.
    static bool isValid(std::string_view normalized);
};

} // namespace fernlow::app
