/*
 * Passes what the live link reports on to the flock room for as long as that room exists;
 * afterwards a record counts as not received and the other calls do nothing.
 */
#include "Circle/Hub/FlockLink.h"

#include "Records/FlockRoom.h"

namespace fernlow::circle {

bool FlockLink::receive(std::span<const std::uint8_t> record, double stamp) {
    const auto room = room_.lock();
    return room && room->receive(record, stamp);
}

void FlockLink::sample(double stamp, double rtt, double at) {
    if (const auto room = room_.lock()) room->sample(stamp, rtt, at);
}

void FlockLink::heartbeat(bool peers) {
    if (const auto room = room_.lock()) room->heartbeat(peers);
}

void FlockLink::disconnect() {
    if (const auto room = room_.lock()) room->disconnect();
}

} // namespace fernlow::circle
