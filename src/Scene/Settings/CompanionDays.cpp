/*
 * Credits time and events to calendar days and keeps the record in the defaults store. Every
 * sample or event first rolls the days so that the last entry is the day of its date, then changes
 * that entry and marks the record dirty. A sample pays the elapsed time to the state remembered
 * from the sample before, and only then replaces that state. Days that fall outside the window are
 * dropped while the date is trusted and set aside while it is not; saving writes both groups as
 * one sorted list.
 */
#include "Scene/Settings/CompanionDays.h"

#include "Records/RecordJson.h"
#include "Platform/Clock.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace fernlow::scene {

namespace {

using circle::RecordJson;
using circle::referenceDateOffset;

// JSON has no form for NaN or infinity: the library would write null, which decode refuses
// together with the whole record.
bool allFinite(const CompanionDays::Day& day) {
    if (!std::isfinite(day.id) || !std::isfinite(day.active)) return false;
    for (const auto& [key, value] : day.shared) {
        if (!std::isfinite(value)) return false;
    }
    for (const auto& [key, value] : day.seen) {
        if (!std::isfinite(value)) return false;
    }
    return true;
}

// One value that is not a number voids the whole map. The shift is added to each value: 0 for
// durations, the reference date offset for moments, which are stored relative to 2001 but kept
// relative to 1970.
std::optional<std::map<std::string, double, std::less<>>> numberMap(const nlohmann::json& object, const char* key,
                                                                    double shift) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_object()) return std::nullopt;
    std::map<std::string, double, std::less<>> out;
    for (const auto& [name, value] : found->items()) {
        if (!value.is_number()) return std::nullopt;
        out[name] = value.get<double>() + shift;
    }
    return out;
}

} // namespace

CompanionDays::CompanionDays(platform::Defaults& defaults, circle::Calendar calendar, std::optional<double> now)
    : defaults_(defaults), calendar_(std::move(calendar)) {
    if (const auto data = defaults_.data(storageKey)) {
        const std::string text(data->begin(), data->end());
        if (auto stored = decode(text)) days_ = std::move(*stored);
    }
    // The first roll runs in full because nextDay_ starts far in the past. The date counts as
    // trusted at this point, so stored days outside the window are let go here rather than held.
    roll(now ? *now : platform::systemClock().now());
    save();
}

void CompanionDays::event(bool friendAction, std::optional<double> date) {
    roll(date ? *date : platform::systemClock().now());
    Day& today = days_.back();
    if (friendAction) {
        today.actions += 1;
    } else {
        today.clicks += 1;
    }
    dirty_ = true;
    save();
}

// The order matters: judge the clocks, credit the elapsed time to the old state, roll, mark who is
// online now, save, and last remember the new state. The first sample has nothing to measure
// against and credits no time.
bool CompanionDays::update(bool active, const std::set<std::string>& online, std::optional<double> date,
                           double uptime) {
    const double now = date ? *date : platform::systemClock().now();
    if (last_) {
        const double d = uptime - last_->uptime;
        const double w = now - last_->wall;
        // If the wall clock moved 3600 seconds while the uptime moved 5, they differ by 3595, well
        // over the limit of 60.
        if (std::fabs(w - d) > clockJump) {
            dateTrusted_ = false;
        } else if (!dateTrusted_ && d > 0 && std::fabs(d - w) < 1 &&
                   calendar_.startOfDay(now) != calendar_.startOfDay(last_->wall)) {
            // A midnight that really passed: the date is the true one again.
            dateTrusted_ = true;
            // An event may already have rolled past this midnight. Without the reset, the quick
            // return in roll would then leave the held days in place.
            nextDay_ = -1e300;
        }
        // With the user inactive and nobody online in the previous sample there is nobody to
        // credit, so the step is skipped.
        if (d > 0 && d < 10 && w >= 0 && std::fabs(d - w) < 1 && (active_ || !online_.empty())) {
            const double s = now - calendar_.startOfDay(now);
            // Example: samples 4 seconds apart, the later one 3 seconds after midnight. Then s is
            // 3 and d is 4, so today gets 3 seconds and the old day d - s = 1.
            const double part = std::min(s, d);
            if (d > s) {
                // The interval crossed midnight: the old day gets its share, when it is still kept.
                const double oldDay = calendar_.startOfDay(last_->wall);
                for (std::size_t i = days_.size(); i-- > 0;) {
                    if (days_[i].id == oldDay) {
                        add(d - s, i);
                        break;
                    }
                }
            }
            // Comes after the old day's share and before today's: rolling makes today the last
            // entry, which the next line relies on.
            roll(now);
            add(part, days_.size() - 1);
        }
    }
    roll(now);
    for (const std::string& key : online) {
        // Last seen follows the people online now, while shared time goes to those online at the
        // previous sample.
        days_.back().seen[key] = now;
        dirty_ = true;
    }
    bool saved = false;
    // Compared before the members are overwritten below, so a change of state is still visible
    // here.
    if (uptime >= nextSave_ || online != online_ || active != active_) {
        saved = save();
        nextSave_ = uptime + saveInterval;
    }
    active_ = active;
    online_ = online;
    last_ = Sample{now, uptime};
    return saved;
}

// Reads active_ and online_ as the previous sample left them. The index must come from the current
// days_, since a roll can reorder it.
void CompanionDays::add(double seconds, std::size_t index) {
    Day& day = days_[index];
    if (active_) day.active += seconds;
    for (const std::string& key : online_) day.shared[key] += seconds;
    dirty_ = true;
}

