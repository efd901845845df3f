/*
 * Issues and claims invitation codes for relay groups and pairs, and leaves whichever pasture the
 * hub is in. A code given to join goes to the account first when one is enabled, then to
 * joinClaim, where the claimed secret tells whether a group or a pair is entered. Requests answer
 * later and hold the hub weakly, so the mode is checked again where the answer depends on it.
 * Leaving is split by account, relay and iCloud, and commonLeaving brings back a group or iCloud
 * pasture stored beneath a pair that ended.
 */
#include "Circle/Hub/CircleHub.h"

#include "Circle/Hub/CloudBackend.h"
#include "Circle/Relay/RelayBackend.h"
#include "Circle/Relay/RelayInvite.h"
#include "Circle/Relay/RelayKeep.h"
#include "Circle/Relay/RelayRecord.h"
#include "Circle/Store/CircleError.h"
#include "Platform/Log.h"
#include "SceneBase/Text.h"

namespace fernlow::circle {

namespace {

// The CloudKit code of a zone that no longer exists.
constexpr int zoneNotFound = 26;

} // namespace

// Only a hub in no pasture or the owner of a relay group can invite. When off, a new keep is made
// with empty access, and it is entered only after the request succeeds, so a failure leaves the
// hub off.
void CircleHub::inviteToRelay(std::function<void(std::optional<std::string>)> done) {
    std::optional<RelayKeep> keep;
    const auto fresh = [] { return RelayKeep{RelayKeep::newSecret(), "", true, RelayKeep::newMemberID()}; };
    switch (mode_.kind) {
    case ModeKind::off: keep = fresh(); break;
    case ModeKind::relay: keep = relayKeep(); if (!keep) keep = fresh(); break;
    case ModeKind::cloud:
    case ModeKind::folder:
    case ModeKind::play: return done(std::nullopt);
    }
    if (!keep->owner) return done(std::nullopt);
    // Reaching the limit already counts as full, since a code would bring one more member. The
    // check comes before the request, so no code is issued for a full group.
    if (snapshot_.members.size() >= RelayKeep::mostMembers) {
        problem_ = scene::L("一片多人牧场最多六个人", "A shared pasture holds six people at most");
        changed();
        return done(std::nullopt);
    }
    working_ = true;
    changed();
    RelayInvite::request(pairingService(), *keep,
                         [weak = std::weak_ptr<CircleHub*>(self_), keep = *keep,
                          done = std::move(done)](platform::Result<RelayInvite::Issued> issued) mutable {
                             auto self = weak.lock();
                             if (!self) return;
                             CircleHub& hub = **self;
                             if (!issued) {
                                 hub.problem_ = describe(issued.error());
                                 hub.working_ = false;
                                 hub.changed();
                                 return done(std::nullopt);
                             }
                             // The mode can have changed during the request. If still off, the
                             // group begins now, with the access that came with the code. If in a
                             // relay group, only the code is passed on. In the other modes the
                             // code is dropped and done gets none.
                             switch (hub.mode_.kind) {
                             case ModeKind::off:
                                 keep.access = issued.value().access;
                                 hub.enterRelay(keep);
                                 break;
                             case ModeKind::relay: break;
                             case ModeKind::cloud:
                             case ModeKind::folder:
                             case ModeKind::play:
                                 hub.working_ = false;
                                 hub.changed();
                                 return done(std::nullopt);
                             }
                             hub.problem_.reset();
                             hub.working_ = false;
                             hub.changed();
                             done(issued.value().code);
                         });
}

// The common end of a join that failed: the reason stays in problem_, done gets none, and the
// working_ set by join is cleared.
void CircleHub::joinFailed(const platform::Error& error, std::function<void(std::optional<Joined>)> done) {
    problem_ = describe(error);
    working_ = false;
    changed();
    done(std::nullopt);
}

void CircleHub::join(const std::string& code, std::function<void(std::optional<Joined>)> done) {
    working_ = true;
    changed();
    if (accountEnabled()) {
        account()->request("claim", code, std::nullopt,
                           [weak = std::weak_ptr<CircleHub*>(self_), code,
                            done = std::move(done)](platform::Result<void> claimed) mutable {
                               auto self = weak.lock();
                               if (!self) return;
                               CircleHub& hub = **self;
                               if (claimed) {
                                   hub.problem_.reset();
                                   hub.working_ = false;
                                   hub.changed();
                                   return done(Joined::duo);
                               }
                               // Only a 404 passes the code on, because a code the account does
                               // not know may still name a relay group. Other failures end here,
                               // before joinClaim could use the code up.
                               const auto failure = Pairing::Failure::from(claimed.error());
                               if (failure && failure->status == 404) return hub.joinClaim(code, std::move(done));
                               hub.joinFailed(claimed.error(), std::move(done));
                           });
        return;
    }
    joinClaim(code, std::move(done));
}

void CircleHub::joinClaim(const std::string& code, std::function<void(std::optional<Joined>)> done) {
    const auto pending = pendingInvitation();
    // The user's own pending invitation may be replaced by what the code names, but only if the
    // account does not hold it and neither a relay group nor an iCloud zone is stored beside it.
    const bool mayGiveWay =
        pending && !pending->managed.value_or(false) && !relayKeep() && !d().string("circle.zone").has_value();
    // Refused before the claim, so the code remains usable.
    if (mode_.kind == ModeKind::play && !mayGiveWay) return joinFailed(Pairing::Failure{404}.error(), std::move(done));
    // A claim uses the code up for good. A signed-in user in another pasture would be refused whatever it names (a
    // group: leave first; a pair: the account holds pairs), so the partner's code is not burnt for nothing.
    if (accountEnabled() &&
        (mode_.kind == ModeKind::cloud || mode_.kind == ModeKind::relay || mode_.kind == ModeKind::folder)) {
        problem_ = scene::L("先离开现在的共享牧场，再加入新的", "Leave your shared pasture first, then join the new one");
        working_ = false;
        changed();
        return done(std::nullopt);
    }

    // Remembers which invitation was pending at the start, so that the answer can tell whether it
    // is still the same one.
    const std::optional<Uuid> noted = pending ? std::optional<Uuid>(pending->secret) : std::nullopt;
    RelayInvite::claim(pairingService(), code,
                       [weak = std::weak_ptr<CircleHub*>(self_), mayGiveWay, noted,
                        done = std::move(done)](platform::Result<RelayInvite::Claimed> claimed) mutable {
                           auto self = weak.lock();
                           if (!self) return;
                           CircleHub& hub = **self;
                           if (!claimed) return hub.joinFailed(claimed.error(), std::move(done));
                           // If the noted invitation is gone or another has taken its place, the
                           // pair running now must not be overwritten, and the join fails with
                           // 409. This also covers a pair that began during the claim when there
                           // was no invitation before.
                           if (hub.mode_.kind == ModeKind::play) {
                               const auto now = hub.pendingInvitation();
                               if (!mayGiveWay || !now || !noted || now->secret != *noted) {
                                   return hub.joinFailed(Pairing::Failure{409}.error(), std::move(done));
                               }
                           }
                           const RelayInvite::Claimed& got = claimed.value();
                           // The secret itself tells a group from a pair: groups are finished
                           // inside this branch, pairs below it.
                           if (RelayKeep::isPasture(got.secret)) {
                               const auto stored = hub.relayKeep();
                               // A code for the group the user is already in counts as joined. The
                               // stored keep is left alone, so the member id and the owner flag
                               // survive.
                               if (hub.mode_.kind == ModeKind::relay && stored && stored->secret == got.secret) {
                                   hub.working_ = false;
                                   hub.changed();
                                   return done(Joined::pasture);
                               }
                               // The check before the claim covers only signed-in users, and the
                               // mode may have changed since, so it is made again for everybody.
                               // Without it the new keep would replace a pasture the user never
                               // chose to leave.
                               if (hub.mode_.kind == ModeKind::cloud || hub.mode_.kind == ModeKind::relay ||
                                   hub.mode_.kind == ModeKind::folder) {
                                   hub.problem_ = scene::L("先离开现在的共享牧场，再加入新的",
                                                           "Leave your shared pasture first, then join the new one");
                                   hub.working_ = false;
                                   hub.changed();
                                   return done(std::nullopt);
                               }
                               // In play mode only an invitation that may give way gets this far.
                               // It is forgotten before the group is entered, so that forget does
                               // not act on the new membership.
                               if (hub.mode_.kind == ModeKind::play) hub.forget(false, false, false);
                               hub.enterRelay(RelayKeep{got.secret, got.access, false, RelayKeep::newMemberID()});
                               hub.problem_.reset();
                               hub.working_ = false;
                               hub.changed();
                               return done(Joined::pasture);
                           }
                           // With an account enabled, pairs are the account's to hold, so a pair's
                           // secret is refused here and only groups can be joined by this path.
                           if (hub.accountEnabled()) return hub.joinFailed(Pairing::Failure{404}.error(), std::move(done));
                           Pairing pairing;
                           pairing.secret = got.secret;
                           pairing.access = got.access;
                           pairing.host = false;
                           // Unlike the group branch, this calls no forget() first; a stored group
                           // or zone is what commonLeaving looks for when the pair ends.
                           hub.activatePair(pairing);
                           hub.problem_.reset();
                           hub.working_ = false;
                           hub.changed();
                           done(Joined::duo);
                       });
}

std::optional<std::string> CircleHub::relayTitle() const {
    if (const RelayBackend* store = relayStore()) return store->title;
    return std::nullopt;
}

// The order of the branches matters: a pair under an enabled account comes first, then a relay
// store, then an iCloud store, then all that is left. Where an answer has to be awaited, done runs
// after it. It also runs when leaving failed, so callers learn of a failure from problem_.
void CircleHub::leave(std::function<void()> done) {
    auto finish = [done] {
        if (done) done();
    };
    if (pairing_ && accountEnabled()) {
        // A pair held by the account is ended by asking the account. This callback does not detach
        // the pair itself; it only shows an error, if there is one.
        if (pairing_->managed.value_or(false)) {
            account()->request("leave", std::nullopt, pairing_->secret,
                               [weak = std::weak_ptr<CircleHub*>(self_), finish](platform::Result<void> left) {
                                   auto self = weak.lock();
                                   if (!self) return;
                                   if (!left) {
                                       (**self).problem_ = left.error().message;
                                       (**self).changed();
                                   }
                                   finish();
                               });
            return;
        }
        // The partner has to be told first, because that needs pairing_ and the live link.
        tellPartnerPairEnds();
        detachPair();
        return finish();
    }
    if (RelayBackend* store = relayStore()) {
        const bool went = store->leave();
        // A guest goes even if the store could not send its leave. An owner's leave ends the
        // group, so if it did not go out the membership is kept and the owner can try again once
        // connected.
        if (went || !store->keep.owner) {
            // The link is closed before the membership is forgotten, with goodbyeWait, 1.5
            // seconds, as the bound on waiting.
            closeLive(goodbyeWait);
            forget(false, false, false);
            return finish();
        }
        problem_ = scene::L("还没连上，连上以后才能解散", "Not connected; it can be ended once connected");
        changed();
        return finish();
    }
    if (auto* cloud = dynamic_cast<CloudBackend*>(backend_.get())) {
        working_ = true;
        changed();
        cloud->leave([weak = std::weak_ptr<CircleHub*>(self_), finish](platform::Result<void> left) {
            auto self = weak.lock();
            if (!self) return;
            CircleHub& hub = **self;
            bool gone = left.ok();
            // A zone that no longer exists counts as left, whether the error says pastureGone or
            // carries the bare zone code. Otherwise a guest could not get out of a pasture that
            // its owner has ended.
            if (!gone) {
                const auto pasture = CircleError::from(left.error());
                gone = (pasture && pasture->kind() == CircleError::Kind::pastureGone) ||
                       CloudBackend::errorCode(left.error()) == zoneNotFound;
            }
            // Any other failure keeps the membership, so the user can try again.
            if (!gone) {
                hub.problem_ = describe(left.error());
                hub.working_ = false;
                hub.changed();
                return finish();
            }
            hub.working_ = false;
            hub.changed();
            hub.commonLeaving(finish);
        });
        return;
    }
    // Reached by a pair without an account and by modes with neither a relay nor an iCloud store.
    // The first call returns at once unless an unmanaged pair is running.
    tellPartnerPairEnds();
    commonLeaving(finish);
}

// Does nothing unless an unmanaged pair is running, the own id is known and the link is ready, so
// it can be called on the way out of any mode. It must run before the pair is detached or
// forgotten.
void CircleHub::tellPartnerPairEnds() {
    if (mode_.kind != ModeKind::play || !pairing_ || pairing_->managed.value_or(false) || !myID_) return;
    if (!live_ || !live_->ready()) return;
    // The pair's room keeps a closing record for a partner who is away now, and the own member record it keeps for
    // late comers goes, so that the partner's program ends the pair too, now or when it comes back. The link then
    // closes with the bounded goodbye, which also carries the queued record.
    const auto encoded = RelayRecord{RelayRecord::Closed{*myID_}}.encoded();
    if (!encoded) return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(encoded->data());
    live_->post(std::span<const std::uint8_t>(bytes, encoded->size()), std::string("closed"),
                static_cast<int>(RelayKeep::memberKeep));
    live_->drop(RelayRecord::memberSlot(live_->room(), *myID_));
    closeLive(goodbyeWait);
}

// Ends the pair much as leave does, but sends no closing record back, since the partner already
// knows. A managed pair is left to the account.
void CircleHub::partnerEndedPair() {
    if (mode_.kind != ModeKind::play || !pairing_ || pairing_->managed.value_or(false)) return;
    platform::logInfo("circle", "The partner ended the pair");
    // As if this side had left: the pair's records go, and a stored group or iCloud pasture comes back.
    if (accountEnabled()) return detachPair();
    commonLeaving(nullptr);
}

// Only the end of a pair brings something back; leaving any other mode leaves the hub without a
// pasture. A stored relay group is preferred to a stored iCloud zone.
void CircleHub::commonLeaving(std::function<void()> done) {
    const bool inPair = mode_.kind == ModeKind::play;
    // Copied before forget runs, so the group can be entered again whatever forget removes.
    const std::optional<RelayKeep> kept = inPair ? relayKeep() : std::nullopt;
    const bool otherStays = inPair && (kept || d().string("circle.zone"));
    // The first argument is keepCloud. With a pair over a stored zone and no relay keep,
    // otherStays is true, forget is told to keep the iCloud membership, and reconnect below can
    // return to it.
    forget(otherStays, false, false);
    if (kept) {
        enterRelay(*kept);
    } else if (otherStays) {
        // Reconnecting takes over done and calls it when finished; returning here keeps it from
        // being called a second time below.
        return reconnect(std::move(done));
    }
    if (done) done();
}

} // namespace fernlow::circle
