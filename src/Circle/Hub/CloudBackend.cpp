/*
 * Keeps a pasture in an iCloud record zone. The static functions work before a store exists: they
 * find the account, make the zone, create or read its share, and accept an invitation. An instance
 * then serves one zone through a local copy, cache_, keyed by record name. readChanges brings in
 * only what changed since token_, write and remove adjust the copy after the server agrees, and
 * assemble turns the whole copy into members and nudges. token_ and cache_ belong together:
 * resetting one without the other would lose or keep records wrongly.
 */
#include "Circle/Hub/CloudBackend.h"

#include "Circle/Store/CircleError.h"
#include "Platform/CloudError.h"
#include "Platform/Entitlements.h"
#include "Platform/RunLoop.h"
#include "Records/TimeZone.h"
#include "SceneBase/Text.h"

#include <algorithm>
#include <cctype>

namespace fernlow::circle {

using platform::CloudDatabase;
using platform::CloudDate;
using platform::CloudError;
using platform::CloudRecord;
using platform::CloudRecordID;
using platform::CloudShare;
using platform::CloudZoneID;

namespace {

// The translation of the store's failures: a missing account and a gone zone become the pasture's own errors.
platform::Error translate(const platform::Error& error) {
    // An error that carries no cloud code becomes 0, matches no case and is returned unchanged.
    switch (CloudError::code(error).value_or(0)) {
    case CloudError::notAuthenticated: return CircleError::noAccount().error();
    case CloudError::zoneNotFound:
    case CloudError::userDeletedZone: return CircleError::pastureGone().error();
    default: return error;
    }
}

// Tells a refusal of the public link from other failures, so that makeShare retries with a closed
// share only then. Besides the rejection code, the word "region" anywhere in the message counts,
// in any letter case. An error without a cloud code never does.
bool refusedOpenLink(const platform::Error& error) {
    const auto code = CloudError::code(error);
    if (!code) return false;
    if (*code == CloudError::serverRejectedRequest) return true;
    std::string text = error.message;
    // The parameter is unsigned char because tolower is undefined for negative values, which the
    // bytes of non-ASCII text can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text.find("region") != std::string::npos;
}

// The share of a whole zone has one fixed record name, so the zone alone is enough to find it
// again.
CloudRecordID shareID(const CloudZoneID& zone) { return CloudRecordID{CloudRecord::zoneWideShareName, zone}; }

} // namespace

bool CloudBackend::isAvailableInThisBuild() {
    // The entitlements are looked up on the first call, and the answer is kept for the life of the
    // process.
    static const bool available =
        platform::Entitlements::lists(platform::Entitlements::iCloudContainers, containerIdentifier);
    return available;
}

std::optional<int> CloudBackend::errorCode(const platform::Error& error) { return CloudError::code(error); }

// The four connection and load errors share one message that promises a retry. Codes not listed
// here show the error's own text.
std::string CloudBackend::describe(const platform::Error& error) {
    switch (CloudError::code(error).value_or(0)) {
    case CloudError::networkUnavailable:
    case CloudError::networkFailure:
    case CloudError::serviceUnavailable:
    case CloudError::requestRateLimited:
        return scene::L("暂时连不上 iCloud，稍后会自动重试", "iCloud is out of reach for now; trying again shortly");
    case CloudError::notAuthenticated: return CircleError::noAccount().errorDescription();
    default: return error.message;
    }
}

// Asks for the account first, so a signed-out user gets noAccount instead of a failure from the
// name lookup. The container is captured by reference and has to outlive the first answer.
void CloudBackend::myID(platform::CloudContainer& container, Completion<std::string> done) {
    container.accountAvailable([&container, done = std::move(done)](platform::Result<bool> available) mutable {
        if (!available) return done(available.error());
        if (!available.value()) return done(CircleError::noAccount().error());
        container.userRecordName(std::move(done));
    });
}

void CloudBackend::makeZone(platform::CloudContainer& container, Completion<CloudZoneID> done,
                            const std::string& name) {
    const CloudZoneID zone{name, CloudDatabase::currentUser};
    container.database(CloudDatabase::Scope::privateDatabase)
        .saveZone(zone, [zone, done = std::move(done)](platform::Result<void> saved) {
            if (!saved) return done(saved.error());
            done(zone);
        });
}

// Any failure, a lost connection included, reads the same as having no share. A share without a
// URL counts as none too, since there is nothing to hand out.
void CloudBackend::existingShare(platform::CloudContainer& container,
                                 std::function<void(std::optional<std::pair<CloudZoneID, CloudRecord>>)> done,
                                 const std::string& name) {
    const CloudZoneID zone{name, CloudDatabase::currentUser};
    container.database(CloudDatabase::Scope::privateDatabase)
        .fetchRecord(shareID(zone), [zone, done = std::move(done)](platform::Result<CloudRecord> record) {
            if (!record || !record.value().share || record.value().share->url.empty()) return done(std::nullopt);
            done(std::make_pair(zone, record.value()));
        });
}

// With tryOpenLink it first asks for a share that anyone with the link may write to, and falls
// back to a closed one if that is refused. The flag in Made is true only after this fallback, so
// the caller can tell a refused open link from a closed share it asked for. The container must
// stay alive until the last answer.
void CloudBackend::makeShare(platform::CloudContainer& container, const CloudZoneID& zone, const std::string& title,
                             bool tryOpenLink, Completion<Made> done) {
    auto save = [&container, zone, title](bool open, Completion<CloudRecord> saved) {
        CloudRecord share;
        share.recordType = CloudRecord::shareType;
        share.id = shareID(zone);
        share.share = CloudShare{"", title, open ? CloudShare::Permission::readWrite : CloudShare::Permission::none};
        const std::string name = share.id.recordName;
        container.database(CloudDatabase::Scope::privateDatabase)
            .modifyRecords({share}, {}, [name, saved = std::move(saved)](platform::Result<CloudDatabase::RecordResults> results) {
                // Failure can come at three levels: the whole request, the single record inside a
                // successful request, or a saved share that comes back without a URL. Each one
                // ends in an error, so a success always carries a usable link.
                if (!results) return saved(results.error());
                const auto found = results.value().find(name);
                if (found != results.value().end() && !found->second) return saved(found->second.error());
                if (found == results.value().end() || !found->second.value().share ||
                    found->second.value().share->url.empty()) {
                    return saved(CircleError::failed(scene::L("没能生成邀请", "Could not make an invitation")).error());
                }
                saved(found->second.value());
            });
    };
    if (!tryOpenLink) {
        return save(false, [done = std::move(done)](platform::Result<CloudRecord> share) {
            if (!share) return done(share.error());
            done(Made{share.value(), false});
        });
    }
    // save is captured by copy because this function has returned by the time the answer arrives
    // and the retry needs it.
    save(true, [save, done = std::move(done)](platform::Result<CloudRecord> share) mutable {
        if (share) return done(Made{share.value(), false});
        // Other errors, such as a lost connection, are passed on without a second try, since a
        // closed share would not help there.
        if (!refusedOpenLink(share.error())) return done(share.error());
        save(false, [done = std::move(done)](platform::Result<CloudRecord> closed) {
            if (!closed) return done(closed.error());
            done(Made{closed.value(), true});
        });
    });
}

// True when people can join by the link alone; with none, only invited participants can.
bool CloudBackend::isOpen(const CloudRecord& share) {
    return share.share && share.share->publicPermission != CloudShare::Permission::none;
}

void CloudBackend::metadata(platform::CloudContainer& container, const std::string& url,
                            Completion<platform::CloudShareMetadata> done) {
    container.shareMetadata(url, [done = std::move(done)](platform::Result<platform::CloudShareMetadata> read) {
        // The cause is replaced on purpose by one error, so a failed connection also reads as not
        // being a share link.
        if (!read) return done(CircleError::notAShareLink().error());
        done(read.value());
    });
}

void CloudBackend::accept(platform::CloudContainer& container, const platform::CloudShareMetadata& metadata,
                          Completion<Accepted> done) {
    // The owner's own share, and one accepted before, need no request.
    const bool owner = metadata.role == platform::CloudShareMetadata::Role::owner;
    if (owner || metadata.status == platform::CloudShareMetadata::Participation::accepted) {
        // Posted to the main loop instead of called directly, so done runs after accept has
        // returned, as it does when a request is made.
        platform::RunLoop::main().post([done = std::move(done), accepted = Accepted{metadata.zone, owner}] { done(accepted); });
        return;
    }
    container.accept(metadata, [zone = metadata.zone, done = std::move(done)](platform::Result<void> accepted) {
        if (!accepted) return done(accepted.error());
        // Always false here, because the owner took the branch above.
        done(Accepted{zone, false});
    });
}

CloudBackend::CloudBackend(std::shared_ptr<platform::CloudContainer> container, CloudZoneID zone, bool isOwner)
    : container_(std::move(container)), zone_(std::move(zone)), isOwner_(isOwner) {}

// In iCloud the owner's zone lives in the private database, and participants reach the same zone
// through the shared one. The wrong choice would look for the zone where it does not exist.
CloudDatabase& CloudBackend::database() const {
    return container_->database(isOwner_ ? CloudDatabase::Scope::privateDatabase : CloudDatabase::Scope::sharedDatabase);
}

std::string CloudBackend::label() const {
    return std::string("iCloud ") + (isOwner_ ? "owner" : "member") + " " + zone_.zoneName + "/" + zone_.ownerName;
}

// Shared by publish and send. The copy in cache_ changes only after the server accepted the
// record, so assemble does not show a write that failed. done is called even if the store has been
// destroyed meanwhile.
void CloudBackend::write(CloudRecord record, Done<void> done) {
    const std::string name = record.id.recordName;
    database().modifyRecords({record}, {}, [weak = std::weak_ptr<CloudBackend*>(self_), record, name,
                                            done = std::move(done)](platform::Result<CloudDatabase::RecordResults> results) {
        if (!results) return done(results.error());
        const auto found = results.value().find(name);
        if (found != results.value().end() && !found->second) return done(translate(found->second.error()));
        if (auto self = weak.lock()) (**self).cache_[name] = record;
        done({});
    });
}

void CloudBackend::publish(const CircleMember& member, Done<void> done) {
    CloudRecord record;
    record.recordType = "Member";
    // The name is built from the member's id, so every publish goes to the same record and a
    // member has one entry, such as "member-a1" for the id a1.
    record.id = CloudRecordID{"member-" + member.id, zone_};
    record.fields = {{"memberID", member.id},
                     {"name", member.name},
                     {"mood", std::string(rawValue(member.mood))},
                     {"presence", std::string(rawValue(member.presence))},
                     {"timeZone", member.timeZone},
                     {"updated", CloudDate{member.updated}}};
    write(std::move(record), std::move(done));
}

void CloudBackend::send(const CircleNudge& nudge, Done<void> done) {
    CloudRecord record;
    record.recordType = "Nudge";
    // Named after the nudge's id, so sending the same nudge twice addresses one record instead of
    // adding a second.
    record.id = CloudRecordID{"nudge-" + nudge.id, zone_};
    record.fields = {{"nudgeID", nudge.id}, {"from", nudge.from}, {"to", nudge.to}, {"at", CloudDate{nudge.at}}};
    write(std::move(record), std::move(done));
}

void CloudBackend::fetch(Done<Fetched> done) { readChanges(std::move(done)); }

// Reads page by page and calls itself while more is coming; done runs once, after the last page.
// If the store is gone when an answer arrives, done still runs, with an empty result or the error.
void CloudBackend::readChanges(Done<Fetched> done) {
    database().fetchChanges(zone_, token_, [weak = std::weak_ptr<CloudBackend*>(self_),
                                            done = std::move(done)](platform::Result<CloudDatabase::Changes> changes) mutable {
        auto self = weak.lock();
        if (!self) return done(changes ? platform::Result<Fetched>(Fetched{}) : translate(changes.error()));
        CloudBackend& store = **self;
        if (!changes) {
            // The check for a token ends the retry: once it is reset, the same error a second time
            // is reported instead of looping.
            if (CloudError::code(changes.error()) == CloudError::changeTokenExpired && store.token_) {
                // An expired token is no failure: the zone is read afresh.
                store.token_.reset();
                // Records deleted since the expired token would not be reported in a fresh read,
                // so the old copy cannot be kept.
                store.cache_.clear();
                return store.readChanges(std::move(done));
            }
            return done(translate(changes.error()));
        }
        for (const CloudRecord& record : changes.value().modified) store.cache_[record.id.recordName] = record;
        for (const CloudRecordID& gone : changes.value().deleted) store.cache_.erase(gone.recordName);
        // Stored before the next page is requested, because that request continues from it. A
        // failure on page 3 therefore keeps pages 1 and 2, and the next fetch goes on from there.
        store.token_ = changes.value().token;
        if (changes.value().moreComing) return store.readChanges(std::move(done));
        done(store.assemble());
    });
}

// Works on the whole copy, so a fetch that brought no changes still returns all members and
// nudges, not an empty list.
CloudBackend::Fetched CloudBackend::assemble() const {
    Fetched fetched;
    for (const auto& [name, record] : cache_) {
        if (record.recordType == "Member") {
            const std::string* id = record.text("memberID");
            const CloudDate* updated = record.date("updated");
            // A member without an id or a time is skipped. The remaining fields have fallbacks: an
            // absent or unknown mood becomes calm, presence becomes asleep, and a missing time
            // zone becomes this device's own.
            if (!id || !updated) continue;
            CircleMember member;
            member.id = *id;
            if (const std::string* text = record.text("name")) member.name = *text;
            const std::string* mood = record.text("mood");
            member.mood = mood ? moodFromRawValue(*mood).value_or(CircleMember::Mood::calm) : CircleMember::Mood::calm;
            const std::string* presence = record.text("presence");
            member.presence = presence ? presenceFromRawValue(*presence).value_or(CircleMember::Presence::asleep)
                                       : CircleMember::Presence::asleep;
            const std::string* zone = record.text("timeZone");
            member.timeZone = zone ? *zone : TimeZone::current().identifier();
            member.updated = updated->seconds;
            fetched.members.push_back(std::move(member));
        } else if (record.recordType == "Nudge") {
            const std::string* id = record.text("nudgeID");
            const std::string* from = record.text("from");
            const std::string* to = record.text("to");
            const CloudDate* at = record.date("at");
            // A nudge has no fallbacks: if any of its four fields is missing, it is left out.
            if (!id || !from || !to || !at) continue;
            fetched.nudges.push_back(CircleNudge{*id, *from, *to, at->seconds});
        }
    }
    return fetched;
}

void CloudBackend::remove(const std::vector<std::string>& nudges, Done<void> done) {
    // An empty list completes without a request to the server.
    if (nudges.empty()) return complete<void>(std::move(done), {});
    std::vector<CloudRecordID> ids;
    for (const std::string& id : nudges) ids.push_back(CloudRecordID{"nudge-" + id, zone_});
    database().modifyRecords({}, ids, [weak = std::weak_ptr<CloudBackend*>(self_), nudges,
                                       done = std::move(done)](platform::Result<CloudDatabase::RecordResults> results) {
        if (!results) return done(results.error());
        if (auto self = weak.lock()) {
            // Taken out of the copy right away; otherwise assemble would keep returning them until
            // a later fetch reported the deletion.
            for (const std::string& id : nudges) (**self).cache_.erase("nudge-" + id);
        }
        done({});
    });
}

void CloudBackend::subscribe(Done<void> done) { database().saveSubscription(subscriptionID, std::move(done)); }

// Derives the secret from the end of the share's URL, so members who read the same share arrive at
// the same string. Any failure gives an empty result, which the hub treats as having no live link.
void CloudBackend::liveSecret(std::function<void(std::optional<std::string>)> done) {
    database().fetchRecord(shareID(zone_), [done = std::move(done)](platform::Result<CloudRecord> record) {
        if (!record || !record.value().share) return done(std::nullopt);
        const std::string& url = record.value().share->url;
        // With no slash, npos + 1 wraps to 0 and the whole URL is the tail. A tail of 15
        // characters is refused below, one of 16 is accepted.
        const std::string tail = url.substr(url.find_last_of('/') + 1);
        if (url.empty() || tail.size() < 16) return done(std::nullopt);
        done("share/" + tail);
    });
}

// The owner deletes the zone, and with it the pasture for everybody. A member deletes only the
// share record as seen in the shared database, which in iCloud ends their own participation and
// leaves the zone to the others.
void CloudBackend::leave(Done<void> done) {
    if (isOwner_) {
        return container_->database(CloudDatabase::Scope::privateDatabase).deleteZone(zone_, std::move(done));
    }
    container_->database(CloudDatabase::Scope::sharedDatabase)
        .modifyRecords({}, {shareID(zone_)}, [done = std::move(done)](platform::Result<CloudDatabase::RecordResults> results) {
            if (!results) return done(results.error());
            done({});
        });
}

} // namespace fernlow::circle
