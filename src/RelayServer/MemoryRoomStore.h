#pragma once

#include "Platform/Clock.h"
#include "RelayServer/RelayConfig.h"
#include "RelayServer/RoomStore.h"

#include <cstdint>
#include <map>
#include <string>

namespace fernlow::relay {

// The store of a single relay process, in its memory: nothing to install, and everything is gone when the process
// ends. Operations complete before they return. Kept records are bounded per room (count and bytes) and over the
// whole process; expired records, codes and counters go at the next touch of their room or code, or at tidy().
class MemoryRoomStore : public RoomStore {
public:
    MemoryRoomStore(const RelayLimits& limits, const platform::Clock& clock);

    std::string label() const override { return "memory"; }
    void setLimits(const RelayLimits& limits) override { limits_ = limits; }
    bool available() const override { return true; }

    void setDelivery(Delivery delivery) override { delivery_ = std::move(delivery); }
    void watch(const std::string&) override {}
    void unwatch(const std::string&) override {}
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

    void tidy() override;

    // For tests and /health.
    std::size_t keptBytes() const { return totalBytes_; }
    std::size_t rooms() const { return rooms_.size(); }

private:
    struct Record {
        std::string stamped;
        double expires = 0;
        std::uint64_t order = 0;
    };
    struct Room {
        std::map<std::string, Record> records;
        std::size_t bytes = 0;
    };
    struct Code {
        PairCode entry;
        double expires = 0;
    };
    struct Counter {
        long long window = 0;
        long long count = 0;
        double expires = 0;
    };

    static std::size_t sizeOf(const std::string& key, const Record& record) {
        return key.size() + record.stamped.size();
    }
    void expire(const std::string& room);
    void erase(Room& room, std::map<std::string, Record>::iterator record);

    RelayLimits limits_;
    const platform::Clock& clock_;
    Delivery delivery_;
    std::map<std::string, Room> rooms_;
    std::size_t totalBytes_ = 0;
    std::uint64_t written_ = 0;
    std::map<std::string, Code> codes_;
    std::map<std::string, Counter> counters_;
};

} // namespace fernlow::relay
