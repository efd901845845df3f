#pragma once

#include "Records/Uuid.h"
#include "Circle/Relay/LinkEndpoint.h"
#include "Circle/Relay/PairingService.h"
#include "Platform/Defaults.h"
#include "Platform/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <string>

namespace fernlow::circle {

// The stored two-person pairing: the pair's secret, this side's relay ticket, which side made it, and, while the
// partner has not come, the invitation code and when it runs out.
struct Pairing {
    // A refused request to the pairing or accounts service, with its HTTP status (0 when the answer was not HTTP).
    struct Failure {
        int status = 0;

        std::string errorDescription() const;
        platform::Error error() const;
        operator platform::Error() const { return error(); }
        static std::optional<Failure> from(const platform::Error& error);

        friend bool operator==(const Failure&, const Failure&) = default;
    };

    // Seconds an invitation code of a new pair is good for.
    static constexpr double inviteLifetime = 300;

    Uuid secret;
    std::string access;
    bool host = false;
    std::optional<std::string> invite;
    std::optional<double> expires; // seconds since 1970
    std::optional<bool> managed;
    std::optional<bool> complete;

    // The account's word when it gave one, else whether the invitation is used up.
    bool joined() const;
    // "duo/" and the secret's upper-case text.
    std::string liveSecret() const;
    // The account relay's socket for a pair the account manages, else the relay's.
    LinkEndpoint config(const platform::Defaults& defaults = platform::Defaults::standard()) const;

    // Without a code makes a new pair and registers its code; with one claims that code. Fails with Failure, the
    // transport's error, or an unreadable reply.
    static void exchange(const PairingService& service, std::optional<std::string> code,
                         std::function<void(platform::Result<Pairing>)> done);

    // "secret", "access", "host", then "invite", "expires" (seconds since 2001-01-01), "managed" and "complete" when
    // present; the first three are required.
    nlohmann::json toJson() const;
    static platform::Result<Pairing> fromJson(const nlohmann::json& json);

    friend bool operator==(const Pairing&, const Pairing&) = default;
};

const std::error_category& pairingFailureCategory();

} // namespace fernlow::circle
