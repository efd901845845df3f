#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::circle {

// A time zone of the system's zone database (the compiled files under /usr/share/zoneinfo, or $TZDIR): the offset
// from UTC at any moment. Members name their zone by its identifier ("Europe/Berlin") in their records, so the
// identifiers are peer input: only plain database names are looked up.
class TimeZone {
public:
    // None when the identifier is not a plain database name or names no readable zone file.
    static std::optional<TimeZone> named(std::string_view identifier);
    // The machine's zone: $TZ when it names one, else /etc/localtime, else UTC. Looked up again whenever $TZ or
    // /etc/localtime changed, so that a long-running program follows the desktop's zone.
    static TimeZone current();
    static TimeZone utc();
    // A zone with one fixed offset, seconds east of UTC.
    static TimeZone fixed(int offsetSeconds);

    const std::string& identifier() const { return name; }

    // Seconds east of UTC at a moment given in seconds since 1970.
    int offset(double secondsSince1970) const;
    // The moment at which the local clock of this zone reads the given local seconds (local time counted like
    // seconds since 1970). A local time inside a gap (clocks set forward) moves forward by the gap, so a day that
    // starts in a gap starts when the gap ends; a local time that happens twice gives the first.
    double moment(double localSeconds) const;

    // Reads a compiled zone file (TZif, any version). Times after the file's last transition follow the rule of
    // the file's footer (a POSIX TZ string, version 2 and later): "slim" files list hardly any transitions and leave
    // the rest to it, and "fat" ones stop listing in 2037. Without a footer the last offset stays.
    static std::optional<TimeZone> fromZoneInfo(std::string identifier, std::string_view bytes);

    // A POSIX TZ rule such as "CET-1CEST,M3.5.0,M10.5.0/3": a standard offset and, optionally, summer time with the
    // local times it starts and ends each year.
    struct Rule {
        // When in the year a change happens: a day (kind) and the local time of day, in seconds (may be negative
        // or above a day).
        struct When {
            enum class Kind { julianNoLeap, zeroBased, monthWeekDay } kind = Kind::monthWeekDay;
            int day = 0; // Jn: 1 to 365; n: 0 to 365; Mm.w.d: the weekday, 0 Sunday
            int month = 0;
            int week = 0; // 1 to 5, 5 the last
            int time = 7200;
        };
        int standard = 0; // seconds east of UTC
        std::optional<int> summer;
        When start, end;

        // None when the text is not a rule this reader knows.
        static std::optional<Rule> parse(std::string_view text);
        int offset(std::int64_t secondsSince1970) const;
    };

private:
    std::string name;
    // Transition moments, ascending, and the offset in force from each; `initial` before the first.
    std::shared_ptr<const std::vector<std::int64_t>> transitions;
    std::shared_ptr<const std::vector<int>> offsets;
    int initial = 0;
    // Governs the moments after the last transition (all of them when there is none).
    std::shared_ptr<const Rule> rule;
};

} // namespace fernlow::circle
