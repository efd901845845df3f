/*
 * Turns zone files and POSIX rule text into offsets from UTC and maps local times back to moments.
 * A name leads to a file, the file's bytes become a table of transitions and often a closing rule,
 * and lookups use the table up to its last transition and the rule from there on. Local seconds
 * are seconds since 1970 with the offset added, so the two scales must not be mixed. The cached
 * current zone is the one piece of state that changes between calls, and a mutex guards it.
 */
#include "Records/TimeZone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

namespace fernlow::circle {

namespace {

constexpr std::size_t maxZoneFile = 1 << 20;

// The caller must have checked that four bytes are there. The casts through unsigned char stop
// high bytes from smearing sign bits over the others.
std::uint32_t be32(std::string_view b, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// The high half comes first, and the cast to signed makes moments before 1970 negative.
std::int64_t be64(std::string_view b, std::size_t at) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(be32(b, at)) << 32) | be32(b, at + 4));
}

// Database names are letters, digits and "_+-" in parts joined by "/", never "." or ".." parts, never absolute:
// a name from another member's record must not reach outside the zone folder.
bool isPlainZoneName(std::string_view id) {
    if (id.empty() || id.size() > 128 || id.front() == '/' || id.back() == '/') return false;
    std::size_t partStart = 0;
    // Running one step past the last character checks the final part like the others; the size
    // test must stand first so that nothing is read past the end.
    for (std::size_t i = 0; i <= id.size(); ++i) {
        if (i == id.size() || id[i] == '/') {
            const std::string_view part = id.substr(partStart, i - partStart);
            // An empty part comes from "//". The leading dot rules out "." and "..", so "a/../b"
            // fails at its second part, while a dot later in a part is allowed.
            if (part.empty() || part.front() == '.' || part.front() == '-') return false;
            partStart = i + 1;
            continue;
        }
        const char c = id[i];
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                             c == '+' || c == '-' || c == '.';
        if (!allowed) return false;
    }
    return true;
}

std::filesystem::path zoneFolder() {
    const char* dir = std::getenv("TZDIR");
    // An empty TZDIR counts as unset.
    return dir && *dir ? std::filesystem::path(dir) : std::filesystem::path("/usr/share/zoneinfo");
}

std::optional<std::string> readSmallFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    // One byte more than the limit is asked for: a file of exactly 1 MiB passes, and a larger one
    // is recognised without reading all of it.
    bytes.resize(maxZoneFile + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A short file ends the read in a failed state, so the byte count decides, not the stream's
    // state.
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > maxZoneFile) return std::nullopt;
    bytes.resize(got);
    return bytes;
}


// Days from 1970-01-01 to a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    // Years are counted from March, so that the leap day falls at the end; January and February
    // belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted by 399 to round down.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // The fraction gives the days before a month counted from March: 0, 31, 61, 92 and so on.
    const unsigned doy = (153 * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days. For 1970-01-01 the era is 4 and doe is 135080, and 584388 +
    // 135080 - 719468 is 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil, keeping only the year.
std::int64_t yearOf(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    // The terms take out the leap days so that the division by 365 lands on the right year, even
    // on the last day of a leap year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    // January and February go back to the following calendar year: day 0 has yoe 369, era 4 and
    // month 1, which gives 1970.
    return static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2);
}

