/*
 * Builds, converts and judges the capability blocks that peers exchange. Every field stays
 * optional from JSON to struct and back, so a key the peer left out remains distinct from an empty
 * list or a false. Reading checks only types and the integer range; whether the values make sense
 * is decided later, by compatible() for the protocol range and display() for the version text.
 */
#include "Wire/LinkFeatures.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#ifndef FERNLOW_VERSION
// A build without a version reports "dev", which display() turns into none because it does not
// start with a digit.
#define FERNLOW_VERSION "dev"
#endif

namespace fernlow::circle {

LinkFeatures LinkFeatures::ours(std::optional<Uuid> replyTo, std::optional<bool> test) {
    LinkFeatures features;
    features.app = appVersion();
    features.low = version;
    features.high = version;
    // Peers look these words up by exact match in lists(), so "flock1" and "flock2" would be two
    // unrelated abilities.
    features.supports = std::vector<std::string>{"ack", "touch", "flock1", "lick2", "nuzzle"};
    features.replyTo = replyTo;
    features.test = test;
    return features;
}

const std::string& LinkFeatures::appVersion() {
    static const std::string text = [] {
        std::string value = FERNLOW_VERSION;
        return value.empty() ? std::string("dev") : value;
    }();
    return text;
}

// Only a well-formed range that starts above our version is refused: 2 to 3 fails, 1 to 5 passes.
// The upper end needs no comparison while version is 1, since high >= low >= 1 already holds by
// the last line.
bool LinkFeatures::compatible() const {
    if (!low || *low < 1) return true;
    if (!high || *high < *low) return true;
    return *low <= version;
}

std::optional<std::string> LinkFeatures::display() const {
    if (!app) return std::nullopt;
    const std::string& text = *app;
    int groups = 0;
    std::size_t i = 0;
    while (true) {
        std::size_t digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++digits;
            ++i;
        }
        // A group must have digits, so "1..2" and the trailing dot in "1.2." both end here with an
        // empty group, as does an empty text.
        if (digits < 1 || digits > 5) return std::nullopt;
        if (++groups > 4) return std::nullopt;
        if (i == text.size()) return text;
        if (text[i] != '.') return std::nullopt;
        ++i;
    }
}

bool LinkFeatures::lists(std::string_view ability) const {
    return supports && std::find(supports->begin(), supports->end(), ability) != supports->end();
}

nlohmann::json LinkFeatures::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    if (app) json["app"] = *app;
    if (low) json["low"] = *low;
    if (high) json["high"] = *high;
    if (supports) json["supports"] = *supports;
    if (replyTo) json["replyTo"] = replyTo->text();
    if (test) json["test"] = *test;
    return json;
}

platform::Result<LinkFeatures> LinkFeatures::fromJson(const nlohmann::json& json) {
    using platform::Error;
    if (!json.is_object()) return Error("A capability block is not an object");
    LinkFeatures features;
    if (auto it = json.find("app"); it != json.end()) {
        if (!it->is_string()) return Error("The capability block's app is not a text");
        features.app = it->get<std::string>();
    }
    for (const char* key : {"low", "high"}) {
        auto it = json.find(key);
        if (it == json.end()) continue;
        if (!it->is_number_integer()) return Error(std::string("The capability block's ") + key + " is not an integer");
        // The library stores large positive integers as unsigned; without this check
        // 9223372036854775808 would turn negative when read as a signed value.
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            return Error(std::string("The capability block's ") + key + " is out of range");
        }
        (std::string_view(key) == "low" ? features.low : features.high) = it->get<std::int64_t>();
    }
    if (auto it = json.find("supports"); it != json.end()) {
        if (!it->is_array()) return Error("The capability block's supports is not a list");
        std::vector<std::string> words;
        for (const auto& word : *it) {
            if (!word.is_string()) return Error("The capability block lists an ability that is not a text");
            words.push_back(word.get<std::string>());
        }
        features.supports = std::move(words);
    }
    if (auto it = json.find("replyTo"); it != json.end()) {
        // A key that is present but null is not treated as absent: it fails here like any other
        // non-string.
        auto id = it->is_string() ? Uuid::parse(it->get<std::string>()) : std::nullopt;
        if (!id) return Error("The capability block's replyTo is not a UUID");
        features.replyTo = *id;
    }
    if (auto it = json.find("test"); it != json.end()) {
        if (!it->is_boolean()) return Error("The capability block's test is not a Boolean");
        features.test = it->get<bool>();
    }
    return features;
}

} // namespace fernlow::circle
