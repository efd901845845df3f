/*
 * Trims and checks typed codes byte by byte, independent of the locale.
 */
#include "App/Circle/PairCode.h"

namespace fernlow::app {

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The result points into the caller's characters, so they must outlive it; text of white space
// alone becomes empty.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isAsciiSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isAsciiSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool isSixDigits(std::string_view text) {
    if (text.size() != 6) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace fernlow::app
