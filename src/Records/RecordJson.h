#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace fernlow::circle {

// How a carrier writes dates into the records it carries: the relay records and the folder store use seconds since
// 1970, the stores that follow the reference-date convention seconds since 2001-01-01 00:00 UTC.
enum class DateForm { secondsSince1970, secondsSinceReferenceDate };

// Seconds from 1970-01-01 to 2001-01-01, both UTC.
inline constexpr double referenceDateOffset = 978307200;

// Reading helpers shared by the records: each answers none when the key is absent or holds another kind of value.
struct RecordJson {
    RecordJson() = delete;

    static std::optional<std::string> text(const nlohmann::json& object, const char* key);
    // A whole number: an integer, or a float without a fraction, as some writers send integers.
    static std::optional<std::int64_t> integer(const nlohmann::json& object, const char* key);
    static std::optional<std::uint64_t> unsignedInteger(const nlohmann::json& object, const char* key);
    static std::optional<double> number(const nlohmann::json& object, const char* key);
    static std::optional<bool> boolean(const nlohmann::json& object, const char* key);
    // A date in the given form, as seconds since 1970.
    static std::optional<double> date(const nlohmann::json& object, const char* key, DateForm form);
    static double dateValue(double secondsSince1970, DateForm form);
    // True when the key is missing or null, which readers treat alike for optional fields.
    static bool absent(const nlohmann::json& object, const char* key);
};

} // namespace fernlow::circle
