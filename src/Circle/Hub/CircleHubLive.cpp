/*
 * Runs the live link: opens it, wires its callbacks, and turns link status, records and play
 * events into the hub's picture of who is present. openLive() binds one LiveLink to the flock, the
 * relay store and the play port. Later changes in status or partner data go through syncLive(),
 * which recomputes peers, moods and the partner's record and then rebuilds the snapshot. Most link
 * callbacks compare their link with live_, so late news from a replaced link is dropped. Sending
 * is tied to the thread that called openLive().
 */
#include "Circle/Hub/CircleHub.h"

#include "Circle/Hub/FlockLink.h"
#include "Circle/Hub/LiveRelayLink.h"
#include "Records/FlockRoom.h"
#include "Circle/Relay/RelayBackend.h"
#include "Circle/Relay/RelayRecord.h"
#include "Platform/Fatal.h"
#include "SceneBase/Text.h"
#include "Scene/Settings/Settings.h"

#include <thread>

namespace fernlow::circle {

namespace {

// A pair has two fixed ids. With no id set the comparison fails and the answer is "daisy".
std::string partnerOf(const std::optional<std::string>& me) { return me == "daisy" ? "iris" : "daisy"; }

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a kind is added. The final return covers values outside the enumeration.
bool countsAsFriendAction(PlayEvent::Kind kind) {
    switch (kind) {
    case PlayEvent::Kind::tap:
    case PlayEvent::Kind::rub:
    case PlayEvent::Kind::launch:
    case PlayEvent::Kind::rescue:
    case PlayEvent::Kind::ball:
    case PlayEvent::Kind::lick: return true;
    case PlayEvent::Kind::hello:
    case PlayEvent::Kind::welcome:
    case PlayEvent::Kind::mood:
    case PlayEvent::Kind::down:
    case PlayEvent::Kind::move:
    case PlayEvent::Kind::cancel:
    case PlayEvent::Kind::bye: return false;
    }
    return false;
}

} // namespace

// Returns silently when a condition does not hold, so callers may ask at any time and ask again
// after a change. An existing link is left as it is; whoever wants a new one has to call
// closeLive() first.
void CircleHub::openLive(const std::string& secret) {
    if (mode_.kind == ModeKind::play && (accountEnabled() || (pairing_ && pairing_->managed.value_or(false)))) {
        // An account's pair opens only while the account's latest reply still names its room.
        const auto room = account() ? account()->roomSecret() : std::nullopt;
        if (!pairing_ || !pairing_->managed.value_or(false) || !room || *room != pairing_->secret) return;
    }
    const auto endpoint = relay();
    if (!endpoint) return;
    if (!myID_ || live_ || locked_ || screensAsleep_) return;

    auto client = environment_.sockets ? environment_.sockets() : nullptr;
    auto link = std::make_shared<LiveLink>(*myID_, secret, *endpoint, std::move(client), environment_.pathWatch,
                                           defaults_);
    // The flock outlives a single connection: reconnecting to the same room keeps the FlockRoom
    // with its state, and a different room gets a new one.
    if (!flock_ || flock_->room() != link->room()) {
        flock_ = std::make_shared<FlockRoom>(link->room(), defaults_, std::nullopt, loop().clock(), &loop());
    }
    link->flock = std::make_shared<FlockLink>(flock_);
    const std::weak_ptr<CircleHub*> weak(self_);
    const std::weak_ptr<LiveLink> weakLink(link);
    // The calling thread is taken as the main thread, so openLive() itself has to run there.
    // Sending from another thread ends the program through fatal().
    const std::thread::id mainThread = std::this_thread::get_id();
    flock_->send = [weak, weakLink, mainThread](std::span<const std::uint8_t> record, bool keep) {
        if (std::this_thread::get_id() != mainThread) platform::fatal("the flock sends only from the main thread");
        const auto held = weakLink.lock();
        // False tells the flock that the record was not handed to a link, either because the link
        // is gone or because it is not ready.
        if (!weak.lock() || !held || !held->ready()) return false;
        std::optional<std::string> key;
        // A key is given only if the flock wants the record kept and the link offers storage;
        // otherwise the record is posted without one.
        if (keep && held->storage()) key = "flock1";
        return held->post(record, key, static_cast<int>(RelayKeep::memberKeep));
    };
    flock_->onTheme = [weak, weakLink](const scene::Theme& theme) {
        auto self = weak.lock();
        if (!self) return;
        CircleHub& hub = **self;
        if (hub.live_ != weakLink.lock()) return;
        // In a pair the shared theme counts only after the partner has joined; an open invitation
        // does not change the theme.
        if (hub.mode_.kind != ModeKind::play || (hub.pairing_ && hub.pairing_->joined())) {
            if (hub.onSharedTheme) hub.onSharedTheme(theme);
        }
    };

    // Has to be set before start(), because the callbacks below ignore a link that is not live_.
    live_ = link;
    rebuild();
    link->mood = mood();
    // Decides whose traffic the link accepts. In a pair that is the other fixed id; elsewhere it
    // is a member of the current snapshot other than oneself, so a peer missing from the snapshot
    // is refused until a rebuild adds it.
    link->allows = [weak, own = *myID_](const std::string& peer) {
        auto self = weak.lock();
        if (!self) return false;
        CircleHub& hub = **self;
        if (hub.mode_.kind == ModeKind::play) return peer == partnerOf(own);
        return peer != own && hub.snapshot_.member(peer) != nullptr;
    };
    link->statusChanged = [weak, weakLink] {
        auto self = weak.lock();
        const auto held = weakLink.lock();
        if (!self || !held || (**self).live_ != held) return;
        (**self).linkStatusChanged(held);
    };
    link->refreshAccount = [weak] {
        auto self = weak.lock();
        if (self && (**self).account()) (**self).account()->refresh();
    };

    // With a relay store, records from the link feed the store, which reports back through onNews
    // and onThread. A pair has no such store, so its records go straight to pairRecord().
    if (RelayBackend* store = relayStore()) {
        relayLink_ = std::make_shared<LiveRelayLink>(weakLink);
        store->link = relayLink_;
        const std::weak_ptr<CircleBackend> weakStore(backend_);
        // The store is held weakly and checked as well, so a record that comes in after the
        // backend was replaced is not given to the old one.
        link->onRecord = [weak, weakLink, weakStore](std::span<const std::uint8_t> record, double stamp) {
            auto self = weak.lock();
            const auto held = weakLink.lock();
            const auto store = weakStore.lock();
            if (!self || !held || !store || (**self).live_ != held) return;
            if (auto* relay = dynamic_cast<RelayBackend*>(store.get())) {
                relay->heard(std::string_view(reinterpret_cast<const char*>(record.data()), record.size()), stamp);
            }
        };
        store->onNews = [weak] {
            if (auto self = weak.lock()) (**self).later([](CircleHub& hub) { hub.refresh(); });
        };
        store->onThread = [weak](const TouchThread& thread) {
            if (auto self = weak.lock()) (**self).heardThread(thread);
        };
    } else if (mode_.kind == ModeKind::play) {
        link->onRecord = [weak, weakLink](std::span<const std::uint8_t> record, double) {
            auto self = weak.lock();
            const auto held = weakLink.lock();
            if (!self || !held || (**self).live_ != held) return;
            (**self).pairRecord(record);
        };
    }
    liveWasReady_ = false;
    link->onEvent = [weak, weakLink](const PlayEvent& event, double stamp, bool own) {
        auto self = weak.lock();
        const auto held = weakLink.lock();
        if (!self || !held || (**self).live_ != held) return;
        (**self).liveEvent(event, stamp, own);
    };
    play().setTransmit([weakLink, port = std::weak_ptr<PlayPort>(play_), mainThread](const PlayEvent& event) {
        if (std::this_thread::get_id() != mainThread) {
            platform::fatal("play events are transmitted only from the main thread");
        }
        // Counted before the link is looked up, so the action is recorded even when the link has
        // gone and nothing is sent.
        if (countsAsFriendAction(event.kind)) {
            if (auto held = port.lock()) held->recordFriendAction();
        }
        if (auto held = weakLink.lock()) held->send(event, std::nullopt, false);
    });
    // Comes last, so that no status, record or event can arrive before its callback is in place.
    link->start();
}

void CircleHub::linkStatusChanged(const std::shared_ptr<LiveLink>& link) {
    // The greeting work belongs to the change from not ready to ready; a repeated ready status
    // skips it and only syncs.
    if (link->ready() && !liveWasReady_) {
        linkReadyAt_ = now();
        duoSeenSinceReady_ = false;
        if (RelayBackend* store = relayStore()) {
            store->announce(scene::L("{0}的牧场", "{0}'s pasture", name()));
            later([](CircleHub& hub) { hub.publishNow(); });
        }
        if (mode_.kind == ModeKind::play) {
            postDuoMember();
            // syncLive() may show the partner as present during the grace period on old knowledge
            // alone. This run falls half a second after that period, when the guess no longer
            // holds, and corrects the picture if the partner has not appeared.
            after(readyGrace + 0.5, [](CircleHub& hub) { hub.syncLive(); });
        }
        after(0.6, [](CircleHub& hub) { hub.flushTouches(); });
        // Read again instead of set to true, because the calls above run in between and the link
        // may have dropped.
        liveWasReady_ = link->ready();
    } else if (link->ready()) {
        liveWasReady_ = true;
    } else {
        liveWasReady_ = false;
    }
    syncLive();
}

// Handles the records of a pair, which has no relay store: touch threads, a partner's farewell and
// the partner's member record. Bytes that do not decode and other kinds of record are ignored.
void CircleHub::pairRecord(std::span<const std::uint8_t> bytes) {
    const auto record = RelayRecord::decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!record) return;
    if (const auto* thread = std::get_if<RelayRecord::Thread>(&record->body)) {
        if (auto touches = TouchThread::fromWireJson(thread->wire)) heardThread(*touches);
        return;
    }
    // The partner unpaired both of them: a pair made through the pairing service has nobody else to say so. A
    // closing record of someone else than the partner, or in a pair the account holds, changes nothing.
    const auto* closed = std::get_if<RelayRecord::Closed>(&record->body);
    const auto* left = std::get_if<RelayRecord::Left>(&record->body);
    if (closed || left) {
        const std::string& by = closed ? closed->by : left->by;
        if (by == partnerOf(myID_) && by != myID_) later([](CircleHub& hub) { hub.partnerEndedPair(); });
        return;
    }
    const auto* member = std::get_if<RelayRecord::Member>(&record->body);
    if (!member) return;
    const CircleMember& partner = member->member;
    if (partner.id == myID_ || (partner.id != "daisy" && partner.id != "iris")) return;
    // Records can arrive out of order, so an older one does not replace a newer: with 200 held,
    // 190 is dropped, while another 200 is taken.
    if (duoPeer_ && duoPeer_->updated > partner.updated) return;
    duoPeer_ = partner;
    syncLive();
}

