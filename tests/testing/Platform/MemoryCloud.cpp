/*
 * Simulates a cloud record service in memory, shared by several users. container() gives each user
 * a container with a private and a shared database, and all of them work on the zones of the same
 * MemoryCloud. A request is counted, then takes a queued failure if there is one, and otherwise
 * acts on the data at once; its result is posted to the main run loop, where the callback receives
 * it. Saved and removed records are also noted by record() in their zone's log, from which
 * fetchChanges() works out what is new since a token.
 */
#include "Platform/MemoryCloud.h"

#include "Platform/CloudError.h"
#include "Platform/Crypto.h"
#include "Platform/RunLoop.h"

#include <cstdio>

namespace fernlow::platform {

namespace {

// std::function needs a callable that can be copied, so the result sits behind a shared pointer
// and the lambda can be copied whatever T is. The result is moved out when the lambda runs, so it
// is good for one run.
template <class T> void later(std::function<void(Result<T>)> done, Result<T> result) {
    auto held = std::make_shared<Result<T>>(std::move(result));
    RunLoop::main().post([done = std::move(done), held] { done(std::move(*held)); });
}

// Ten random bytes give twenty hex digits; a byte of 10 becomes "0a". The buffer has room for two
// digits and the terminating zero.
std::string randomTail() {
    const auto bytes = Crypto::randomBytes(10);
    std::string text;
    for (std::uint8_t byte : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

} // namespace

// One user's view of the cloud in one scope. The pointer back is weak because the cloud holds the
// containers, and through them the databases; a strong one would form a cycle that keeps them all
// alive. The cloud has to be alive whenever a request is made.
class MemoryCloudDatabase : public CloudDatabase {
public:
    MemoryCloudDatabase(std::weak_ptr<MemoryCloud> cloud, std::string user, Scope scope)
        : cloud_(std::move(cloud)), user_(std::move(user)), scope_(scope) {}

    void saveZone(const CloudZoneID& zone, Done<void> done) override {
        MemoryCloud* cloud = begin();
        // Taken before anything is changed, so a request that fails this way leaves the zones as
        // they were.
        if (auto failure = cloud->takeFailure()) return later<void>(std::move(done), *failure);
        if (scope_ != Scope::privateDatabase) return later<void>(std::move(done), CloudError::make(CloudError::serverRejectedRequest, "Zones are made in the private database"));
        // A zone that already exists keeps its records, and saving it again succeeds.
        cloud->zones_.try_emplace(real(zone));
        later<void>(std::move(done), {});
    }

    void deleteZone(const CloudZoneID& zone, Done<void> done) override {
        MemoryCloud* cloud = begin();
        if (auto failure = cloud->takeFailure()) return later<void>(std::move(done), *failure);
        const CloudZoneID id = real(zone);
        // Evaluated left to right, so erase() is reached only for the user's own zone in the
        // private database. It returns 0 for an unknown zone, which ends in the same error.
        if (scope_ != Scope::privateDatabase || id.ownerName != user_ || !cloud->zones_.erase(id)) {
            return later<void>(std::move(done), CloudError::make(CloudError::zoneNotFound, "Zone not found"));
        }
        later<void>(std::move(done), {});
    }

    void modifyRecords(std::vector<CloudRecord> save, std::vector<CloudRecordID> remove,
                       Done<RecordResults> done) override {
        MemoryCloud* cloud = begin();
        if (auto failure = cloud->takeFailure()) return later<RecordResults>(std::move(done), *failure);
        RecordResults results;
        // Records are saved one by one: one in an unreachable zone gets an error under its own
        // name while the others go through, and the request as a whole still succeeds.
        for (CloudRecord& record : save) {
            MemoryCloud::Zone* zone = reachable(record.id.zone);
            const std::string name = record.id.recordName;
            if (!zone) {
                results.emplace(name, CloudError::make(CloudError::zoneNotFound, "Zone not found"));
                continue;
            }
            // A share saved without a link gets one before it is stored, so both the stored record
            // and the one in the results carry it.
            if (record.recordType == CloudRecord::shareType && record.share && record.share->url.empty()) {
                record.share->url = "https://icloud.example/share/" + randomTail();
            }
            // Stored with the owner's real name, because the currentUser placeholder would mean
            // somebody else to another user who reads the record.
            record.id.zone = real(record.id.zone);
            zone->records[name] = record;
            cloud->record(*zone, name, false);
            results.emplace(name, record);
        }
        for (const CloudRecordID& id : remove) {
            const CloudZoneID zoneID = real(id.zone);
            MemoryCloud::Zone* zone = reachable(id.zone);
            // Removals that find no zone or no record are passed over without an error; only a
            // record that was really erased enters the log.
            if (!zone) continue;
            if (id.recordName == CloudRecord::zoneWideShareName && zoneID.ownerName != user_) {
                // A participant deleting the share leaves it.
                zone->participants.erase(user_);
                continue;
            }
            if (zone->records.erase(id.recordName)) cloud->record(*zone, id.recordName, true);
        }
        later<RecordResults>(std::move(done), std::move(results));
    }

    void fetchRecord(const CloudRecordID& id, Done<CloudRecord> done) override {
        MemoryCloud* cloud = begin();
        if (auto failure = cloud->takeFailure()) return later<CloudRecord>(std::move(done), *failure);
        MemoryCloud::Zone* zone = reachable(id.zone);
        if (!zone) return later<CloudRecord>(std::move(done), CloudError::make(CloudError::zoneNotFound, "Zone not found"));
        const auto found = zone->records.find(id.recordName);
        if (found == zone->records.end()) {
            return later<CloudRecord>(std::move(done), CloudError::make(CloudError::unknownItem, "Record not found"));
        }
        later<CloudRecord>(std::move(done), found->second);
    }

    void fetchChanges(const CloudZoneID& zoneID, std::optional<std::string> token, Done<Changes> done) override {
        MemoryCloud* cloud = begin();
        if (auto failure = cloud->takeFailure()) return later<Changes>(std::move(done), *failure);
        MemoryCloud::Zone* zone = reachable(zoneID);
        if (!zone) return later<Changes>(std::move(done), CloudError::make(CloudError::zoneNotFound, "Zone not found"));
        std::int64_t since = 0;
        if (token) {
            int generation = -1;
            long long seq = 0;
            // A token is "generation:sequence". With "2:7" in a cloud at generation 2, log entries
            // from 8 on are reported; at another generation, or with text that does not parse, the
            // token counts as expired.
            if (std::sscanf(token->c_str(), "%d:%lld", &generation, &seq) != 2 || generation != cloud->generation_) {
                return later<Changes>(std::move(done), CloudError::make(CloudError::changeTokenExpired, "Change token expired"));
            }
            since = seq;
        }
        Changes changes;
        std::map<std::string, bool> latest;
        for (const MemoryCloud::Change& change : zone->log) {
            // The log is in ascending order, so the last entry for a name wins: a record saved,
            // deleted and saved again since the token is reported once, as modified.
            if (change.seq > since) latest[change.name] = change.deleted;
        }
        for (const auto& [name, deleted] : latest) {
            const auto found = zone->records.find(name);
            if (deleted || found == zone->records.end()) changes.deleted.push_back(CloudRecordID{name, real(zoneID)});
            else changes.modified.push_back(found->second);
        }
        // Uses the cloud's latest number rather than the zone's. Nothing is missed, since a later
        // change in any zone gets a higher one.
        changes.token = std::to_string(cloud->generation_) + ":" + std::to_string(cloud->seq_);
        later<Changes>(std::move(done), std::move(changes));
    }

    void saveSubscription(const std::string&, Done<void> done) override {
        MemoryCloud* cloud = begin();
        if (auto failure = cloud->takeFailure()) return later<void>(std::move(done), *failure);
        later<void>(std::move(done), {});
    }

private:
    // Counts the request, including one that then fails. The returned pointer does not keep the
    // cloud alive, so someone else must own it until the request returns.
    MemoryCloud* begin() const {
        auto cloud = cloud_.lock();
        ++cloud->requests_;
        return cloud.get();
    }
    // Replaces the currentUser placeholder with this user: for "userA", a zone "notes" of
    // currentUser becomes "notes" of "userA". Zones are keyed by the real owner, so lookups have
    // to pass through here first.
    CloudZoneID real(const CloudZoneID& zone) const {
        if (zone.ownerName != currentUser) return zone;
        return CloudZoneID{zone.zoneName, user_};
    }
    // The zone, when this database may see it: the user's own in the private database, a shared one the user
    // takes part in in the shared database.
    MemoryCloud::Zone* reachable(const CloudZoneID& zone) const {
        auto cloud = cloud_.lock();
        const CloudZoneID id = real(zone);
        const auto found = cloud->zones_.find(id);
        if (found == cloud->zones_.end()) return nullptr;
        if (scope_ == Scope::privateDatabase) return id.ownerName == user_ ? &found->second : nullptr;
        return found->second.participants.contains(user_) ? &found->second : nullptr;
    }

    std::weak_ptr<MemoryCloud> cloud_;
    std::string user_;
    Scope scope_;
};

// One user's entry point to the cloud. Both databases are members, so a reference from database()
// is valid as long as the container lives.
class MemoryCloudContainer : public CloudContainer {
public:
    MemoryCloudContainer(std::weak_ptr<MemoryCloud> cloud, std::string user)
        : cloud_(cloud), user_(user), private_(cloud, user, CloudDatabase::Scope::privateDatabase),
          shared_(cloud, user, CloudDatabase::Scope::sharedDatabase) {}

    void accountAvailable(Done<bool> done) override {
        auto cloud = cloud_.lock();
        ++cloud->requests_;
        if (auto failure = cloud->takeFailure()) return later<bool>(std::move(done), *failure);
        // Being signed out is a successful answer of false, not an error.
        later<bool>(std::move(done), !cloud->signedOut_.contains(user_));
    }

    void userRecordName(Done<std::string> done) override {
        auto cloud = cloud_.lock();
        ++cloud->requests_;
        if (auto failure = cloud->takeFailure()) return later<std::string>(std::move(done), *failure);
        // The reported name has an underscore in front, while zone owners are compared by the bare
        // user name.
        later<std::string>(std::move(done), "_" + user_);
    }

    CloudDatabase& database(CloudDatabase::Scope scope) override {
        return scope == CloudDatabase::Scope::privateDatabase ? static_cast<CloudDatabase&>(private_) : shared_;
    }

    void shareMetadata(const std::string& url, Done<CloudShareMetadata> done) override {
        auto cloud = cloud_.lock();
        ++cloud->requests_;
        if (auto failure = cloud->takeFailure()) return later<CloudShareMetadata>(std::move(done), *failure);
        // Looks through the zones of all owners, since a user who opens a link need not take part
        // in the zone yet.
        for (const auto& [id, zone] : cloud->zones_) {
            const auto share = zone.records.find(CloudRecord::zoneWideShareName);
            if (share == zone.records.end() || !share->second.share || share->second.share->url != url) continue;
            CloudShareMetadata metadata;
            metadata.zone = id;
            metadata.role = id.ownerName == user_ ? CloudShareMetadata::Role::owner : CloudShareMetadata::Role::participant;
            metadata.status = zone.participants.contains(user_) ? CloudShareMetadata::Participation::accepted
                                                                 : CloudShareMetadata::Participation::pending;
            return later<CloudShareMetadata>(std::move(done), metadata);
        }
        later<CloudShareMetadata>(std::move(done), CloudError::make(CloudError::unknownItem, "No share has this link"));
    }

    void accept(const CloudShareMetadata& metadata, Done<void> done) override {
        auto cloud = cloud_.lock();
        ++cloud->requests_;
        if (auto failure = cloud->takeFailure()) return later<void>(std::move(done), *failure);
        const auto zone = cloud->zones_.find(metadata.zone);
        if (zone == cloud->zones_.end()) {
            return later<void>(std::move(done), CloudError::make(CloudError::zoneNotFound, "Zone not found"));
        }
        // From here on reachable() finds the zone in this user's shared database. Accepting again
        // changes nothing.
        zone->second.participants.insert(user_);
        later<void>(std::move(done), {});
    }

private:
    std::weak_ptr<MemoryCloud> cloud_;
    std::string user_;
    MemoryCloudDatabase private_;
    MemoryCloudDatabase shared_;
};

// Made on first use and then kept, so a user gets the same container each time. weak_from_this()
// gives a usable pointer only when the MemoryCloud is itself owned by a shared_ptr.
std::shared_ptr<CloudContainer> MemoryCloud::container(const std::string& user) {
    auto& held = containers_[user];
    if (!held) held = std::make_shared<MemoryCloudContainer>(weak_from_this(), user);
    return held;
}

// Failures are used up in queue order, one per request of whatever kind or user: with two queued,
// the next two requests fail and the third goes through.
std::optional<Error> MemoryCloud::takeFailure() {
    if (failures_.empty()) return std::nullopt;
    Error error = failures_.front();
    failures_.pop_front();
    return error;
}

// The number is shared by all zones, so a zone's log rises but may have gaps: writes to zones A, B
// and A numbered 8, 9 and 10 leave 8 and 10 in A. It is raised before use, so a token holding 10
// covers entry 10.
void MemoryCloud::record(Zone& zone, const std::string& name, bool deleted) {
    zone.log.push_back(Change{++seq_, name, deleted});
}

} // namespace fernlow::platform
