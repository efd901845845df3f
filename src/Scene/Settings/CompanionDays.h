#pragma once

#include "Records/Calendar.h"
#include "Platform/Defaults.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fernlow::scene {

// The per-day record of the last seven days of use: time the wallpaper was active, meadow clicks, friend actions,
// time online with each friend and when each friend was last seen. Stored as JSON data under
// "usage.companions.v1". The usage counter owns the one instance and counts clicks and friend actions into it; the
// companion panels sample and read it.
class CompanionDays {
public:
    static constexpr const char* storageKey = "usage.companions.v1";
    static constexpr std::size_t keptDays = 7;

    struct Day {
        double id = 0; // the start of the day (local midnight under the store's calendar), seconds since 1970
        double active = 0;
        std::int64_t clicks = 0;
        std::int64_t actions = 0;
        // Friend key to seconds online together that day.
        std::map<std::string, double, std::less<>> shared;
        // Friend key to the last moment that day the friend was online (seconds since 1970).
        std::map<std::string, double, std::less<>> seen;

        friend bool operator==(const Day&, const Day&) = default;
    };

    // Reads the stored days (an absent or unreadable record is an empty history), rolls them forward to `now`
    // and writes the normalised record back.
    CompanionDays(platform::Defaults& defaults, circle::Calendar calendar = circle::Calendar::autoupdatingCurrent(),
                  std::optional<double> now = std::nullopt);

    // Counts one friend action (true) or meadow click (false) on the day of the date and saves at once.
    void event(bool friendAction, std::optional<double> date = std::nullopt);

    // One sample of the usage state: whether the wallpaper is active, who is online with the user, the wall-clock
    // date and the system uptime. The time since the previous sample is credited to the state of that sample,
    // unless it was 10 seconds or more, the clock went back, or the two clocks disagree (a sleep in between).
    //
    // When the wall clock moved more than a minute away from what the uptime allows (the clock was set, a year ahead
    // or a day back), the date is not trusted: the days the roll would drop are held, still stored, and come back
    // if the date returns. The next midnight that passes with both clocks agreeing, or the next start, confirms
    // the date and lets them go. True when the sample wrote the record to the store.
    bool update(bool active, const std::set<std::string>& online, std::optional<double> date, double uptime);
    // Exactly seven days, oldest first, ending with the day of the date; days not kept come back as zero days.
    std::vector<Day> week(double endingOn) const;
    // When the friend was last seen online in the newest kept day that saw them.
    std::optional<double> lastSeen(std::string_view friendKey) const;
    // Forgets the friends everywhere, as when a pasture is left, and saves at once.
    void forget(const std::set<std::string>& friendKeys);
    // A state change or at most this many seconds of uptime between writes.
    static constexpr double saveInterval = 30;

    // The kept days, oldest first; at most seven, the last one the day most recently rolled to.
    const std::vector<Day>& days() const { return days_; }
    // Days the roll would have dropped while the date was not trusted, oldest first.
    const std::vector<Day>& held() const { return held_; }
    // A disagreement of the clocks beyond this many seconds makes the date untrusted.
    static constexpr double clockJump = 60;

    // The stored form: one compact JSON array, a day per object, dates as seconds since 2001-01-01 UTC.
    static std::optional<std::string> encode(const std::vector<Day>& days);
    // None when anything in it is missing, of the wrong type or not JSON.
    static std::optional<std::vector<Day>> decode(std::string_view text);

private:
    void roll(double date);
    void add(double seconds, std::size_t day);
    bool save();

    platform::Defaults& defaults_;
    const circle::Calendar calendar_;
    std::vector<Day> days_;
    std::vector<Day> held_;
    bool dateTrusted_ = true;
    // The start of the day after the newest kept day: an earlier date that is not before that day needs no roll.
    double nextDay_ = -1e300;
    bool dirty_ = false;
    struct Sample {
        double wall;
        double uptime;
    };
    std::optional<Sample> last_;
    bool active_ = false;
    std::set<std::string> online_;
    double nextSave_ = 0;
};

} // namespace fernlow::scene
