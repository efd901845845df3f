#pragma once

#include "RelayServer/RelayMetrics.h"
#include "RelayServer/RoomStore.h"

#include <memory>
#include <utility>

namespace fernlow::relay {

// The store the hub and the desk talk to: the configured one, with the time from each call to its answer counted
// in the relay's metrics. A slow shared store shows there before its clients notice.
class TimedRoomStore : public RoomStore {
public:
    // An answer that comes after the server has gone is passed on untimed.
    TimedRoomStore(RoomStore& inner, std::shared_ptr<RelayMetrics> metrics) : inner_(inner), metrics_(std::move(metrics)) {}

    std::string label() const override { return inner_.label(); }
    bool available() const override { return inner_.available(); }
    void setDelivery(Delivery delivery) override { inner_.setDelivery(std::move(delivery)); }
    void setLost(std::function<void()> lost) override { inner_.setLost(std::move(lost)); }
    void watch(const std::string& room) override { inner_.watch(room); }
    void unwatch(const std::string& room) override { inner_.unwatch(room); }
    void publish(const std::string& room, const std::string& stamped) override { inner_.publish(room, stamped); }
    void keep(const std::string& room, const std::string& key, const std::string& stamped, double seconds,
              std::function<void(Kept)> done) override;
    void drop(const std::string& room, const std::string& key) override { inner_.drop(room, key); }
    void replay(const std::string& room, std::function<void(std::optional<std::vector<std::string>>)> done) override;
    void registerCode(const std::string& code, PairCode entry, double seconds,
                      std::function<void(Registered)> done) override;
    void claimCode(const std::string& code, std::function<void(Claim)> done) override;
    void count(const std::string& name, double window, int add,
               std::function<void(std::optional<long long>)> done) override;
    void tidy() override { inner_.tidy(); }
    void setLimits(const RelayLimits& limits) override { inner_.setLimits(limits); }

private:
    // Wraps a callback so that its answer is timed under the call's name.
    template <class... Args> std::function<void(Args...)> timed(RelayMetrics::StoreCall call, std::function<void(Args...)> done);

    RoomStore& inner_;
    std::shared_ptr<RelayMetrics> metrics_;
};

} // namespace fernlow::relay
