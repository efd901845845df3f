#pragma once

#include <string_view>

namespace fernlow::app {

// ASCII white space and line breaks, the only ones a code may carry around it.
bool isAsciiSpace(char c);
// Removes ASCII white space and line breaks from both ends.
std::string_view trimmed(std::string_view text);
// Whether the text is exactly six ASCII digits, the whole of a pairing or invitation code.
bool isSixDigits(std::string_view text);

} // namespace fernlow::app
