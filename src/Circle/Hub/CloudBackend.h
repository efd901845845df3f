#pragma once

#include "Circle/Store/PastureStore.h"
#include "Platform/CloudDatabase.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace fernlow::circle {

// The pasture store of an iCloud-shared pasture: one record zone, "Pasture", in its owner's private database,
// shared whole through one zone-wide share; each member keeps one "Member" record and a "Nudge" record per nudge
// sent, and everybody reads the whole zone. A Linux build carries no iCloud entitlement, so the program never makes
// one and hides the iCloud items; the store runs over any CloudContainer (tests use the in-process one).
class CloudBackend : public CircleBackend {
public:
    static constexpr std::string_view containerIdentifier = "iCloud.app.wendle.wallpaper";
    static constexpr const char* zoneName = "Pasture";
    static constexpr const char* subscriptionID = "pasture-changes";

    struct Made {
        platform::CloudRecord share;
        bool openRefused = false;
    };
    struct Accepted {
        platform::CloudZoneID zone;
        bool owner = false;
    };
    template <class T> using Completion = std::function<void(platform::Result<T>)>;

    // Whether this build may use the iCloud pasture at all; asked once per process.
    static bool isAvailableInThisBuild();
    // The text shown for an error of a pasture operation that is neither a pasture nor a pairing error.
    static std::string describe(const platform::Error& error);
    // The iCloud error code of an error, or none for errors of other kinds.
    static std::optional<int> errorCode(const platform::Error& error);

    static void myID(platform::CloudContainer& container, Completion<std::string> done);
    static void makeZone(platform::CloudContainer& container, Completion<platform::CloudZoneID> done,
                         const std::string& name = zoneName);
    static void existingShare(platform::CloudContainer& container,
                              std::function<void(std::optional<std::pair<platform::CloudZoneID, platform::CloudRecord>>)> done,
                              const std::string& name = zoneName);
    static void makeShare(platform::CloudContainer& container, const platform::CloudZoneID& zone,
                          const std::string& title, bool tryOpenLink, Completion<Made> done);
    static bool isOpen(const platform::CloudRecord& share);
    static void metadata(platform::CloudContainer& container, const std::string& url,
                         Completion<platform::CloudShareMetadata> done);
    static void accept(platform::CloudContainer& container, const platform::CloudShareMetadata& metadata,
                       Completion<Accepted> done);

    CloudBackend(std::shared_ptr<platform::CloudContainer> container, platform::CloudZoneID zone, bool isOwner);

    std::string label() const override;
    void publish(const CircleMember& member, Done<void> done) override;
    void send(const CircleNudge& nudge, Done<void> done) override;
    void fetch(Done<Fetched> done) override;
    void remove(const std::vector<std::string>& nudges, Done<void> done) override;

    void subscribe(Done<void> done);
    // The secret of the pasture's live link, none when it cannot be read.
    void liveSecret(std::function<void(std::optional<std::string>)> done);
    // Ends (owner) or leaves (member) the pasture.
    void leave(Done<void> done);

    const platform::CloudZoneID& zoneID() const { return zone_; }
    bool isOwner() const { return isOwner_; }

private:
    platform::CloudDatabase& database() const;
    void write(platform::CloudRecord record, Done<void> done);
    void readChanges(Done<Fetched> done);
    Fetched assemble() const;

    std::shared_ptr<platform::CloudContainer> container_;
    platform::CloudZoneID zone_;
    bool isOwner_;
    // Main thread only, so the operations that overlap never touch these at once.
    std::optional<std::string> token_;
    std::map<std::string, platform::CloudRecord> cache_;
    std::shared_ptr<CloudBackend*> self_ = std::make_shared<CloudBackend*>(this);
};

} // namespace fernlow::circle