void CircleHub::liveEvent(const PlayEvent& event, double stamp, bool own) {
    // Handwriting belongs to pairs; in another mode the whole event is dropped, including its
    // mood.
    if (event.handwriting && mode_.kind != ModeKind::play) return;
    if (!own) {
        // A mood is stored, and the picture rebuilt, only when it differs from the one held. The
        // mood in a bye is passed over, since that peer is leaving.
        if (event.mood && event.kind != PlayEvent::Kind::bye) {
            const auto held = liveMoods_.find(event.from);
            if (held == liveMoods_.end() || held->second != *event.mood) {
                liveMoods_[event.from] = *event.mood;
                syncLive();
            }
        }
        if (event.kind == PlayEvent::Kind::tap && event.to == myID_) {
            if (ledger_) {
                // A tap without a count stands for one touch.
                const int count = event.touchN ? static_cast<int>(*event.touchN) : 1;
                ledger_->heardLive(event.from, event.touch, count, event.reply, now());
            }
            flushSoon();
        }
    }
    // Own events reach the play port too, marked by the flag; the mood and ledger steps above are
    // for other members' events.
    play().receive(event, stamp, own);
}

// The meeting point for link changes. It can be called at any time, with or without a link, and
// ends in rebuild() and changed(). The order matters: the peers are read first, since the moods,
// the completion of a pairing and the partner's presence all depend on them.
void CircleHub::syncLive() {
    const bool joinedPair = pairing_ && pairing_->joined();
    const bool linkReady = live_ && live_->ready();
    if (linkReady && (mode_.kind != ModeKind::play || joinedPair) && flock_) {
        flock_->ready(scene::Theme::named(scene::Settings(d()).themeID()));
    }
    std::set<std::string> peers;
    if (live_) peers = live_->usablePeers();
    play().setPeers(peers);
    noteConnection();

    // While a joined pair's link is down, the last known partner and moods stay as they are, so a
    // short break does not make the partner disappear.
    if (!(mode_.kind == ModeKind::play && joinedPair && !linkReady)) {
        std::erase_if(liveMoods_, [&](const auto& entry) { return !peers.contains(entry.first); });
        if (mode_.kind == ModeKind::play) {
            if (!peers.empty() && pairing_ && !pairing_->joined()) {
                // The partner's presence on the link is what completes a pairing.
                pairing_->invite.reset();
                pairing_->expires.reset();
                savePair();
                // The call at the top was skipped because the pair was not joined then, so the
                // flock is told here.
                if (linkReady && flock_) flock_->ready(scene::Theme::named(scene::Settings(d()).themeID()));
            }
            const std::string partner = partnerOf(myID_);
            if (peers.contains(partner)) duoSeenSinceReady_ = true;
            bool present = peers.contains(partner);
            // Just after a reconnect the partner may not have been heard yet. If the previous
            // record said active, it stays active until readyGrace has passed; once the partner
            // has been seen on this connection, absence counts at once.
            if (!present && linkReadyAt_ && now() - *linkReadyAt_ < readyGrace && !duoSeenSinceReady_) {
                for (const CircleMember& member : heard_.members) {
                    if (member.id == partner && member.presence == CircleMember::Presence::active) present = true;
                }
            }
            // Asks joined() again, since the block above may just have completed the pairing and
            // joinedPair holds the earlier answer.
            if (pairing_ && pairing_->joined()) {
                CircleMember record;
                record.id = partner;
                record.name = duoPeer_ ? duoPeer_->name : scene::L("伙伴", "Partner");
                record.mood = duoPeer_ ? duoPeer_->mood : CircleMember::Mood::calm;
                // A mood heard live outranks the one in the partner's last member record.
                if (auto heardMood = liveMoods_.find(partner); heardMood != liveMoods_.end()) {
                    record.mood = heardMood->second;
                }
                record.timeZone = duoPeer_ ? duoPeer_->timeZone : "UTC";
                // Without a flower from the partner each id has its own default, 0 for daisy and 1
                // for iris, so the two differ.
                record.flower = duoPeer_ && duoPeer_->flower ? *duoPeer_->flower : (partner == "daisy" ? 0 : 1);
                if (duoPeer_) record.outfit = duoPeer_->outfit;
                record.presence = present ? CircleMember::Presence::active : CircleMember::Presence::asleep;
                record.updated = now();
                heard_.members = {record};
            } else {
                heard_.members.clear();
            }
        }
    }
    rebuild();
    changed();
}

