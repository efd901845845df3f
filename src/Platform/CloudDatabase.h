#pragma once

#include "Platform/CloudRecord.h"
#include "Platform/Result.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::platform {

// One of a user's iCloud databases: the private one, holding the zones the user owns, or the shared one, holding
// the zones others shared with the user. Every operation completes later on the main run loop.
class CloudDatabase {
public:
    enum class Scope { privateDatabase, sharedDatabase };
    template <class T> using Done = std::function<void(Result<T>)>;

    struct Changes {
        std::vector<CloudRecord> modified;
        std::vector<CloudRecordID> deleted;
        std::string token;
        bool moreComing = false;
    };
    // Each saved or deleted record's own outcome, by record name.
    using RecordResults = std::map<std::string, Result<CloudRecord>>;

    // The zone owner name that stands for the user who asks.
    static constexpr const char* currentUser = "__defaultOwner__";

    virtual ~CloudDatabase() = default;

    virtual void saveZone(const CloudZoneID& zone, Done<void> done) = 0;
    virtual void deleteZone(const CloudZoneID& zone, Done<void> done) = 0;
    virtual void modifyRecords(std::vector<CloudRecord> save, std::vector<CloudRecordID> remove,
                               Done<RecordResults> done) = 0;
    virtual void fetchRecord(const CloudRecordID& id, Done<CloudRecord> done) = 0;
    // The zone's changes since the token (all of it without one).
    virtual void fetchChanges(const CloudZoneID& zone, std::optional<std::string> token, Done<Changes> done) = 0;
    virtual void saveSubscription(const std::string& id, Done<void> done) = 0;
};

// One user's iCloud container: the account, its two databases and the share links.
class CloudContainer {
public:
    template <class T> using Done = std::function<void(Result<T>)>;

    virtual ~CloudContainer() = default;

    virtual void accountAvailable(Done<bool> done) = 0;
    virtual void userRecordName(Done<std::string> done) = 0;
    virtual CloudDatabase& database(CloudDatabase::Scope scope) = 0;
    virtual void shareMetadata(const std::string& url, Done<CloudShareMetadata> done) = 0;
    virtual void accept(const CloudShareMetadata& metadata, Done<void> done) = 0;
};

} // namespace fernlow::platform
