/*
 * Forwards calls to the wrapped store and measures how long their answers take. Each call here
 * passes its callback through timed, which notes the start and returns a wrapper; when the inner
 * store invokes that, the elapsed time goes to the metrics and the answer to the caller's
 * callback.
 */
#include "RelayServer/TimedRoomStore.h"

#include <chrono>
#include <utility>

namespace fernlow::relay {

template <class... Args>
std::function<void(Args...)> TimedRoomStore::timed(RelayMetrics::StoreCall call, std::function<void(Args...)> done) {
    // Real time, not the service's clock: the latency is the machine's, whatever the tests do with the clock.
    const auto start = std::chrono::steady_clock::now();
    // The wrapper holds the metrics weakly, so a pending answer does not prolong their life, and
    // it does not capture this, so it can run after this object is gone.
    return [weak = std::weak_ptr<RelayMetrics>(metrics_), call, start, done = std::move(done)](Args... args) {
        // Counted in seconds: 250 ms is reported as 0.25. Recording before done runs leaves the
        // callback's own work out of the figure.
        if (auto metrics = weak.lock()) metrics->storeAnswered(call, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        done(std::forward<Args>(args)...);
    };
}

void TimedRoomStore::keep(const std::string& room, const std::string& key, const std::string& stamped, double seconds,
                          std::function<void(Kept)> done) {
    inner_.keep(room, key, stamped, seconds, timed(RelayMetrics::StoreCall::keep, std::move(done)));
}

void TimedRoomStore::replay(const std::string& room, std::function<void(std::optional<std::vector<std::string>>)> done) {
    inner_.replay(room, timed(RelayMetrics::StoreCall::replay, std::move(done)));
}

void TimedRoomStore::registerCode(const std::string& code, PairCode entry, double seconds,
                                  std::function<void(Registered)> done) {
    inner_.registerCode(code, std::move(entry), seconds, timed(RelayMetrics::StoreCall::registerCode, std::move(done)));
}

void TimedRoomStore::claimCode(const std::string& code, std::function<void(Claim)> done) {
    inner_.claimCode(code, timed(RelayMetrics::StoreCall::claimCode, std::move(done)));
}

void TimedRoomStore::count(const std::string& name, double window, int add,
                           std::function<void(std::optional<long long>)> done) {
    inner_.count(name, window, add, timed(RelayMetrics::StoreCall::count, std::move(done)));
}

} // namespace fernlow::relay
