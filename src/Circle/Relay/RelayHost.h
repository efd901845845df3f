#pragma once

#include "Platform/Defaults.h"

#include <string>
#include <string_view>

namespace fernlow::circle {

// The network endpoints of the relay service, the account relay, the pairing service and the accounts service.
// Their host names are settings (a host may carry ":port"); each value is computed on every use.
struct RelayHost {
    RelayHost() = delete;

    static constexpr std::string_view relayHostKey = "relay.host";
    static constexpr std::string_view accountRelayHostKey = "relay.accountHost";
    static constexpr std::string_view websiteHostKey = "relay.websiteHost";

    static constexpr std::string_view defaultRelayHost = "relay.fernlow.app";
    static constexpr std::string_view defaultAccountRelayHost = "account-relay.fernlow.app";
    static constexpr std::string_view defaultWebsiteHost = "fernlow.app";

    // "https://" and the relay's host, no trailing "/".
    static std::string base(const platform::Defaults& defaults = platform::Defaults::standard());
    // The WebSocket endpoint of relay groups and ordinary pairs: base with the scheme "wss" and the path "/v2".
    static std::string live(const platform::Defaults& defaults = platform::Defaults::standard());
    // The WebSocket endpoint of account-managed pairs: "wss://", the account relay's host, "/v3".
    static std::string accountSocket(const platform::Defaults& defaults = platform::Defaults::standard());
    // The pairing service: "https://", the relay's host, "/pair".
    static std::string pair(const platform::Defaults& defaults = platform::Defaults::standard());
    // "https://" and the product website's host, no trailing "/".
    static std::string accounts(const platform::Defaults& defaults = platform::Defaults::standard());

    // A setting that is not a plain host name with an optional port (letters, digits, ".", "-", "_", one ":port")
    // is not used; its default stands in.
    static bool isHost(std::string_view text);
};

} // namespace fernlow::circle
