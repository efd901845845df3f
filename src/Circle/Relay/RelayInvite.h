#pragma once

#include "Records/Uuid.h"
#include "Circle/Relay/PairingService.h"
#include "Circle/Relay/RelayKeep.h"
#include "Platform/Result.h"

#include <functional>
#include <string>

namespace fernlow::circle {

// An invitation into a relay group through the pairing service: the owner registers a six-digit code for the
// group's secret, the joiner claims it.
struct RelayInvite {
    struct Issued {
        std::string code;
        std::string access;
    };
    struct Claimed {
        Uuid secret;
        std::string access;
    };

    // A taken code is drawn again with the same secret and room, at most three times.
    static void request(const PairingService& service, const RelayKeep& keep,
                        std::function<void(platform::Result<Issued>)> done);
    // Claims once; whether the code was a group's or a pair's shows in the secret's group mark.
    static void claim(const PairingService& service, const std::string& code,
                      std::function<void(platform::Result<Claimed>)> done);
};

} // namespace fernlow::circle