bool isLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(std::int64_t y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// The local seconds (counted like seconds since 1970) at which a rule's change happens in a year.
std::int64_t localMoment(const TimeZone::Rule::When& when, std::int64_t year) {
    using Kind = TimeZone::Rule::When::Kind;
    std::int64_t day = 0;
    switch (when.kind) {
    case Kind::julianNoLeap:
        // February 29 is never counted: day 60 is March 1 in every year.
        day = daysFromCivil(year, 1, 1) + when.day - 1 + (isLeap(year) && when.day >= 60 ? 1 : 0);
        break;
    // February 29 is counted here: day 59 is that date in a leap year and March 1 in others.
    case Kind::zeroBased: day = daysFromCivil(year, 1, 1) + when.day; break;
    case Kind::monthWeekDay: {
        const std::int64_t first = daysFromCivil(year, when.month, 1);
        // Sunday is 0, so Thursday is 4; the further 7 in 11 keeps the remainder from going
        // negative for dates before 1970.
        const int firstWeekday = static_cast<int>(((first % 7) + 11) % 7); // 1970-01-01 was a Thursday
        // Week 5 means the last such weekday, which the loop below reaches by stepping back. For
        // the last Sunday of October 2024, the 1st is a Tuesday: 1 + 5 + 28 = 34, then 27.
        int date = 1 + (when.day - firstWeekday + 7) % 7 + (when.week - 1) * 7;
        while (date > daysInMonth(year, when.month)) date -= 7;
        day = first + date - 1;
        break;
    }
    }
    // The time may be negative or longer than a day, which moves the change to a neighbouring
    // date.
    return day * 86400 + when.time;
}

// A small reader over the rule text.
struct RuleText {
    std::string_view text;
    // The reading position. The methods move it past what they accept and do not restore it on
    // failure, so a failed read must end the parse.
    std::size_t at = 0;

    bool done() const { return at >= text.size(); }
    // The end of the text reads as '\0', which matches no expected character, so callers need no
    // separate end test.
    char peek() const { return done() ? '\0' : text[at]; }

    // Skips a zone abbreviation without keeping it: three or more letters, or a bracketed form
    // such as "<+03>" with at least three characters inside.
    bool name() {
        if (peek() == '<') {
            const auto close = text.find('>', at);
            if (close == std::string_view::npos || close - at < 4) return false;
            at = close + 1;
            return true;
        }
        const std::size_t start = at;
        while (!done() && ((peek() >= 'A' && peek() <= 'Z') || (peek() >= 'a' && peek() <= 'z'))) ++at;
        return at - start >= 3;
    }

    std::optional<int> number(int most) {
        const std::size_t start = at;
        int value = 0;
        while (!done() && peek() >= '0' && peek() <= '9') {
            value = value * 10 + (peek() - '0');
            // Testing after each digit keeps the value from overflowing, however long the run of
            // digits.
            if (value > most) return std::nullopt;
            ++at;
        }
        if (at == start) return std::nullopt;
        return value;
    }

    // [+-]hh[:mm[:ss]], in seconds.
    std::optional<int> clock(int mostHours) {
        int sign = 1;
        if (peek() == '+' || peek() == '-') {
            if (peek() == '-') sign = -1;
            ++at;
        }
        const auto hours = number(mostHours);
        if (!hours) return std::nullopt;
        int seconds = *hours * 3600;
        // The first pass reads minutes, the second seconds.
        for (int part = 0; part < 2 && peek() == ':'; ++part) {
            ++at;
            const auto more = number(59);
            if (!more) return std::nullopt;
            seconds += *more * (part == 0 ? 60 : 1);
        }
        // The sign covers the whole sum: "-3:30" gives -12600, not -10800 + 1800.
        return sign * seconds;
    }

    std::optional<TimeZone::Rule::When> when() {
        using Kind = TimeZone::Rule::When::Kind;
        TimeZone::Rule::When w;
        // A date has one of three forms: J and a day from 1 to 365, M with month, week and
        // weekday, or a bare day from 0 to 365.
        if (peek() == 'J') {
            ++at;
            const auto day = number(365);
            if (!day || *day < 1) return std::nullopt;
            w.kind = Kind::julianNoLeap;
            w.day = *day;
        } else if (peek() == 'M') {
            ++at;
            const auto month = number(12);
            if (!month || *month < 1 || peek() != '.') return std::nullopt;
            ++at;
            const auto week = number(5);
            if (!week || *week < 1 || peek() != '.') return std::nullopt;
            ++at;
            const auto weekday = number(6);
            if (!weekday) return std::nullopt;
            w.kind = Kind::monthWeekDay;
            w.month = *month;
            w.week = *week;
            w.day = *weekday;
        } else {
            const auto day = number(365);
            if (!day) return std::nullopt;
            w.kind = Kind::zeroBased;
            w.day = *day;
        }
        // Without a "/" part the time keeps the default it has in When.
        if (peek() == '/') {
            ++at;
            // Zone files may give hours from -167 to 167.
            const auto time = clock(167);
            if (!time) return std::nullopt;
            w.time = *time;
        }
        return w;
    }
};

} // namespace