// Keeps disconnectedSince_ as the start of an unwanted break. It is cleared when the link is ready
// or when no link is expected: locked, displays asleep, or a pair not yet joined.
void CircleHub::noteConnection() {
    if (mode_.kind != ModeKind::relay && mode_.kind != ModeKind::play) return;
    const bool expected = !locked_ && !screensAsleep_ && (mode_.kind != ModeKind::play || (pairing_ && pairing_->joined()));
    const bool wasReconnecting = reconnecting();
    if ((live_ && live_->ready()) || !expected) {
        disconnectedSince_.reset();
    } else if (!disconnectedSince_) {
        disconnectedSince_ = now();
        // Runs half a second past the limit so that the strict comparison holds. If the link came
        // back and dropped again in the meantime, disconnectedSince_ is later, this check fails,
        // and the check set up by the second break takes over.
        after(reconnectingAfter + 0.5, [](CircleHub& hub) {
            if (hub.mode_.kind != ModeKind::off && !hub.locked_ && !hub.screensAsleep_ && hub.disconnectedSince_ &&
                hub.now() - *hub.disconnectedSince_ > reconnectingAfter) {
                hub.postTouches();
                hub.changed();
            }
        });
    }
    if (reconnecting() != wasReconnecting) {
        postTouches();
        changed();
    }
}

} // namespace fernlow::circle
