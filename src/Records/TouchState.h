#pragma once

#include <optional>
#include <string>

namespace fernlow::circle {

// How far one of the user's touches has come, as its sender sees it. Stored and sent as its number; a touch only
// ever moves to a higher number.
enum class TouchState { pending = 0, sent = 1, delivered = 2, opened = 3, replied = 4 };

int number(TouchState state);
// None for a number outside 0 to 4.
std::optional<TouchState> touchStateFromNumber(long long number);
// The state's line in the friend's status, in the interface language.
std::string title(TouchState state);

} // namespace fernlow::circle
