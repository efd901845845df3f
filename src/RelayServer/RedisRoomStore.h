#pragma once

#include "Platform/Clock.h"
#include "RelayServer/RedisConnection.h"
#include "RelayServer/RelayConfig.h"
#include "RelayServer/RoomStore.h"

#include <boost/asio/io_context.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fernlow::relay {

// The store shared by several relay processes through one Redis: a room's texts go out by PUBLISH on the room's
// channel, to which each process subscribes while it has members there; a kept record is a key of its own expiring
// with its seconds, listed in a sorted set of the room by a write counter (so replay keeps the write order); a code
// is a key with its lifetime, set only if absent and claimed by GETDEL, so one claim wins; counters are keys per
// window. The bounds of a room and of the whole relay are checked inside one script, so two processes cannot both
// squeeze in a record; the relay-wide count keeps each record's size and expiry beside the records, and the
// expired leave the count at the next keep or drop.
//
// Two connections: one for commands, one for the subscriptions. While either is down the store is unavailable:
// operations answer so at once, and the hub closes its sockets with "unavailable" when a connection is lost, since
// the room's traffic from other processes no longer reaches them.
class RedisRoomStore : public RoomStore {
public:
    RedisRoomStore(boost::asio::io_context& context, std::string host, int port, const RelayLimits& limits,
                   const platform::Clock& clock);
    ~RedisRoomStore() override;

    std::string label() const override { return "redis"; }
    void setLimits(const RelayLimits& limits) override { limits_ = limits; }
    bool available() const override;

    void setDelivery(Delivery delivery) override { delivery_ = std::move(delivery); }
    void setLost(std::function<void()> lost) override { lost_ = std::move(lost); }
    void watch(const std::string& room) override;
    void unwatch(const std::string& room) override;
    void publish(const std::string& room, const std::string& stamped) override;

    void keep(const std::string& room, const std::string& key, const std::string& stamped, double seconds,
              std::function<void(Kept)> done) override;
    void drop(const std::string& room, const std::string& key) override;
    void replay(const std::string& room, std::function<void(std::optional<std::vector<std::string>>)> done) override;

    void registerCode(const std::string& code, PairCode entry, double seconds,
                      std::function<void(Registered)> done) override;
    void claimCode(const std::string& code, std::function<void(Claim)> done) override;

    void count(const std::string& name, double window, int add,
               std::function<void(std::optional<long long>)> done) override;

private:
    void changed(bool up);
    // Runs a write to the room now, or after the writes held back for it.
    void inOrder(const std::string& room, std::function<void()> write);
    void release(const std::string& room);

    RelayLimits limits_;
    const platform::Clock& clock_;
    Delivery delivery_;
    std::function<void()> lost_;
    RedisConnection commands_;
    RedisConnection subscriptions_;
    // What this process wrote to a room while its subscription to the room was still on its way, in order: held
    // back until the subscription is answered, so that the room's members here hear their room's texts too.
    std::map<std::string, std::vector<std::function<void()>>> held_;
    std::shared_ptr<RedisRoomStore*> self_;
};

} // namespace fernlow::relay
