/*
 * Maps play event kinds to their words and back, and tells which kinds count as broadcast.
 */
#include "Circle/Records/PlayEvent.h"

#include <array>

namespace fernlow::circle {

namespace {

// Indexed by the numeric value of Kind, so the order must match the enumerators; an unknown word
// gives nullopt, and matching is exact, so "Hello" is not "hello".
constexpr std::array<std::string_view, 13> words{"hello",  "welcome", "mood",   "down",   "move",
                                                 "tap",    "rub",     "launch", "cancel", "rescue",
                                                 "ball",   "lick",    "bye"};

} // namespace

bool PlayEvent::isBroadcast(Kind kind) {
    return kind == Kind::hello || kind == Kind::welcome || kind == Kind::mood || kind == Kind::bye;
}

std::string_view rawValue(PlayEvent::Kind kind) { return words[static_cast<std::size_t>(kind)]; }

std::optional<PlayEvent::Kind> playEventKindFromRawValue(std::string_view word) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == word) return static_cast<PlayEvent::Kind>(i);
    }
    return std::nullopt;
}

} // namespace fernlow::circle
