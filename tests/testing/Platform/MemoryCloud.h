#pragma once

#include "Platform/CloudDatabase.h"

#include <deque>
#include <memory>
#include <set>

namespace fernlow::platform {

// An iCloud service in the process: users with their containers, zones with a change log, zone-wide shares with
// links, and participants who accepted them. There is no iCloud on Linux; this is what the iCloud pasture is
// tested against. Main thread only; completions are posted to the main run loop.
class MemoryCloud : public std::enable_shared_from_this<MemoryCloud> {
public:
    static std::shared_ptr<MemoryCloud> make() { return std::shared_ptr<MemoryCloud>(new MemoryCloud()); }

    // The container of a user, made on first use.
    std::shared_ptr<CloudContainer> container(const std::string& user);

    // Test controls: the next request of any kind fails with this error; a user without an account.
    void failNext(Error error) { failures_.push_back(std::move(error)); }
    void signOut(const std::string& user) { signedOut_.insert(user); }
    // Every change token handed out so far stops being accepted.
    void expireTokens() { ++generation_; }
    int requests() const { return requests_; }

private:
    friend class MemoryCloudContainer;
    friend class MemoryCloudDatabase;

    struct Change {
        std::int64_t seq = 0;
        std::string name;
        bool deleted = false;
    };
    struct Zone {
        std::map<std::string, CloudRecord> records;
        std::vector<Change> log;
        std::set<std::string> participants;
    };

    MemoryCloud() = default;
    std::optional<Error> takeFailure();
    void record(Zone& zone, const std::string& name, bool deleted);

    std::map<std::string, std::shared_ptr<CloudContainer>> containers_;
    std::map<CloudZoneID, Zone> zones_;
    std::deque<Error> failures_;
    std::set<std::string> signedOut_;
    std::int64_t seq_ = 0;
    int generation_ = 0;
    int requests_ = 0;
};

} // namespace fernlow::platform
