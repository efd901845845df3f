#include "Circle/Hub/CircleHub.h"

#include "Circle/Hub/CircleError.h"
#include "Circle/Hub/CloudBackend.h"
#include "Circle/Records/FlockRoom.h"
#include "Circle/Records/FlowerBook.h"
#include "Circle/Records/TouchFeed.h"
#include "Circle/Relay/RelayBackend.h"
#include "Platform/Log.h"

#include <nlohmann/json.hpp>

namespace fernlow::circle {

namespace {

constexpr std::string_view category = "circle";
constexpr std::string_view pairKey = "duo.v2";

std::optional<nlohmann::json> storedJson(const platform::Defaults& defaults, std::string_view key) {
    const auto data = defaults.data(key);
    if (!data) return std::nullopt;
    auto json = nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

void storeJson(platform::Defaults& defaults, std::string_view key, const nlohmann::json& json) {
    const std::string text = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    defaults.set(key, platform::DefaultsValue(platform::Data(text.begin(), text.end())));
}

std::optional<Pairing> storedPair(const platform::Defaults& defaults) {
    const auto json = storedJson(defaults, pairKey);
    if (!json) return std::nullopt;
    auto pairing = Pairing::fromJson(*json);
    if (!pairing) return std::nullopt;
    return pairing.value();
}

} // namespace

std::string CircleHub::relayKeepKey() const {
    return accountScope_ ? "circle.relay.v1.web." + *accountScope_ : std::string("circle.relay.v1");
}

std::optional<LiveLink::Config> CircleHub::relay() const {
    if (pairing_) return pairing_->config(d());
    if (mode_.kind == ModeKind::relay) {
        if (auto keep = relayKeep(); keep && !keep->access.empty()) return keep->config(d());
    }
    return LiveLink::Config::bundled();
}

std::optional<RelayKeep> CircleHub::relayKeep() const {
    const auto json = storedJson(d(), relayKeepKey());
    if (!json) return std::nullopt;
    auto keep = RelayKeep::fromJson(*json);
    if (!keep) return std::nullopt;
    return keep.value();
}

void CircleHub::setRelayKeep(const std::optional<RelayKeep>& keep) {
    if (!keep || keep->access.empty()) {
        d().remove(relayKeepKey());
        return;
    }
    try {
        storeJson(d(), relayKeepKey(), keep->toJson());
    } catch (const nlohmann::json::exception&) {
        // A membership that cannot be written is not kept as a stale copy.
        d().remove(relayKeepKey());
    }
}

bool CircleHub::invalidRecord() const {
    if (!pairing_ && !accountScope_ && d().object(pairKey)) {
        if (!storedPair(d())) return true;
    }
    const bool relayStored = d().object(relayKeepKey()).has_value();
    const auto keep = relayKeep();
    if (mode_.kind == ModeKind::off && relayStored && !keep) return true;
    if (pairing_ && pairing_->access.empty()) return true;
    if (keep && keep->access.empty()) return true;
    return false;
}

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
    if (!accountScope_ && d().object(pairKey)) {
        restorePair();
    } else if (auto keep = relayKeep()) {
        enterRelay(*keep);
    }
}

void CircleHub::restorePair() {
    if (accountScope_) return;
    if (auto pairing = storedPair(d())) activatePair(*pairing);
}

void CircleHub::enterRelay(const RelayKeep& keep) {
    closeLive(0);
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

void CircleHub::switchAccount(const std::optional<std::string>& scope) {
    if (scope == accountScope_) return;
    if (mode_.kind != ModeKind::off) {
        const bool asleep = screensAsleep_;
        goodbye();
        screensAsleep_ = asleep;
        forget(true, true, true);
    }
    accountScope_ = scope;
    problem_.reset();
    groupPaused_ = false;
    playing_ = false;
    if (!scope && d().object(pairKey)) {
        restorePair();
    } else if (auto keep = relayKeep()) {
        enterRelay(*keep);
        accessChanged();
    }
    changed();
}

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
        if (ledgerScope_) {
            FlowerBook::erase(*ledgerScope_, d());
            d().remove("touch.flower." + *ledgerScope_);
        }
    }
    ledger_.reset();
    ledgerScope_.reset();
    flowerBook_ = FlowerBook();
    duoPeer_.reset();
    disconnectedSince_.reset();
    TouchFeed::reset();
    if (erasing && flock_) flock_->erase();
    flock_.reset();
    pairing_.reset();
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

    if (pairing_ && pairing_->secret == next.secret) {
        if (pairing_->access != next.access || pairing_->host != next.host) closeLive(0);
        pairing_ = next;
        myID_ = next.host ? "daisy" : "iris";
        savePair();
        accessChanged();
        return;
    }
    if (mode_.kind == ModeKind::play) forget(true, true, false);
    activatePair(next);
    accessChanged();
}

void CircleHub::savePair() {
    if (accountScope_) return;
    if (!pairing_) {
        d().remove(pairKey);
        return;
    }
    try {
        storeJson(d(), pairKey, pairing_->toJson());
    } catch (const nlohmann::json::exception&) {
        d().remove(pairKey);
    }
}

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
    myID_ = pairing.host ? "daisy" : "iris";
    duoPeer_.reset();
    syncLive();
    openLive(pairing.liveSecret());
}

void CircleHub::detachPair() {
    const auto keep = relayKeep();
    forget(true, true, false);
    if (keep) {
        enterRelay(*keep);
    } else if (d().string("circle.zone")) {
        later([](CircleHub& hub) { hub.reconnect(); });
    }
}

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
                     if (!weak.lock()) return;
                     if (!connected) {
                         problem_ = describe(connected.error());
                         changed();
                         after(reconnectRetry, [](CircleHub& hub) {
                             if (hub.mode_.kind == ModeKind::off) hub.later([](CircleHub& h) { h.reconnect(); });
                         });
                     }
                     if (done) done();
                 });
}

} // namespace fernlow::circle
