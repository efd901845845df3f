/*
 * Parses replies of the accounts service and reads typed fields from them without throwing on bad
 * input. object() comes first and yields the JSON object; the optional readers then tell an absent
 * field from one of the wrong type, and the required readers build on them by turning absence into
 * an error. Errors made here share one category, which lets isUnreadable() tell them from
 * transport or status failures.
 */
#include "App/Account/AccountReplyJson.h"

#include <cmath>

namespace fernlow::app {

namespace {

class UnreadableCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "account-reply"; }
    std::string message(int) const override { return "the accounts service's reply cannot be read"; }
};

const std::error_category& unreadableCategory() {
    // Error categories compare by address, so there must be exactly one instance for
    // isUnreadable() to work.
    static const UnreadableCategory category;
    return category;
}

// Treats a missing key and a null value alike. The pointer refers into the given object and is
// valid only while that object lives unchanged.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

} // namespace

platform::Error AccountReplyJson::unreadable(std::string what) {
    // The value is not zero because an error_code of zero tests as no error.
    return platform::Error("The accounts service's reply cannot be read: " + what,
                           std::error_code(1, unreadableCategory()));
}

bool AccountReplyJson::isUnreadable(const platform::Error& error) { return error.code.category() == unreadableCategory(); }

platform::Result<nlohmann::json> AccountReplyJson::object(std::string_view body) {
    // The last argument turns exceptions off; malformed text then comes back as a discarded value.
    nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded()) return unreadable("not JSON");
    if (!json.is_object()) return unreadable("not an object");
    return json;
}

platform::Result<std::optional<std::string>> AccountReplyJson::optionalText(const nlohmann::json& object,
                                                                           const char* key) {
    const nlohmann::json* value = member(object, key);
    if (!value) return std::optional<std::string>();
    if (!value->is_string()) return unreadable(std::string("\"") + key + "\" is not text");
    return std::optional<std::string>(value->get<std::string>());
}

platform::Result<std::optional<bool>> AccountReplyJson::optionalBoolean(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = member(object, key);
    if (!value) return std::optional<bool>();
    if (!value->is_boolean()) return unreadable(std::string("\"") + key + "\" is not a Boolean");
    return std::optional<bool>(value->get<bool>());
}

platform::Result<std::optional<double>> AccountReplyJson::optionalNumber(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = member(object, key);
    if (!value) return std::optional<double>();
    // Integers count as numbers too, so 5 is read as 5.0.
    if (!value->is_number()) return unreadable(std::string("\"") + key + "\" is not a number");
    const double number = value->get<double>();
    if (!std::isfinite(number)) return unreadable(std::string("\"") + key + "\" is not finite");
    return std::optional<double>(number);
}

// A wrong type keeps the error of optionalText(), and absence or null becomes "missing". An empty
// string is present and passes, so callers that need content check for it themselves.
platform::Result<std::string> AccountReplyJson::text(const nlohmann::json& object, const char* key) {
    auto value = optionalText(object, key);
    if (!value) return value.error();
    if (!value.value()) return unreadable(std::string("\"") + key + "\" is missing");
    return std::move(*value.value());
}

platform::Result<bool> AccountReplyJson::boolean(const nlohmann::json& object, const char* key) {
    auto value = optionalBoolean(object, key);
    if (!value) return value.error();
    if (!value.value()) return unreadable(std::string("\"") + key + "\" is missing");
    // The first dereference opens the optional, so a false value is returned as false and not
    // mistaken for a missing one.
    return *value.value();
}

platform::Result<double> AccountReplyJson::number(const nlohmann::json& object, const char* key) {
    auto value = optionalNumber(object, key);
    if (!value) return value.error();
    // Tests presence, not the value: a zero is a valid number.
    if (!value.value()) return unreadable(std::string("\"") + key + "\" is missing");
    return *value.value();
}

} // namespace fernlow::app
