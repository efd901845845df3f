#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace fernlow::relay {

// What the relay counts for its operator's monitoring, written out as Prometheus text on GET "/metrics". It holds
// no room ids and no addresses: only totals, refusal reasons from a fixed list, and store timings by operation.
// The server thread's own.
class RelayMetrics {
public:
    // Why a connection or socket was refused or ended early by the relay.
    enum class Refusal { ticket, noRoom, limit, unavailable, connections, slowReader };
    // The store calls that answer through a callback, timed from call to answer.
    enum class StoreCall { keep, replay, registerCode, claimCode, count };

    void delivered() { ++deliveries_; }
    void refused(Refusal reason) { ++refusals_[reason]; }
    void storeAnswered(StoreCall call, double seconds);

    // The exposition text, with the gauges the hub knows at the moment.
    std::string text(std::size_t rooms, std::size_t members) const;

    static constexpr std::array<double, 12> bucketBounds{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                         0.05,   0.1,   0.25,   0.5,   1,     2.5};

private:
    struct Histogram {
        std::array<std::uint64_t, bucketBounds.size()> buckets{};
        std::uint64_t count = 0;
        double sum = 0;
    };

    std::uint64_t deliveries_ = 0;
    std::map<Refusal, std::uint64_t> refusals_;
    std::map<StoreCall, Histogram> store_;
};

} // namespace fernlow::relay