// Reads the whole text or gives none; leftover characters fail it. "CET-1CEST,M3.5.0,M10.5.0/3"
// gives a standard offset of 3600 and a summer offset of 7200.
std::optional<TimeZone::Rule> TimeZone::Rule::parse(std::string_view text) {
    RuleText r{text};
    Rule rule;
    if (!r.name()) return std::nullopt;
    // POSIX offsets count west of UTC.
    const auto standard = r.clock(24);
    if (!standard) return std::nullopt;
    rule.standard = -*standard;
    // A name and an offset alone make a rule without summer time.
    if (r.done()) return rule;
    if (!r.name()) return std::nullopt;
    // Summer time is one hour ahead unless the text gives its own offset.
    rule.summer = rule.standard + 3600;
    if (!r.done() && r.peek() != ',') {
        const auto summer = r.clock(24);
        if (!summer) return std::nullopt;
        rule.summer = -*summer;
    }
    if (r.done()) {
        // No dates given: the United States' rules, as POSIX leaves it to the implementation.
        rule.start = {When::Kind::monthWeekDay, 0, 3, 2, 7200};
        // The two dates are the second Sunday of March and the first Sunday of November, both at
        // 02:00 local time.
        rule.end = {When::Kind::monthWeekDay, 0, 11, 1, 7200};
        return rule;
    }
    if (r.peek() != ',') return std::nullopt;
    ++r.at;
    const auto start = r.when();
    if (!start || r.peek() != ',') return std::nullopt;
    ++r.at;
    const auto end = r.when();
    if (!end || !r.done()) return std::nullopt;
    rule.start = *start;
    rule.end = *end;
    return rule;
}

int TimeZone::Rule::offset(std::int64_t t) const {
    if (!summer) return standard;
    // Summer time starts at a local standard time and ends at a local summer time. The year of the local standard
    // time decides which year's changes apply; the one before and after cover moments near New Year.
    const std::int64_t year = yearOf((t + standard) / 86400 - ((t + standard) % 86400 < 0 ? 1 : 0));
    for (std::int64_t y : {year, year - 1, year + 1}) {
        // Each change is turned into UTC with the offset in force just before it: 02:00 at 3600
        // and 03:00 at 7200 both become 01:00 UTC.
        const std::int64_t begins = localMoment(start, y) - standard;
        const std::int64_t ends = localMoment(end, y) - *summer;
        // A start before the end makes one span that excludes its end. Otherwise summer covers
        // both ends of the year, and that test is limited to the moment's own year, because last
        // year's start lies before every moment of this one.
        if (begins < ends) {
            if (t >= begins && t < ends) return *summer;
        } else if (y == year && (t < ends || t >= begins)) {
            // Southern hemisphere: summer time spans New Year.
            return *summer;
        }
    }
    return standard;
}

