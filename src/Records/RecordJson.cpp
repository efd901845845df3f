/*
 * Reads typed values out of JSON objects, giving none instead of throwing when a value is missing
 * or of the wrong kind. The readers share one lookup and test the kind before they convert. The
 * whole-number readers refuse a value that does not fit rather than round or wrap it.
 */
#include "Records/RecordJson.h"

#include <cmath>

namespace fernlow::circle {

namespace {

// The pointer refers into the caller's JSON and lasts only as long as that value does. A stored
// null comes back as a value, not as nullptr, so typed readers reject it by its kind.
const nlohmann::json* field(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

} // namespace

std::optional<std::string> RecordJson::text(const nlohmann::json& object, const char* key) {
    const auto* value = field(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::int64_t> RecordJson::integer(const nlohmann::json& object, const char* key) {
    const auto* value = field(object, key);
    if (!value) return std::nullopt;
    // This case must come first: the library's is_number_integer also holds for unsigned values,
    // and 2^63 read as signed would turn negative.
    if (value->is_number_unsigned()) {
        const auto v = value->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) {
        // -2^63 itself fits, so the lower bound is included and the upper one is not.
        const double v = value->get<double>();
        // Doubles at and beyond 2^63 do not fit; the bound is exact in binary.
        if (!std::isfinite(v) || std::trunc(v) != v || v < -9223372036854775808.0 || v >= 9223372036854775808.0) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(v);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> RecordJson::unsignedInteger(const nlohmann::json& object, const char* key) {
    const auto* value = field(object, key);
    if (!value) return std::nullopt;
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    if (value->is_number_integer()) {
        // A value built in code from a signed integer can be non-negative and still be stored as
        // signed, so the sign is tested rather than assumed.
        const auto v = value->get<std::int64_t>();
        if (v < 0) return std::nullopt;
        return static_cast<std::uint64_t>(v);
    }
    if (value->is_number_float()) {
        const double v = value->get<double>();
        // The upper bound is 2^64, the first double that does not fit.
        if (!std::isfinite(v) || std::trunc(v) != v || v < 0 || v >= 18446744073709551616.0) return std::nullopt;
        return static_cast<std::uint64_t>(v);
    }
    return std::nullopt;
}

std::optional<double> RecordJson::number(const nlohmann::json& object, const char* key) {
    const auto* value = field(object, key);
    if (!value || !value->is_number()) return std::nullopt;
    // Integers beyond 2^53 may be rounded here.
    const double v = value->get<double>();
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<bool> RecordJson::boolean(const nlohmann::json& object, const char* key) {
    const auto* value = field(object, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<double> RecordJson::date(const nlohmann::json& object, const char* key, DateForm form) {
    const auto seconds = number(object, key);
    if (!seconds) return std::nullopt;
    // In the reference form a stored 100 becomes 978307300.
    return form == DateForm::secondsSince1970 ? *seconds : *seconds + referenceDateOffset;
}

// The inverse of date(), for writing.
double RecordJson::dateValue(double secondsSince1970, DateForm form) {
    return form == DateForm::secondsSince1970 ? secondsSince1970 : secondsSince1970 - referenceDateOffset;
}

// Also true when the value is not an object at all.
bool RecordJson::absent(const nlohmann::json& object, const char* key) {
    const auto* value = field(object, key);
    return !value || value->is_null();
}

} // namespace fernlow::circle
