#pragma once

#include "Wire/PlayWire.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace fernlow::circle::testing {

// The play envelopes among the texts a link wrote, opened with the pair's secret, in the order written: texts the
// secret does not open (the records of other rooms, the handshake) and plain texts that are no envelope are left out.
inline std::vector<PlayWire::Envelope> openedEnvelopes(const std::vector<std::string>& texts,
                                                       const std::string& secret) {
    std::vector<PlayWire::Envelope> out;
    for (const auto& text : texts) {
        auto plain = PlayWire(secret).open(text);
        if (!plain) continue;
        auto json = nlohmann::json::parse(plain->begin(), plain->end(), nullptr, false);
        auto envelope = PlayWire::Envelope::fromJson(json);
        if (envelope) out.push_back(envelope.value());
    }
    return out;
}

} // namespace fernlow::circle::testing
