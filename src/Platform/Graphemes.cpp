#include "Platform/Graphemes.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace fernlow::platform {

namespace {

// Walks the cluster boundaries of UTF-8 text in byte offsets, and stops after `limit` clusters. Answers the byte
// length of what it walked and how many clusters that was. The iterator reads the bytes where they lie (UText over
// UTF-8 keeps byte offsets as its indexes), so nothing is converted to UTF-16 first.
struct Walk {
    std::size_t bytes = 0;
    std::size_t clusters = 0;
};

Walk walk(std::string_view text, std::size_t limit) {
    if (text.empty() || limit == 0) return {};
    // ICU indexes with 32-bit integers; names are far shorter, and a longer text is read in its first 2 GiB.
    const auto length = static_cast<std::int64_t>(
        std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), length, &status);
    UBreakIterator* breaks = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_SUCCESS(status)) ubrk_setUText(breaks, utext, &status);
    Walk result;
    if (U_SUCCESS(status)) {
        ubrk_first(breaks);
        for (std::int32_t at = ubrk_next(breaks); at != UBRK_DONE && result.clusters < limit; at = ubrk_next(breaks)) {
            result.bytes = static_cast<std::size_t>(at);
            ++result.clusters;
        }
    } else {
        // Without ICU's break data every code point is a character of its own, which still keeps a limit a limit
        // and never cuts inside a code point.
        for (std::size_t at = 0; at < static_cast<std::size_t>(length); ++at) {
            const bool continuation = (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
            if (continuation) continue;
            if (result.clusters == limit) break;
            ++result.clusters;
            result.bytes = at;
        }
        if (result.clusters > 0) {
            // The last character counted runs up to the next lead byte.
            std::size_t end = result.bytes + 1;
            while (end < static_cast<std::size_t>(length) && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
            result.bytes = end;
        }
    }
    if (breaks) ubrk_close(breaks);
    if (utext) utext_close(utext);
    return result;
}

} // namespace

std::size_t Graphemes::count(std::string_view text) {
    return walk(text, std::numeric_limits<std::size_t>::max()).clusters;
}

std::string Graphemes::prefix(std::string_view text, std::size_t limit) {
    return std::string(text.substr(0, walk(text, limit).bytes));
}

} // namespace fernlow::platform
