#include "Platform/Utf8.h"

#include <cstdint>

namespace fernlow::platform {

namespace {

// The length of the well-formed sequence at the start of text, or, when it is ill-formed, minus the length of its
// maximal ill-formed part (at least one byte).
int sequenceAt(std::string_view text) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t lead = byte(0);
    if (lead < 0x80) return 1;

    int length = 0;
    std::uint8_t low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;      // overlong
        if (lead == 0xED) high = 0x9F;     // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;      // overlong
        if (lead == 0xF4) high = 0x8F;     // above U+10FFFF
    } else {
        return -1;
    }

    for (int i = 1; i < length; ++i) {
        if (static_cast<std::size_t>(i) >= text.size()) return -i;
        std::uint8_t b = byte(static_cast<std::size_t>(i));
        std::uint8_t lo = i == 1 ? low : 0x80;
        std::uint8_t hi = i == 1 ? high : 0xBF;
        if (b < lo || b > hi) return -i;
    }
    return length;
}

} // namespace

bool Utf8::isValid(std::string_view text) {
    while (!text.empty()) {
        int length = sequenceAt(text);
        if (length < 0) return false;
        text.remove_prefix(static_cast<std::size_t>(length));
    }
    return true;
}

std::string Utf8::repaired(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    while (!text.empty()) {
        int length = sequenceAt(text);
        if (length > 0) {
            result.append(text.substr(0, static_cast<std::size_t>(length)));
            text.remove_prefix(static_cast<std::size_t>(length));
        } else {
            result.append("\xEF\xBF\xBD");
            text.remove_prefix(static_cast<std::size_t>(-length));
        }
    }
    return result;
}

} // namespace fernlow::platform
