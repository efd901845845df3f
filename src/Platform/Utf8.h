#pragma once

#include <string>
#include <string_view>

namespace fernlow::platform {

// Checks and repairs of UTF-8 text. Stores and wire formats that hold text expect well-formed UTF-8 (no overlong
// forms, no surrogates, nothing above U+10FFFF).
struct Utf8 {
    static bool isValid(std::string_view text);
    // The text with each ill-formed sequence (each maximal ill-formed part, as Unicode recommends) replaced by U+FFFD.
    static std::string repaired(std::string_view text);
};

} // namespace fernlow::platform
