#pragma once

#include "Circle/Link/LinkFlock.h"

#include <memory>

namespace fernlow::circle {

class FlockRoom;

// What the live link feeds the flock room of its room. The room is held weakly, so a link that outlives the
// hub's room feeds nobody.
class FlockLink : public LinkFlock {
public:
    explicit FlockLink(std::weak_ptr<FlockRoom> room) : room_(std::move(room)) {}

    bool receive(std::span<const std::uint8_t> record, double stamp) override;
    void sample(double stamp, double rtt, double at) override;
    void heartbeat(bool peers) override;
    void disconnect() override;

private:
    std::weak_ptr<FlockRoom> room_;
};

} // namespace fernlow::circle
