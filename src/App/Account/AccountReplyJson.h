#pragma once

#include "Platform/Result.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace fernlow::app {

// Reading the accounts service's replies as strictly as a typed decoder would: a required key must be there with its
// kind, an optional key may be absent or null but never of another kind, and keys not asked for are ignored.
struct AccountReplyJson {
    AccountReplyJson() = delete;

    // The reply as a JSON object; an error for anything else.
    static platform::Result<nlohmann::json> object(std::string_view body);

    // Each fails for a missing key (required) or a value of another kind.
    static platform::Result<std::string> text(const nlohmann::json& object, const char* key);
    static platform::Result<bool> boolean(const nlohmann::json& object, const char* key);
    static platform::Result<double> number(const nlohmann::json& object, const char* key);
    static platform::Result<std::optional<std::string>> optionalText(const nlohmann::json& object, const char* key);
    static platform::Result<std::optional<bool>> optionalBoolean(const nlohmann::json& object, const char* key);
    static platform::Result<std::optional<double>> optionalNumber(const nlohmann::json& object, const char* key);

    // The error of an unreadable reply.
    static platform::Error unreadable(std::string what);
    static bool isUnreadable(const platform::Error& error);
};

} // namespace fernlow::app