// Parses the bytes of a zone file. A broken header, table or length gives none, while an
// unreadable closing rule only leaves the zone without one.
std::optional<TimeZone> TimeZone::fromZoneInfo(std::string identifier, std::string_view b) {
    constexpr std::size_t headerSize = 44;
    auto counts = [&](std::size_t at, std::uint32_t c[6]) {
        // The length test must come first, as the reads below assume a full header. The counts
        // start at byte 20, after the magic, the version and the reserved bytes.
        if (b.size() < at + headerSize || b.substr(at, 4) != "TZif") return false;
        for (int i = 0; i < 6; ++i) c[i] = be32(b, at + 20 + 4 * static_cast<std::size_t>(i));
        return true;
    };
    std::uint32_t c[6];
    if (!counts(0, c)) return std::nullopt;
    const char version = b[4];
    std::size_t at = 0;
    std::size_t timeSize = 4;
    // Uses whatever counts c holds at the time of the call, so it must run before counts()
    // overwrites them with the second header's.
    auto blockSize = [&](std::size_t ts) {
        // isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt
        return static_cast<std::size_t>(c[3]) * ts + c[3] + static_cast<std::size_t>(c[4]) * 6 + c[5] +
               static_cast<std::size_t>(c[2]) * (ts + 4) + c[1] + c[0];
    };
    if (version >= '2') {
        // From version 2 on, the data is repeated with 64-bit times behind a second header, so the
        // 32-bit block is only measured and skipped.
        at = headerSize + blockSize(4);
        if (!counts(at, c)) return std::nullopt;
        timeSize = 8;
    }
    const std::size_t data = at + headerSize;
    // This one length test covers all the table reads below. At least one type is needed because
    // the first gives the initial offset.
    if (c[4] == 0 || b.size() < data + blockSize(timeSize)) return std::nullopt;

    const std::size_t timeCount = c[3];
    const std::size_t typeCount = c[4];
    const std::size_t indexAt = data + timeCount * timeSize;
    const std::size_t typesAt = indexAt + timeCount;
    std::vector<int> typeOffsets(typeCount);
    for (std::size_t i = 0; i < typeCount; ++i) {
        // The cast to a signed 32-bit value keeps offsets west of UTC negative.
        typeOffsets[i] = static_cast<std::int32_t>(be32(b, typesAt + 6 * i));
    }
    auto transitions = std::make_shared<std::vector<std::int64_t>>();
    auto offsets = std::make_shared<std::vector<int>>();
    for (std::size_t i = 0; i < timeCount; ++i) {
        const std::int64_t moment = timeSize == 8 ? be64(b, data + 8 * i)
                                                  : static_cast<std::int32_t>(be32(b, data + 4 * i));
        const auto type = static_cast<unsigned char>(b[indexAt + i]);
        // The moments must rise strictly, as offset() searches them by halving, and the type must
        // index an existing entry.
        if (type >= typeCount || (!transitions->empty() && moment <= transitions->back())) return std::nullopt;
        transitions->push_back(moment);
        offsets->push_back(typeOffsets[type]);
    }
    TimeZone zone;
    if (version >= '2') {
        // The footer follows the second data block: a newline, the rule, a newline.
        const std::size_t footer = data + blockSize(timeSize);
        if (b.size() > footer && b[footer] == '\n') {
            const auto close = b.find('\n', footer + 1);
            if (close != std::string_view::npos && close > footer + 1) {
                // When the rule does not parse, the last transition's offset holds from then on.
                if (auto rule = Rule::parse(b.substr(footer + 1, close - footer - 1))) {
                    zone.rule = std::make_shared<const Rule>(*rule);
                }
            }
        }
    }
    zone.name = std::move(identifier);
    // The first type applies before the first transition.
    zone.initial = typeOffsets[0];
    zone.transitions = std::move(transitions);
    zone.offsets = std::move(offsets);
    return zone;
}

std::optional<TimeZone> TimeZone::named(std::string_view identifier) {
    // These two names are answered without a zone file, so they work where none is installed.
    if (identifier == "UTC" || identifier == "GMT") {
        TimeZone zone = utc();
        zone.name = std::string(identifier);
        return zone;
    }
    // The name must pass before it is joined to the folder path.
    if (!isPlainZoneName(identifier)) return std::nullopt;
    const auto bytes = readSmallFile(zoneFolder() / std::string(identifier));
    if (!bytes) return std::nullopt;
    return fromZoneInfo(std::string(identifier), *bytes);
}

TimeZone TimeZone::utc() { return fixed(0); }

TimeZone TimeZone::fixed(int offsetSeconds) {
    TimeZone zone;
    // The name carries plain seconds: an offset of 3600 gives "UTC3600" and -3600 gives
    // "UTC-3600".
    zone.name = offsetSeconds == 0 ? "UTC" : "UTC" + std::to_string(offsetSeconds);
    zone.initial = offsetSeconds;
    zone.transitions = std::make_shared<std::vector<std::int64_t>>();
    zone.offsets = std::make_shared<std::vector<int>>();
    return zone;
}

