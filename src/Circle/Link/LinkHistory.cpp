/*
 * Turns each connection event into one text line and appends it to a list in the user defaults,
 * which is read afresh, trimmed and stored back on every call. The object holds no copy of the
 * log, so several histories can add to the same list in turn.
 */
#include "Circle/Link/LinkHistory.h"

#include "Platform/Crypto.h"

#include <cmath>
#include <ctime>

namespace fernlow::circle {

namespace {

std::string utcText(double secondsSince1970) {
    // Rounds down, so 1.9 gives second 1 and -0.5 gives second -1.
    const auto whole = static_cast<std::time_t>(std::floor(secondsSince1970));
    std::tm parts{};
    gmtime_r(&whole, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

} // namespace

std::string_view rawValue(LinkHistory::Event event) {
    switch (event) {
    case LinkHistory::Event::ready: return "ready";
    case LinkHistory::Event::retry: return "retry";
    case LinkHistory::Event::failure: return "failure";
    case LinkHistory::Event::recovered: return "recovered";
    case LinkHistory::Event::paused: return "paused";
    }
    // Reached only by a value outside the enumeration.
    return "failure";
}

LinkHistory::LinkHistory(std::string_view room, platform::Defaults& defaults, const platform::Clock& clock)
    : tag_(tagFor(room)), defaults_(defaults), clock_(clock) {}

std::string LinkHistory::tagFor(std::string_view room) {
    const std::string input = "diagnostics/1/" + std::string(room);
    const auto digest = platform::Crypto::sha256({reinterpret_cast<const std::uint8_t*>(input.data()), input.size()});
    static constexpr char hex[] = "0123456789abcdef";
    std::string tag;
    for (std::size_t i = 0; i < 8; ++i) {
        // The high half of the byte comes first: 0xa7 becomes "a7".
        tag += hex[digest[i] >> 4];
        tag += hex[digest[i] & 15];
    }
    return tag;
}

void LinkHistory::log(Event event, std::optional<LinkIssue> cause) {
    // An event without a cause leaves the last issue standing.
    if (cause) issue = cause;
    std::string line = utcText(clock_.now()) + " " + tag_ + " " + std::string(rawValue(event)) + " " +
                       (cause ? std::string(rawValue(*cause)) : std::string("-"));
    auto stored = lines(defaults_);
    stored.push_back(std::move(line));
    // With 161 lines the single oldest one goes.
    if (stored.size() > maxLines) stored.erase(stored.begin(), stored.end() - maxLines);
    platform::DefaultsValue::Array array;
    array.reserve(stored.size());
    for (auto& text : stored) array.emplace_back(std::move(text));
    defaults_.set(logKey, std::move(array));
}

std::vector<std::string> LinkHistory::lines(const platform::Defaults& defaults) {
    std::vector<std::string> result;
    const auto array = defaults.array(logKey);
    if (!array) return result;
    for (const auto& value : *array) {
        // Entries that are not text are skipped here, and so disappear from the store at the next
        // log call.
        if (const auto* text = value.get<std::string>()) result.push_back(*text);
    }
    return result;
}

} // namespace fernlow::circle
