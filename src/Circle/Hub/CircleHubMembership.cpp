/*
 * Stores memberships and moves the hub between its modes: off, relay, pair and cloud. Records live
 * in the keyring when it is usable and in the settings otherwise, and the secret helpers hide that
 * choice from the rest. Entering a mode follows one pattern: close the old link, set the
 * membership fields, then open the new link, which reads those fields. forget() is the common way
 * out, and its flags decide which records outlive the membership.
 */
#include "Circle/Hub/CircleHub.h"

#include "Circle/Hub/CloudBackend.h"
#include "Circle/Relay/RelayBackend.h"
#include "Circle/Store/CircleError.h"
#include "Platform/Log.h"
#include "Records/FlockRoom.h"
#include "Records/FlowerBook.h"
#include "Records/TouchFeed.h"

#include <nlohmann/json.hpp>

namespace fernlow::circle {

namespace {

constexpr std::string_view category = "circle";
constexpr std::string_view pairKey = "duo.v2";

// Parsing runs with exceptions off, so damaged data gives the same empty result as a missing key.
std::optional<nlohmann::json> storedJson(const platform::Defaults& defaults, std::string_view key) {
    const auto data = defaults.data(key);
    if (!data) return std::nullopt;
    auto json = nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

std::optional<Pairing> pairFrom(const std::optional<nlohmann::json>& json) {
    if (!json) return std::nullopt;
    auto pairing = Pairing::fromJson(*json);
    if (!pairing) return std::nullopt;
    return pairing.value();
}

constexpr std::string_view relayPrefix = "circle.relay.v1";

} // namespace

bool CircleHub::shelfUsable() const { return environment_.secrets && environment_.secrets->usable(); }

std::optional<nlohmann::json> CircleHub::secretJson(std::string_view key) const {
    if (!shelfUsable()) return storedJson(d(), key);
    const auto text = environment_.secrets->get(key);
    if (!text) return std::nullopt;
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

// Tells only that something is stored, even if it cannot be read. invalidRecord() relies on this
// to tell a damaged record from a missing one.
bool CircleHub::hasSecret(std::string_view key) const {
    if (!shelfUsable()) return d().object(key).has_value();
    return environment_.secrets->get(key).has_value();
}

void CircleHub::storeSecret(std::string_view key, const std::optional<nlohmann::json>& json) {
    std::optional<std::string> text;
    // Strict handling throws on text that is not valid UTF-8, so calls that pass a record belong
    // inside a try, as in setRelayKeep() and savePair().
    if (json) text = json->dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    if (!shelfUsable()) {
        if (text) {
            d().set(key, platform::DefaultsValue(platform::Data(text->begin(), text->end())));
        } else {
            d().remove(key);
        }
        return;
    }
    // A copy left in the settings by an earlier run goes once the keyring holds the record (or its removal).
    const std::weak_ptr<CircleHub*> weak(self_);
    // The name is copied because the view in key may no longer be valid when the callback runs. If
    // the write fails, the settings' copy stays.
    environment_.secrets->set(std::string(key), std::move(text), [weak, name = std::string(key)](bool ok) {
        auto self = weak.lock();
        if (ok && self) (**self).d().remove(name);
    });
}

void CircleHub::moveSecretsToShelf() {
    if (!shelfUsable()) return;
    // The names are gathered before anything is moved, since the second loop can remove keys from
    // the same settings.
    std::vector<std::string> keys{std::string(pairKey)};
    for (const std::string& key : d().keys()) {
        if (key == relayPrefix || key.rfind(std::string(relayPrefix) + ".web.", 0) == 0) keys.push_back(key);
    }
    const std::weak_ptr<CircleHub*> weak(self_);
    for (const std::string& key : keys) {
        const auto data = d().data(key);
        if (!data) continue;
        if (environment_.secrets->get(key)) {
            // Moved before; the settings' copy outlived a quit between the write and its removal.
            d().remove(key);
            continue;
        }
        // Kept as it stands, even a record that does not read, so that moving loses nothing.
        environment_.secrets->set(key, std::string(data->begin(), data->end()), [weak, key](bool ok) {
            auto self = weak.lock();
            if (ok && self) (**self).d().remove(key);
        });
    }
    platform::logInfo(category, "The pasture's memberships are kept in the keyring");
}

// Each account scope has its own record: scope "abc" uses circle.relay.v1.web.abc.
// moveSecretsToShelf() finds the records by this form, so the two have to change together.
std::string CircleHub::relayKeepKey() const {
    return accountScope_ ? "circle.relay.v1.web." + *accountScope_ : std::string("circle.relay.v1");
}

// The pair's own endpoint comes first, then the relay membership's, then the bundled one. An empty
// result makes openLive() give up.
std::optional<LiveLink::Config> CircleHub::relay() const {
    if (pairing_) return pairing_->config(d());
    if (mode_.kind == ModeKind::relay) {
        if (auto keep = relayKeep(); keep && !keep->access.empty()) return keep->config(d());
    }
    return LiveLink::Config::bundled();
}

std::optional<RelayKeep> CircleHub::relayKeep() const {
    const auto json = secretJson(relayKeepKey());
    if (!json) return std::nullopt;
    auto keep = RelayKeep::fromJson(*json);
    if (!keep) return std::nullopt;
    return keep.value();
}

// A membership without access is treated as none, and the stored record is removed.
void CircleHub::setRelayKeep(const std::optional<RelayKeep>& keep) {
    if (!keep || keep->access.empty()) {
        storeSecret(relayKeepKey(), std::nullopt);
        return;
    }
    try {
        const nlohmann::json json = keep->toJson();
        (void)json.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        storeSecret(relayKeepKey(), json);
    } catch (const nlohmann::json::exception&) {
        // A membership that cannot be written is not kept as a stale copy.
        storeSecret(relayKeepKey(), std::nullopt);
    }
}

// The pair check applies while no pair is active and no account scope is set, as the stored pair
// is not used otherwise. An unreadable relay record counts only while the hub is off, but a
// readable record without access counts in any mode.
bool CircleHub::invalidRecord() const {
    if (!pairing_ && !accountScope_ && hasSecret(pairKey)) {
        if (!pairFrom(secretJson(pairKey))) return true;
    }
    const bool relayStored = hasSecret(relayKeepKey());
    const auto keep = relayKeep();
    if (mode_.kind == ModeKind::off && relayStored && !keep) return true;
    if (pairing_ && pairing_->access.empty()) return true;
    if (keep && keep->access.empty()) return true;
    return false;
}

// Takes the mildest step that fits: restart an open link, re-evaluate presence if a membership has
// none, or load a stored membership if the hub is off. Nothing happens while locked or asleep,
// when openLive() would refuse anyway.
void CircleHub::repairLink() {
    if (locked_ || screensAsleep_) return;
    if (live_) {
        live_->restart();
        return;
    }
    if (mode_.kind != ModeKind::off) {
        presenceChanged();
        return;
    }
    if (!accountScope_ && hasSecret(pairKey)) {
        restorePair();
    } else if (auto keep = relayKeep()) {
        enterRelay(*keep);
    }
}

void CircleHub::restorePair() {
    if (accountScope_) return;
    if (auto pairing = pairFrom(secretJson(pairKey))) activatePair(*pairing);
}

void CircleHub::enterRelay(const RelayKeep& keep) {
    closeLive(0);
    // Stored before the link opens, because relay() reads the endpoint back from this record.
    setRelayKeep(keep);
    backend_ = std::make_shared<RelayBackend>(keep, PlayWire(keep.liveSecret()).room());
    myID_ = keep.me;
    mode_ = Mode::relay(keep.owner);
    problem_.reset();
    published_.reset();
    publishFailed_ = false;
    schedulePolling();
    rebuild();
    changed();
    openLive(keep.liveSecret());
}

std::optional<Pairing> CircleHub::pendingInvitation() const {
    if (mode_.kind != ModeKind::play || !pairing_) return std::nullopt;
    if (!pairing_->host || pairing_->joined() || !pairing_->invite) return std::nullopt;
    return pairing_;
}

// Leaves the current membership under the old scope, then looks for one under the new. The scope
// has to change before relayKeep() is asked, since the record's key is built from it.
void CircleHub::switchAccount(const std::optional<std::string>& scope) {
    if (scope == accountScope_) return;
    if (mode_.kind != ModeKind::off) {
        const bool asleep = screensAsleep_;
        goodbye();
        screensAsleep_ = asleep;
        // The last flag leaves the stored pair alone. Without it savePair() would remove the
        // record, and restorePair() would find nothing on the return to no account.
        forget(true, true, true);
    }
    accountScope_ = scope;
    problem_.reset();
    groupPaused_ = false;
    playing_ = false;
    if (!scope && hasSecret(pairKey)) {
        restorePair();
    } else if (auto keep = relayKeep()) {
        enterRelay(*keep);
        accessChanged();
    }
    changed();
}

// Ends the current membership and leaves the hub off. Records are erased only without preserve,
// and then only for a pair or when the cloud membership goes too. For instance, forget(true,
// false, false) erases after a pair but not after a relay group, and forget(true, true, false)
// does not erase at all.
void CircleHub::forget(bool keepCloud, bool preserve, bool switchingAccount) {
    const ModeKind before = mode_.kind;
    const bool erasing = !preserve && (before == ModeKind::play || !keepCloud);
    // The link goes first: closing it rebuilds the snapshot, which would bring back a ledger, a flower book and an
    // own flower for a membership whose records are about to be erased.
    closeLive(0);
    if (erasing) {
        std::set<std::string> keys;
        for (const auto& [id, key] : companionKeys_) keys.insert(key);
        if (!keys.empty()) play().forgetCompanions(keys);
        if (ledger_) ledger_->erase();
        // The ledger and the companions can have different scopes, so both are cleared; an unset
        // one is skipped.
        for (const auto& scope : {ledgerScope_, companionScope_}) {
            if (!scope) continue;
            FlowerBook::erase(*scope, d());
            d().remove("touch.flower." + *scope);
            d().remove("touch.v1." + *scope);
            ledgerStore().remove("touch.v1." + *scope);
        }
    }
    if (ledger_) ledger_->flush(); // an erased ledger has nothing waiting
    ledger_.reset();
    ledgerScope_.reset();
    companionScope_.reset();
    flowerBook_ = FlowerBook();
    duoPeer_.reset();
    disconnectedSince_.reset();
    TouchFeed::reset();
    if (erasing && flock_) flock_->erase();
    flock_.reset();
    pairing_.reset();
    // With pairing_ empty, this removes the stored pair.
    if (!switchingAccount) savePair();
    nextSecretAttempt_ = -1e300;
    backend_.reset();
    myID_.reset();
    mode_ = Mode::off();
    heard_ = Heard{};
    published_.reset();
    if (pollTimer_) loop().cancel(pollTimer_);
    pollTimer_ = platform::RunLoop::noTimer;
    if (!keepCloud) {
        d().remove("circle.zone");
        d().remove("circle.zoneOwner");
        d().remove("circle.owner");
        setRelayKeep(std::nullopt);
    }
    rebuild();
    changed();
}

// Puts a membership to work after its access was accepted. For a pair, the first call closes a
// link opened earlier so that a new one starts; later calls find playing_ set and leave an open
// link running. A paused group resumes polling and publishes before it refreshes.
void CircleHub::accessChanged() {
    if (pairing_) {
        if (!playing_) {
            playing_ = true;
            closeLive(0);
        }
        syncLive();
        postTouches();
        openLive(pairing_->liveSecret());
        return;
    }
    if ((mode_.kind == ModeKind::cloud || mode_.kind == ModeKind::relay) && groupPaused_) {
        groupPaused_ = false;
        if (mode_.kind == ModeKind::relay) {
            if (auto keep = relayKeep()) openLive(keep->liveSecret());
        }
        schedulePolling();
        later([](CircleHub& hub) { hub.publishNow([&hub] { hub.refresh(); }); });
        rebuild();
        postTouches();
    }
}

void CircleHub::acceptAccess(const std::optional<AccessRoom>& room) {
    if (!room) {
        // A joined pair made by code is the user's own; the account's room, or an open invitation, goes with it.
        const bool ownPair = pairing_ && !pairing_->managed.value_or(false) && pairing_->joined();
        if (pairing_ && !ownPair) detachPair();
        return;
    }
    Pairing next;
    next.secret = room->secret;
    next.access = room->access;
    next.host = room->host;
    next.invite = room->invite;
    if (room->expires) next.expires = *room->expires / 1000;
    next.managed = true;
    next.complete = room->joined;

    // The same secret means the same room, so the pair is updated in place. Only a new access
    // value or a changed side closes the link; a change such as joined going from false to true
    // keeps the connection.
    if (pairing_ && pairing_->secret == next.secret) {
        if (pairing_->access != next.access || pairing_->host != next.host) closeLive(0);
        pairing_ = next;
        myID_ = next.host ? "daisy" : "iris";
        savePair();
        accessChanged();
        return;
    }
    // activatePair() turns down a new pair while a joined one is active, so the old one is
    // forgotten first, with its records kept.
    if (mode_.kind == ModeKind::play) forget(true, true, false);
    activatePair(next);
    accessChanged();
}

// Writes or removes the stored pair to match pairing_. Under an account scope nothing is touched,
// so a pair stored without an account survives.
void CircleHub::savePair() {
    if (accountScope_) return;
    if (!pairing_) {
        storeSecret(pairKey, std::nullopt);
        return;
    }
    try {
        const nlohmann::json json = pairing_->toJson();
        (void)json.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        storeSecret(pairKey, json);
    } catch (const nlohmann::json::exception&) {
        storeSecret(pairKey, std::nullopt);
    }
}

// A group is told goodbye and left first, but its stored membership is kept for detachPair(). A
// pair still waiting for its partner may be replaced, a joined one may not, and folder mode takes
// no pair.
void CircleHub::activatePair(const Pairing& pairing) {
    if (mode_.kind == ModeKind::cloud || mode_.kind == ModeKind::relay) {
        const bool asleep = screensAsleep_;
        goodbye();
        screensAsleep_ = asleep;
        forget(true, false, false);
    }
    if (mode_.kind == ModeKind::play) {
        if (!pairing_ || pairing_->joined()) return;
    } else if (mode_.kind == ModeKind::folder) {
        return;
    }
    closeLive(0);
    pairing_ = pairing;
    savePair();
    mode_ = Mode::play();
    problem_.reset();
    // The host is daisy and the guest iris. Both sides must follow this, because partnerOf() and
    // the link's peer check rest on it.
    myID_ = pairing.host ? "daisy" : "iris";
    duoPeer_.reset();
    syncLive();
    openLive(pairing.liveSecret());
}

// Returns to the group that was there before the pair: the relay membership if one is stored,
// otherwise the cloud zone.
void CircleHub::detachPair() {
    const auto keep = relayKeep();
    forget(true, true, false);
    if (keep) {
        enterRelay(*keep);
    } else if (d().string("circle.zone")) {
        later([](CircleHub& hub) { hub.reconnect(); });
    }
}

// live_ is emptied before the link stops, so callbacks made during the stop no longer match it and
// are ignored. A second call returns at once. The closing syncLive() rebuilds the snapshot, so
// fields it reads should still be consistent here.
void CircleHub::closeLive(double waitingAtMost) {
    if (!live_) return;
    if (flock_) flock_->disconnect();
    const std::shared_ptr<LiveLink> link = std::move(live_);
    live_.reset();
    relayLink_.reset();
    liveWasReady_ = false;
    play().setTransmit(nullptr);
    link->stop(waitingAtMost);
    syncLive();
}

// Reconnects to the stored cloud zone. done runs after success, after failure and when there is
// nothing to connect, but not if the hub is gone by the time the answer comes.
void CircleHub::reconnect(std::function<void()> done) {
    const auto zone = d().string("circle.zone");
    const auto owner = d().string("circle.zoneOwner");
    if (!zone || !owner) {
        if (done) done();
        return;
    }
    if (!cloudAvailable()) {
        problem_ = CircleError::noICloudInThisBuild().errorDescription();
        changed();
        if (done) done();
        return;
    }
    connectCloud(*zone, *owner, d().boolean("circle.owner").value_or(false),
                 [this, weak = std::weak_ptr<CircleHub*>(self_), done](platform::Result<void> connected) {
                     // The check must come first: the captured this is valid only while the weak
                     // pointer can still be locked.
                     if (!weak.lock()) return;
                     if (!connected) {
                         problem_ = describe(connected.error());
                         changed();
                         after(reconnectRetry, [](CircleHub& hub) {
                             // Tries again only if the hub is still off, so a membership entered
                             // during the wait is not replaced. The retry carries no done, which
                             // has already run by then.
                             if (hub.mode_.kind == ModeKind::off) hub.later([](CircleHub& h) { h.reconnect(); });
                         });
                     }
                     if (done) done();
                 });
}

} // namespace fernlow::circle
