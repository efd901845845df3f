#include "Platform/Graphemes.h"

#include <cstdint>

namespace fernlow::platform {

namespace {

// One code point from the front of text; an ill-formed byte decodes as itself with length 1.
char32_t decode(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char first = byte(0);
    std::size_t need = first < 0x80 ? 0 : (first >> 5) == 6 ? 1 : (first >> 4) == 14 ? 2 : (first >> 3) == 30 ? 3 : 9;
    if (need == 9 || at + need >= text.size() + (need == 0 ? 1 : 0)) {
        if (need == 0) {
            length = 1;
            return first;
        }
        length = 1;
        return 0xFFFD;
    }
    char32_t value = need == 1 ? first & 0x1F : need == 2 ? first & 0x0F : first & 0x07;
    for (std::size_t i = 1; i <= need; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            length = 1;
            return 0xFFFD;
        }
        value = (value << 6) | (byte(i) & 0x3F);
    }
    length = need + 1;
    return value;
}

bool inRange(char32_t c, char32_t low, char32_t high) { return c >= low && c <= high; }

// Code points that attach to the character before them.
bool extends(char32_t c) {
    return inRange(c, 0x0300, 0x036F) || inRange(c, 0x0483, 0x0489) || inRange(c, 0x0591, 0x05BD) ||
           inRange(c, 0x0610, 0x061A) || inRange(c, 0x064B, 0x065F) || inRange(c, 0x0900, 0x0903) ||
           inRange(c, 0x093A, 0x094F) || inRange(c, 0x0E31, 0x0E31) || inRange(c, 0x0E34, 0x0E3A) ||
           inRange(c, 0x0E47, 0x0E4E) || inRange(c, 0x1AB0, 0x1AFF) || inRange(c, 0x1DC0, 0x1DFF) ||
           inRange(c, 0x200C, 0x200D) || inRange(c, 0x20D0, 0x20FF) || inRange(c, 0x302A, 0x302F) ||
           inRange(c, 0x3099, 0x309A) || inRange(c, 0xFE00, 0xFE0F) || inRange(c, 0xFE20, 0xFE2F) ||
           inRange(c, 0x1F3FB, 0x1F3FF) || inRange(c, 0xE0020, 0xE007F) || inRange(c, 0xE0100, 0xE01EF) ||
           inRange(c, 0x1160, 0x11FF); // Hangul vowel and final jamo
}

bool regionalIndicator(char32_t c) { return inRange(c, 0x1F1E6, 0x1F1FF); }

// The byte length of the character that starts at `at`.
std::size_t clusterLength(std::string_view text, std::size_t at) {
    std::size_t length = 0;
    const char32_t first = decode(text, at, length);
    std::size_t end = at + length;
    char32_t previous = first;
    bool pairedFlag = false;
    while (end < text.size()) {
        std::size_t next = 0;
        const char32_t c = decode(text, end, next);
        const bool joins = previous == 0x200D && c > 0x7F; // emoji zero-width-joiner sequences
        const bool flag = regionalIndicator(first) && regionalIndicator(c) && !pairedFlag && end == at + length;
        const bool crlf = first == '\r' && c == '\n' && end == at + 1;
        if (!(extends(c) || joins || flag || crlf)) break;
        pairedFlag = pairedFlag || flag;
        previous = c;
        end += next;
    }
    return end - at;
}

} // namespace

std::size_t Graphemes::count(std::string_view text) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); at += clusterLength(text, at)) ++characters;
    return characters;
}

std::string Graphemes::prefix(std::string_view text, std::size_t limit) {
    std::size_t at = 0;
    for (std::size_t characters = 0; at < text.size() && characters < limit; ++characters) {
        at += clusterLength(text, at);
    }
    return std::string(text.substr(0, at));
}

} // namespace fernlow::platform