std::vector<CompanionDays::Day> CompanionDays::week(double endingOn) const {
    const double end = calendar_.startOfDay(endingOn);
    std::vector<Day> week;
    // The cast comes before the minus sign because keptDays is unsigned; offsets run from -6 to 0.
    // Stepping by calendar days rather than 86400 seconds keeps the ids on midnight when daylight
    // saving changes.
    for (int offset = -static_cast<int>(keptDays - 1); offset <= 0; ++offset) {
        const double id = calendar_.addingDays(offset, end);
        auto kept = std::find_if(days_.begin(), days_.end(), [id](const Day& day) { return day.id == id; });
        if (kept != days_.end()) {
            week.push_back(*kept);
        } else {
            Day zero;
            zero.id = id;
            week.push_back(std::move(zero));
        }
    }
    return week;
}

std::optional<double> CompanionDays::lastSeen(std::string_view friendKey) const {
    for (auto day = days_.rbegin(); day != days_.rend(); ++day) {
        if (auto found = day->seen.find(friendKey); found != day->seen.end()) return found->second;
    }
    return std::nullopt;
}

void CompanionDays::forget(const std::set<std::string>& friendKeys) {
    for (const std::string& key : friendKeys) {
        // Otherwise the next sample would credit time to the key and create its entry again.
        online_.erase(key);
        for (Day& day : days_) {
            day.shared.erase(key);
            day.seen.erase(key);
        }
    }
    dirty_ = true;
    save();
}

// Afterwards days_ is not empty, is sorted by id and ends with the day of the date. The quick
// return covers a date still within the newest day, but not while days are held under an untrusted
// date.
void CompanionDays::roll(double date) {
    if (date < nextDay_ && !days_.empty() && date >= days_.back().id && (dateTrusted_ || held_.empty())) return;
    const double start = calendar_.startOfDay(date);
    nextDay_ = calendar_.addingDays(1, start);
    // For a roll to the 10th this is the 4th. Days after the 10th, left by a clock that ran ahead,
    // fall outside as well.
    const double first = calendar_.addingDays(-static_cast<int>(keptDays - 1), start);
    // Held days come back when the date returns to them; they are kept apart again, or let go once it is trusted.
    for (Day& day : held_) {
        if (std::none_of(days_.begin(), days_.end(), [&](const Day& kept) { return kept.id == day.id; }))
            days_.push_back(std::move(day));
    }
    held_.clear();
    std::stable_sort(days_.begin(), days_.end(), [](const Day& a, const Day& b) { return a.id < b.id; });
    // The stable form keeps both groups oldest first.
    auto outside = std::stable_partition(days_.begin(), days_.end(),
                                         [&](const Day& day) { return day.id >= first && day.id <= start; });
    if (!dateTrusted_) held_.assign(std::make_move_iterator(outside), std::make_move_iterator(days_.end()));
    days_.erase(outside, days_.end());
    if (days_.empty() || days_.back().id != start) {
        Day fresh;
        fresh.id = start;
        days_.push_back(std::move(fresh));
    }
    dirty_ = true;
}

// True only when something was written. A failed encoding leaves dirty_ set, so a later call tries
// again.
bool CompanionDays::save() {
    if (!dirty_) return false;
    // What is held stays stored too: a loss is saved only once the date is trusted.
    std::vector<Day> stored = held_;
    stored.insert(stored.end(), days_.begin(), days_.end());
    std::stable_sort(stored.begin(), stored.end(), [](const Day& a, const Day& b) { return a.id < b.id; });
    const auto text = encode(stored);
    if (!text) return false;
    defaults_.set(storageKey, platform::DefaultsValue(platform::Data(text->begin(), text->end())));
    dirty_ = false;
    return true;
}

std::optional<std::string> CompanionDays::encode(const std::vector<Day>& days) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Day& day : days) {
        if (!allFinite(day)) return std::nullopt;
        nlohmann::ordered_json shared = nlohmann::ordered_json::object();
        for (const auto& [key, seconds] : day.shared) shared[key] = seconds;
        nlohmann::ordered_json seen = nlohmann::ordered_json::object();
        for (const auto& [key, at] : day.seen) seen[key] = at - referenceDateOffset;
        nlohmann::ordered_json object;
        object["id"] = day.id - referenceDateOffset;
        object["active"] = day.active;
        object["clicks"] = day.clicks;
        object["actions"] = day.actions;
        object["shared"] = std::move(shared);
        object["seen"] = std::move(seen);
        list.push_back(std::move(object));
    }
    try {
        return list.dump();
    } catch (const nlohmann::json::exception&) {
        // A friend key that is not UTF-8 cannot be written; the record stays dirty and is tried again.
        return std::nullopt;
    }
}

// All or nothing: one bad day rejects the list. Parsing does not throw; malformed text yields a
// discarded value, which fails the array test.
std::optional<std::vector<CompanionDays::Day>> CompanionDays::decode(std::string_view text) {
    const auto json = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (!json.is_array()) return std::nullopt;
    std::vector<Day> days;
    for (const auto& object : json) {
        if (!object.is_object()) return std::nullopt;
        const auto id = RecordJson::date(object, "id", circle::DateForm::secondsSinceReferenceDate);
        const auto active = RecordJson::number(object, "active");
        const auto clicks = RecordJson::integer(object, "clicks");
        const auto actions = RecordJson::integer(object, "actions");
        auto shared = numberMap(object, "shared", 0);
        auto seen = numberMap(object, "seen", referenceDateOffset);
        if (!id || !active || !clicks || !actions || !shared || !seen) return std::nullopt;
        // Filled by position, so the values must follow the declaration order of Day's fields.
        days.push_back(Day{*id, *active, *clicks, *actions, std::move(*shared), std::move(*seen)});
    }
    return days;
}

} // namespace fernlow::scene
