#pragma once

#include "Platform/Result.h"

#include <optional>
#include <string>
#include <string_view>

namespace fernlow::app {

// The signed-in account as the accounts service gives it: the e-mail address, the account id, and this device's
// bearer token. The saved form is its JSON with the keys "email", "id" and "token" ("token" left out when absent).
struct Login {
    std::string email;
    std::string id;
    std::optional<std::string> token;

    // The length of every token the service hands out.
    static constexpr std::size_t tokenLength = 64;

    // Whether the token is there and of the service's length: what a saved or handed-off login must have.
    bool hasFullToken() const { return token && token->size() == tokenLength; }

    static platform::Result<Login> decode(std::string_view body);
    std::string encode() const;

    friend bool operator==(const Login&, const Login&) = default;
};

} // namespace fernlow::app
