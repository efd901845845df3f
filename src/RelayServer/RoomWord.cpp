/*
 * Sorts a member's text by its prefix and checks its parts without copying them. A word starts out
 * invalid, so each early return is a refusal, and the fields are filled only once all checks have
 * passed.
 */
#include "RelayServer/RoomWord.h"

#include <algorithm>
#include <charconv>

namespace fernlow::relay {

bool RoomWord::isKey(std::string_view key) {
    return !key.empty() && key.size() <= 64 && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

RoomWord RoomWord::parse(std::string_view text, std::size_t longestFrame) {
    RoomWord word;
    if (text.starts_with("keep:")) {
        const auto rest = text.substr(5);
        const auto first = rest.find(':');
        if (first == std::string_view::npos) return word;
        // Only the first two colons separate: "keep:a1:60:x:y" gives key "a1", 60 seconds and
        // frame "x:y".
        const auto second = rest.find(':', first + 1);
        if (second == std::string_view::npos) return word;
        const auto key = rest.substr(0, first);
        const auto seconds = rest.substr(first + 1, second - first - 1);
        const auto frame = rest.substr(second + 1);
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), value);
        // The whole field must be a number, so "60s" fails on the end pointer and an overflowing
        // value on the error code.
        if (!isKey(key) || seconds.empty() || error != std::errc() || end != seconds.data() + seconds.size() ||
            value < 1 || frame.empty() || frame.size() > longestFrame) {
            return word;
        }
        word.kind = Kind::keep;
        word.key = key;
        word.seconds = value;
        word.frame = frame;
        return word;
    }
    if (text.starts_with("drop:")) {
        const auto key = text.substr(5);
        if (!isKey(key)) return word;
        word.kind = Kind::drop;
        word.key = key;
        return word;
    }
    // Too long is only ignored here, whereas an overlong keep is invalid.
    word.kind = text.size() > longestFrame ? Kind::ignored : Kind::forward;
    word.frame = text;
    return word;
}

} // namespace fernlow::relay
