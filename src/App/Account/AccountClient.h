#pragma once

#include "Platform/HttpClient.h"
#include "Platform/Result.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace fernlow::app {

// The accounts service of the product website: an HTTPS POST of a small JSON object of texts to one of seven
// endpoints under "/auth/". A reply other than 200 fails with circle::Pairing::Failure carrying its status;
// transport failures pass through unchanged. It keeps no state between requests (no cookies, no cache), and never
// logs a body, a token or a code. Main thread only.
class AccountClient {
public:
    using Body = std::map<std::string, std::string>;
    using Done = std::function<void(platform::Result<std::string>)>;

    // The only endpoint names ever sent.
    static constexpr std::array<std::string_view, 7> endpoints = {"code",   "login",  "logout",  "me",
                                                                  "access", "invite", "handoff"};
    static constexpr double timeout = 12;
    // The longest reply taken; every reply of the service is a small object.
    static constexpr std::size_t responseLimit = 64 * 1024;

    // The client sends through http, or through platform::HttpClient::shared() at each request when it is null.
    // base gives the scheme and host of the service, without a trailing "/", at each request.
    AccountClient(platform::HttpClient* http, std::function<std::string()> base);

    static bool isAllowed(std::string_view endpoint);

    // Posts the body with the bearer token when one is given. done runs on the main loop, never inside post; an
    // endpoint outside the list fails with status 403 and sends nothing.
    void post(std::string_view endpoint, const Body& body, const std::optional<std::string>& bearer, Done done);

    // The request post would send, for the log-free tests of its form.
    platform::HttpRequest request(std::string_view endpoint, const Body& body,
                                  const std::optional<std::string>& bearer) const;

private:
    platform::HttpClient* http_;
    std::function<std::string()> base_;
};

} // namespace fernlow::app
