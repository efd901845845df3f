#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fernlow::platform {

// User-perceived characters of UTF-8 text, for limits on names: the extended grapheme clusters of ICU's character
// break iterator, so that a consonant with its vowel signs in Tamil, Bengali, Thai, Myanmar or Khmer, a letter with
// its Arabic marks, Hangul syllables from their jamo, flag pairs and emoji joined by zero-width joiners count as one.
// An ill-formed byte sequence counts as the one replacement character it reads as.
struct Graphemes {
    Graphemes() = delete;

    static std::size_t count(std::string_view text);
    // The first `limit` characters of the text, whole.
    static std::string prefix(std::string_view text, std::size_t limit);
};

} // namespace fernlow::platform