// The key is worked out anew on each call, so a changed TZ or a relinked /etc/localtime replaces
// the cached zone at the next call.
TimeZone TimeZone::current() {
    static std::mutex lock;
    static std::optional<std::pair<std::string, TimeZone>> cached;

    const char* tz = std::getenv("TZ");
    std::string key = tz ? "TZ=" + std::string(tz) : std::string();
    std::error_code error;
    // With the error argument a failed read does not throw but gives an empty path.
    if (!tz) key = "link=" + std::filesystem::read_symlink("/etc/localtime", error).string();

    std::lock_guard guard(lock);
    if (cached && cached->first == key) return cached->second;

    std::optional<TimeZone> zone;
    if (tz) {
        std::string_view name = tz;
        // POSIX allows a colon before the name.
        if (!name.empty() && name.front() == ':') name.remove_prefix(1);
        if (!name.empty() && name.front() == '/') {
            if (auto bytes = readSmallFile(std::string(name))) zone = fromZoneInfo(std::string(name), *bytes);
        } else if (!name.empty()) {
            zone = named(name);
        }
    } else if (auto bytes = readSmallFile("/etc/localtime")) {
        std::string name = "localtime";
        const std::string target = std::filesystem::read_symlink("/etc/localtime", error).string();
        // The 9 is the length of "zoneinfo/": a target ending in "zoneinfo/Europe/Paris" gives
        // "Europe/Paris".
        if (const auto cut = target.find("zoneinfo/"); cut != std::string::npos) name = target.substr(cut + 9);
        zone = fromZoneInfo(name, *bytes);
    }
    if (!zone) zone = utc();
    // The UTC fallback is cached as well, so a zone that cannot be read is not tried again while
    // the key stays the same.
    cached.emplace(key, *zone);
    return *zone;
}

int TimeZone::offset(double secondsSince1970) const {
    if (!std::isfinite(secondsSince1970)) return initial;
    // Rounding down keeps a moment half a second before a transition on the earlier side, also for
    // negative times.
    const double t = std::floor(secondsSince1970);
    // The rule takes over at the last transition itself, or covers all time when the table is
    // empty.
    if (rule && (!transitions || transitions->empty() || t >= static_cast<double>(transitions->back()))) {
        // Far moments are clamped; no zone rule means anything beyond some billions of years.
        const double bounded = std::clamp(t, -1e15, 1e15);
        return rule->offset(static_cast<std::int64_t>(bounded));
    }
    if (!transitions || transitions->empty()) return initial;
    // The last transition at or before the moment.
    auto after = std::upper_bound(transitions->begin(), transitions->end(), t,
                                  [](double value, std::int64_t moment) { return value < static_cast<double>(moment); });
    // No transition lies at or before the moment, so the initial offset applies.
    if (after == transitions->begin()) return initial;
    return (*offsets)[static_cast<std::size_t>(std::distance(transitions->begin(), after) - 1)];
}

double TimeZone::moment(double localSeconds) const {
    // At most one transition lies within fourteen hours of any local time, so the offsets on either side cover
    // every case.
    const int before = offset(localSeconds - 50400);
    const int after = offset(localSeconds + 50400);
    // The larger offset gives the earlier moment. When clocks go back and 02:30 happens twice,
    // both candidates are valid and the first occurrence wins.
    const double early = localSeconds - std::max(before, after);
    const double late = localSeconds - std::min(before, after);
    const bool earlyValid = early + offset(early) == localSeconds;
    const bool lateValid = late + offset(late) == localSeconds;
    if (earlyValid) return early;
    if (lateValid) return late;
    // The local time was skipped. For 02:30 in a change from 3600 to 7200 at 02:00, the earlier
    // offset gives 01:30 UTC, which the clock shows as 03:30.
    return localSeconds - before;
}

} // namespace fernlow::circle
