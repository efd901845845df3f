/*
 * Shifts a date to local seconds, does the day arithmetic there and lets TimeZone::moment() turn
 * the result back.
 */
#include "Records/Calendar.h"

#include <cmath>

namespace fernlow::circle {

namespace {

constexpr double day = 86400;

} // namespace

Calendar Calendar::autoupdatingCurrent() { return Calendar(); }

TimeZone Calendar::timeZone() const { return zone ? *zone : TimeZone::current(); }

double Calendar::startOfDay(double date) const {
    const TimeZone z = timeZone();
    const double local = date + z.offset(date);
    // Rounding down also holds before 1970: local -1 gives -86400, not 0.
    return z.moment(std::floor(local / day) * day);
}

double Calendar::addingDays(int days, double date) const {
    const TimeZone z = timeZone();
    const double local = date + z.offset(date);
    return z.moment(local + days * day);
}

} // namespace fernlow::circle
