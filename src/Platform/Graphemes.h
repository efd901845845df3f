#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fernlow::platform {

// User-perceived characters of UTF-8 text, for limits on names: a base character with the marks, variation
// selectors, emoji modifiers and tags that attach to it, Hangul syllables from their jamo, flag pairs and emoji
// joined by zero-width joiners count as one. Ill-formed bytes count one character each.
struct Graphemes {
    Graphemes() = delete;

    static std::size_t count(std::string_view text);
    // The first `limit` characters of the text, whole.
    static std::string prefix(std::string_view text, std::size_t limit);
};

} // namespace fernlow::platform
