#pragma once

#include "Records/TimeZone.h"

#include <optional>

namespace fernlow::circle {

// The Gregorian calendar in one time zone: where days start and how a day is added. Dates are seconds since 1970.
class Calendar {
public:
    // Follows the machine's zone as it changes.
    static Calendar autoupdatingCurrent();
    explicit Calendar(TimeZone zone) : zone(std::move(zone)) {}

    TimeZone timeZone() const;
    // The first moment of the day the date lies in (local midnight, or the end of a gap that swallowed it).
    double startOfDay(double date) const;
    // The same local time of day, the given number of days later or earlier; a day across a change of the clocks
    // lasts 23 or 25 hours.
    double addingDays(int days, double date) const;

private:
    Calendar() = default;
    std::optional<TimeZone> zone; // none: the machine's current zone
};

} // namespace fernlow::circle
