/*
 * Keeps the relay's running totals and writes them as Prometheus text. storeAnswered() files each
 * timing into a histogram for its operation, and text() reads these and the other counters without
 * changing them. Nothing here locks, so updates and text() must run on the same thread. An
 * operation or reason that has not occurred yet has no entry in its map, and text() writes zeros
 * for it.
 */
#include "RelayServer/RelayMetrics.h"

#include <cstdio>

namespace fernlow::relay {

namespace {

// These labels are part of the metric's identity, so renaming one starts a new series for whoever
// graphs it. A reason added to the enum needs a case here, or it is written as "other", and a
// place in the list text() walks, or it is not written at all.
const char* labelOf(RelayMetrics::Refusal reason) {
    switch (reason) {
    case RelayMetrics::Refusal::ticket: return "ticket";
    case RelayMetrics::Refusal::noRoom: return "no_room";
    case RelayMetrics::Refusal::limit: return "limit";
    case RelayMetrics::Refusal::unavailable: return "unavailable";
    case RelayMetrics::Refusal::connections: return "connections";
    case RelayMetrics::Refusal::slowReader: return "slow_reader";
    }
    return "other";
}

const char* labelOf(RelayMetrics::StoreCall call) {
    switch (call) {
    case RelayMetrics::StoreCall::keep: return "keep";
    case RelayMetrics::StoreCall::replay: return "replay";
    case RelayMetrics::StoreCall::registerCode: return "register_code";
    case RelayMetrics::StoreCall::claimCode: return "claim_code";
    case RelayMetrics::StoreCall::count: return "count";
    }
    return "other";
}

// Nine significant digits without trailing zeros, so the bucket bounds read as "0.0005", "1" and
// "2.5".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

} // namespace

void RelayMetrics::storeAnswered(StoreCall call, double seconds) {
    Histogram& histogram = store_[call];
    // Buckets are cumulative, as Prometheus expects: the comparison adds 1 to each bucket whose
    // bound is at least the time taken. An answer after 0.003 s raises the nine buckets from 0.005
    // to 2.5; one after 3 s raises none and shows only in the count.
    for (std::size_t i = 0; i < bucketBounds.size(); ++i) histogram.buckets[i] += seconds <= bucketBounds[i];
    ++histogram.count;
    histogram.sum += seconds;
}

std::string RelayMetrics::text(std::size_t rooms, std::size_t members) const {
    std::string out;
    out += "# HELP fernlow_relay_rooms Rooms with at least one socket on this relay process.\n"
           "# TYPE fernlow_relay_rooms gauge\n"
           "fernlow_relay_rooms " + std::to_string(rooms) + "\n";
    out += "# HELP fernlow_relay_members Room sockets open on this relay process.\n"
           "# TYPE fernlow_relay_members gauge\n"
           "fernlow_relay_members " + std::to_string(members) + "\n";
    out += "# HELP fernlow_relay_deliveries_total Texts handed to room sockets.\n"
           "# TYPE fernlow_relay_deliveries_total counter\n"
           "fernlow_relay_deliveries_total " + std::to_string(deliveries_) + "\n";
    out += "# HELP fernlow_relay_refusals_total Connections and sockets the relay refused or ended, by reason.\n"
           "# TYPE fernlow_relay_refusals_total counter\n";
    // Every reason is written, also at zero, so that a rate over it exists from the first scrape.
    for (const auto reason : {Refusal::ticket, Refusal::noRoom, Refusal::limit, Refusal::unavailable,
                              Refusal::connections, Refusal::slowReader}) {
        // Looked up with find(), since operator[] would insert an entry and cannot be used in a
        // const method.
        const auto found = refusals_.find(reason);
        out += std::string("fernlow_relay_refusals_total{reason=\"") + labelOf(reason) + "\"} " +
               std::to_string(found == refusals_.end() ? 0 : found->second) + "\n";
    }
    out += "# HELP fernlow_relay_store_seconds Time from a store call to its answer, by operation.\n"
           "# TYPE fernlow_relay_store_seconds histogram\n";
    for (const auto call : {StoreCall::keep, StoreCall::replay, StoreCall::registerCode, StoreCall::claimCode,
                            StoreCall::count}) {
        const auto found = store_.find(call);
        // An operation not called yet is written from an empty histogram, so its series also exist
        // from the first scrape.
        const Histogram histogram = found == store_.end() ? Histogram{} : found->second;
        const std::string operation = std::string("operation=\"") + labelOf(call) + "\"";
        for (std::size_t i = 0; i < bucketBounds.size(); ++i) {
            out += "fernlow_relay_store_seconds_bucket{" + operation + ",le=\"" + number(bucketBounds[i]) + "\"} " +
                   std::to_string(histogram.buckets[i]) + "\n";
        }
        // The +Inf bucket is the count itself, because every timing falls under it; storing it
        // apart would allow the two to differ.
        out += "fernlow_relay_store_seconds_bucket{" + operation + ",le=\"+Inf\"} " + std::to_string(histogram.count) + "\n";
        out += "fernlow_relay_store_seconds_sum{" + operation + "} " + number(histogram.sum) + "\n";
        out += "fernlow_relay_store_seconds_count{" + operation + "} " + std::to_string(histogram.count) + "\n";
    }
    return out;
}

} // namespace fernlow::relay
