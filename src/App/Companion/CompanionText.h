#pragma once

#include <string>

namespace fernlow::app {

// The short durations of the companion panels: "59s", "12m", "1h 30m" (and their Chinese forms), from seconds
// truncated toward zero. Negative or non-finite seconds read as 0.
std::string duration(double seconds);

// A day's date with the abbreviated month and the day number ("Dec 24", "12月24日"), in the machine's time zone.
std::string monthDay(double date);
// The day of the month of a date ("24"), in the machine's time zone.
std::string dayOfMonth(double date);
// The clock time of a date, without the date, in the locale's short form.
std::string shortTime(double date);
// How long ago (or ahead) a date lies from now, numeric with abbreviated units: "42 min. ago", "3 hr. ago",
// "in 2 days".
std::string relativeDate(double date, double now);

} // namespace fernlow::app
