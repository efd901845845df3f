/*
 * Tells the store about this member and reads back what the others wrote. publishNow writes the
 * own record, and checkPresence decides when it needs writing again. A refresh runs from refresh
 * through finishRefresh to settleRefresh, or ends in refreshFailed; refreshing_ stays set over all
 * these asynchronous steps, so each way out has to clear it. Callbacks hold the hub weakly and the
 * store strongly. After a successful answer they compare backend_ with the store they asked, so
 * that data from a store replaced in the meantime is dropped.
 */
#include "Circle/Hub/CircleHub.h"

#include "Circle/Hub/CloudBackend.h"
#include "Circle/Relay/RelayBackend.h"
#include "Circle/Store/CircleError.h"
#include "Records/FlockRoom.h"

namespace fernlow::circle {

// Several calls within publishDelay end in one publish, because publishScheduled_ stays set until
// publishNow runs. Without a backend nothing is scheduled.
void CircleHub::publishSoon() {
    if (!backend_ || publishScheduled_) return;
    publishScheduled_ = true;
    after(publishDelay, [](CircleHub& hub) { hub.later([](CircleHub& h) { h.publishNow(); }); });
}

// done runs at once when there is nothing to publish (play mode, no backend, no own record),
// otherwise after the store answers. If the hub is destroyed before that answer, done is not
// called.
void CircleHub::publishNow(std::function<void()> done) {
    publishScheduled_ = false;
    auto finish = [&done] {
        if (done) done();
    };
    if (mode_.kind == ModeKind::play || !backend_) return finish();
    auto record = me();
    if (!record) return finish();
    record->updated = now();
    // Set before the store answers, so checkPresence measures age from this attempt. A failure is
    // remembered apart from it, in publishFailed_.
    published_ = record;
    rebuild();
    const std::shared_ptr<CircleBackend> store = backend_;
    store->publish(*record, [weak = std::weak_ptr<CircleHub*>(self_), store, sent = *record,
                             done = std::move(done)](platform::Result<void> result) {
        auto self = weak.lock();
        if (!self) return;
        CircleHub& hub = **self;
        if (result) {
            // Only the answer for the latest record may clear the failure. If record A is
            // confirmed after B was already published, published_ holds B and the flag stays as it
            // is.
            if (hub.published_ == sent) hub.publishFailed_ = false;
        } else {
            hub.publishFailed_ = true;
            // The relay store refuses while its link is down; that is no news for the user.
            if (!dynamic_cast<RelayBackend*>(store.get())) hub.problem_ = describe(result.error());
            hub.changed();
        }
        if (done) done();
    });
}

// Relay mode ends early: it opens or closes the live link and rebuilds, but does not publish from
// here. The other modes, except off, rebuild and publish the changed presence.
void CircleHub::presenceChanged() {
    const bool asleep = locked_ || screensAsleep_;
    if (asleep && flock_) flock_->sleep();
    if (mode_.kind == ModeKind::relay) {
        if (asleep) {
            lastWordThenClose(0);
        } else if (auto keep = relayKeep()) {
            openLive(keep->liveSecret());
        }
        rebuild();
        return;
    }
    if (asleep) {
        closeLive(0);
    } else if (!pairing_) {
        // With no pairing the link's secret has to come from the store. This value lies before any
        // clock reading, so the next finishRefresh may ask at once instead of waiting out
        // secretSpacing.
        nextSecretAttempt_ = -1e300;
    } else {
        openLive(pairing_->liveSecret());
    }
    if (mode_.kind == ModeKind::off) return;
    rebuild();
    later([](CircleHub& hub) { hub.publishNow(); });
}

// An empty result means no timer at all. In cloud mode the interval is 6 until the first push
// arrives and 90 afterwards, since each push then starts a refresh by itself.
std::optional<double> CircleHub::pollInterval() const {
    switch (mode_.kind) {
    case ModeKind::cloud: return pushes_ == 0 ? 6.0 : 90.0;
    case ModeKind::relay: return 30.0;
    case ModeKind::folder: return 1.5;
    case ModeKind::off:
    case ModeKind::play: return std::nullopt;
    }
    return std::nullopt;
}

// Replaces any running timer, so it can be called again whenever the mode or the interval changes.
void CircleHub::schedulePolling() {
    if (pollTimer_) loop().cancel(pollTimer_);
    pollTimer_ = platform::RunLoop::noTimer;
    groupPaused_ = mode_.kind == ModeKind::play;
    const auto interval = pollInterval();
    if (!interval) return;
    pollTimer_ = loop().every(*interval, [weak = std::weak_ptr<CircleHub*>(self_)] {
        auto self = weak.lock();
        if (!self) return;
        CircleHub& hub = **self;
        // The timer keeps running while locked or asleep and merely skips its turn, so polling
        // resumes without being scheduled again.
        if (hub.locked_ || hub.screensAsleep_) return;
        hub.later([](CircleHub& h) { h.refresh(); });
    });
}

void CircleHub::pushed() {
    ++pushes_;
    // Only the step from 0 to 1 changes what pollInterval returns, so later pushes leave the timer
    // alone. The count has to be raised first, because schedulePolling reads it through
    // pollInterval.
    if (pushes_ == 1) schedulePolling();
    later([](CircleHub& hub) { hub.refresh(); });
}

// One refresh runs at a time. A call made during another one gets its done immediately, without
// waiting for the running one to finish.
void CircleHub::refresh(std::function<void()> done) {
    if (mode_.kind == ModeKind::play || !backend_ || refreshing_) {
        if (done) done();
        return;
    }
    refreshing_ = true;
    const std::shared_ptr<CircleBackend> store = backend_;
    store->fetch([weak = std::weak_ptr<CircleHub*>(self_), store,
                  done = std::move(done)](platform::Result<CircleBackend::Fetched> fetched) mutable {
        auto self = weak.lock();
        if (!self) return;
        CircleHub& hub = **self;
        if (!fetched) return hub.refreshFailed(store, fetched.error(), std::move(done));
        if (hub.backend_ != store) {
            hub.refreshing_ = false;
            if (done) done();
            return;
        }
        bool newcomer = false;
        // Must run before settleRefresh rebuilds: the comparison is with the members known before
        // this fetch. While the snapshot is still empty, everybody but this member counts as a
        // newcomer.
        for (const CircleMember& member : fetched.value().members) {
            if (member.id != hub.myID_ && !hub.snapshot_.member(member.id)) newcomer = true;
        }
        hub.heard_ = Heard{fetched.value().members, fetched.value().nudges};
        // A relay store is not asked for threads here; its nudges go to the ledger and the refresh
        // moves on.
        if (dynamic_cast<RelayBackend*>(store.get())) {
            if (hub.ledger_) {
                for (const CircleNudge& nudge : hub.heard_.nudges) {
                    if (nudge.to == hub.myID_) hub.ledger_->heardNudge(nudge, hub.now());
                }
            }
            return hub.finishRefresh(store, newcomer, std::move(done));
        }
        if (!hub.live_) hub.disconnectedSince_.reset();
        store->fetchThreads([weak, store, newcomer,
                             done = std::move(done)](platform::Result<std::vector<TouchThread>> threads) mutable {
            auto self = weak.lock();
            if (!self) return;
            CircleHub& hub = **self;
            if (!threads) return hub.refreshFailed(store, threads.error(), std::move(done));
            if (hub.backend_ != store) {
                hub.refreshing_ = false;
                if (done) done();
                return;
            }
            for (const TouchThread& thread : threads.value()) hub.mergeThread(thread);
            if (hub.ledger_) {
                for (const CircleNudge& nudge : hub.heard_.nudges) {
                    if (nudge.to == hub.myID_ && hub.ledger_->heardNudge(nudge, hub.now())) hub.flushSoon();
                }
            }
            hub.finishRefresh(store, newcomer, std::move(done));
        });
    });
}

void CircleHub::finishRefresh(const std::shared_ptr<CircleBackend>& store, bool newcomer, std::function<void()> done) {
    auto* cloud = dynamic_cast<CloudBackend*>(store.get());
    // The secret is requested only from a cloud store, with a relay at hand, no live link yet, and
    // the screen awake and unlocked.
    if (cloud && relay() && !live_ && !screensAsleep_ && !locked_ && now() >= nextSecretAttempt_) {
        // Advanced before the request, so an attempt that yields no secret also waits
        // secretSpacing before the next one.
        nextSecretAttempt_ = now() + secretSpacing;
        cloud->liveSecret([weak = std::weak_ptr<CircleHub*>(self_), store, newcomer,
                           done = std::move(done)](std::optional<std::string> secret) mutable {
            auto self = weak.lock();
            if (!self) return;
            CircleHub& hub = **self;
            if (hub.backend_ != store) {
                hub.refreshing_ = false;
                if (done) done();
                return;
            }
            // A missing secret is no error: the refresh settles normally, just without a live
            // link.
            if (secret) hub.openLive(*secret);
            hub.settleRefresh(store, newcomer, std::move(done));
        });
        return;
    }
    settleRefresh(store, newcomer, std::move(done));
}

void CircleHub::settleRefresh(const std::shared_ptr<CircleBackend>& store, bool newcomer, std::function<void()> done) {
    if (problem_) {
        problem_.reset();
        changed();
    }
    rebuild();
    if (newcomer && mode_.kind == ModeKind::relay && live_) live_->announce(PlayEvent::Kind::hello);
    std::vector<std::string> old;
    for (const CircleNudge& nudge : heard_.nudges) {
        // Only nudges this member sent are removed, and only once older than the lifetime; one
        // exactly at the limit stays. refreshing_ remains set until the removal is answered.
        if (nudge.from == myID_ && now() - nudge.at > CircleNudge::lifetime) old.push_back(nudge.id);
    }
    if (old.empty()) {
        refreshing_ = false;
        if (done) done();
        return;
    }
    store->remove(old, [weak = std::weak_ptr<CircleHub*>(self_), done = std::move(done)](platform::Result<void>) {
        // A removal that fails is asked for again by a later refresh.
        if (auto self = weak.lock()) (**self).refreshing_ = false;
        if (done) done();
    });
}

void CircleHub::refreshFailed(const std::shared_ptr<CircleBackend>& store, const platform::Error& error,
                              std::function<void()> done) {
    const auto pasture = CircleError::from(error);
    if (pasture && pasture->kind() == CircleError::Kind::pastureGone) {
        refreshing_ = false;
        forget(false, false, false);
        // Assigned after forget, so nothing forget does can wipe the message the user should see.
        problem_ = pasture->errorDescription();
        changed();
    } else {
        // Keeps the time of the first failure in a row; later failures do not move it. Relay
        // stores and an open live link do not count as disconnected here.
        if (!dynamic_cast<RelayBackend*>(store.get()) && !live_ && !disconnectedSince_) disconnectedSince_ = now();
        problem_ = describe(error);
        changed();
    }
    refreshing_ = false;
    if (done) done();
}

// Meant to be called repeatedly. Touches expire in every mode, even off, while the presence part
// below runs only for cloud, relay and folder.
void CircleHub::checkPresence() {
    if (ledger_ && ledger_->expire(now())) postTouches();
    if (mode_.kind != ModeKind::off) {
        noteConnection();
        flushTouches();
    }
    if (disconnectedSince_) rebuild();
    if (mode_.kind == ModeKind::off || mode_.kind == ModeKind::play) return;

    CircleMember::Presence presence = CircleMember::Presence::active;
    // Locked or dark screens win over idle time. Without an idle source, or with no reading from
    // it, the member counts as active.
    if (locked_ || screensAsleep_) {
        presence = CircleMember::Presence::asleep;
    } else if (const auto idle = environment_.idleSeconds ? environment_.idleSeconds() : std::nullopt;
               idle && *idle > awayAfter) {
        presence = CircleMember::Presence::away;
    }
    const double age = published_ ? now() - published_->updated : 1e300;
    bool lost = false;
    if (const RelayBackend* relay = relayStore(); relay && published_) {
        // The relay confirms a record by its updated stamp. If the confirmed stamp is missing or
        // differs after lostEchoAfter, with the link ready, the record counts as lost and is
        // published again.
        lost = (!relay->confirmed || *relay->confirmed != published_->updated) &&
               now() > published_->updated + lostEchoAfter && live_ && live_->ready();
    }
    // Age forces a new publish for active and away, but not for asleep: a sleeping member's record
    // may grow old. A member never published has no record and so is never quiet.
    const bool quiet = published_ && published_->presence == presence && !lost && !publishFailed_ &&
                       (age <= republishAfter || presence == CircleMember::Presence::asleep);
    if (quiet) return;
    rebuild();
    publishSoon();
}

} // namespace fernlow::circle
