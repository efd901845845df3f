#pragma once

#include <cstdint>
#include <span>

namespace fernlow::circle {

// What a live link feeds into the shared flock of its room. The flock room answers it; the link knows nothing
// else of the flock.
class LinkFlock {
public:
    virtual ~LinkFlock() = default;
    // A record that is not a play envelope; true when it was the flock's (the link then hands it to nobody else).
    virtual bool receive(std::span<const std::uint8_t> record, double stamp) = 0;
    // One round trip of the link's own echo: the relay's stamp, the round-trip time and the local clock (seconds).
    virtual void sample(double stamp, double rtt, double at) = 0;
    // Every heartbeat of a connection, with whether any peer is present.
    virtual void heartbeat(bool peers) = 0;
    // The connection is gone.
    virtual void disconnect() = 0;
};

} // namespace fernlow::circle
