/*
 * Starts the hub, follows the machine's lock and sleep state, and sends a last record before the
 * hub goes quiet. start() waits for the keyring when one is configured, installs the play hooks
 * and the presence timer, then resumes one membership according to the mode and the stored
 * records. Lock and sleep events come in through the observer and lead to a presence change or a
 * final publish. Callbacks hold a weak pointer to self_, a shared cell with the hub's address, so
 * they do nothing once that cell is gone.
 */
#include "Circle/Hub/CircleHub.h"

#include "Records/FlockRoom.h"
#include "Circle/Relay/RelayBackend.h"
#include "Platform/Log.h"

#include <cstdio>

namespace fernlow::circle {

namespace {

constexpr std::string_view category = "circle";

// Two decimals are enough for the log: 1.234 becomes "1.23".
std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

} // namespace

void CircleHub::start() {
    // The timer doubles as the mark of a started hub, so a repeated call does not install the
    // hooks and the observer twice.
    if (presenceTimer_) return;
    if (environment_.secrets && !environment_.secrets->loaded()) {
        // The memberships come from the keyring, read in the background; the hub starts once they are in.
        if (secretsAsked_) return;
        // Set before load(), so that further start() calls do not ask again while the keyring is
        // still being read.
        secretsAsked_ = true;
        const std::weak_ptr<CircleHub*> weak(self_);
        // The records move before start() runs again, because that second pass decides by what
        // hasSecret() and relayKeep() find.
        environment_.secrets->load([weak] {
            auto self = weak.lock();
            if (!self) return;
            (**self).moveSecretsToShelf();
            (**self).start();
        });
        return;
    }

    const std::weak_ptr<CircleHub*> weak(self_);
    PlayPort::Hooks hooks;
    hooks.memberTap = [weak](const std::string& member) {
        if (auto self = weak.lock()) (**self).poke(member);
    };
    hooks.touch = [weak](const std::string& friendId) -> std::optional<SceneTouch> {
        if (auto self = weak.lock()) return (**self).sceneTouch(friendId);
        return std::nullopt;
    };
    hooks.openDew = [weak](const std::string& friendId) {
        if (auto self = weak.lock()) (**self).openDew(friendId);
    };
    hooks.tapBack = [weak](const std::string& friendId, const std::string& touch) {
        if (auto self = weak.lock()) (**self).tapBack(friendId, touch);
    };
    hooks.myMood = [weak](CircleMember::Mood value) {
        if (auto self = weak.lock()) (**self).setMood(value);
    };
    play().installHooks(std::move(hooks));

    watchTheMachine();
    presenceTimer_ = loop().every(presencePeriod, [weak] {
        if (auto self = weak.lock()) (**self).checkPresence();
    });
    platform::logInfo(category, cloudAvailable() ? "The pasture hub started"
                                                 : "The pasture hub started; this build has no iCloud pasture");

    // One membership is resumed, tried in this order: folder, stored pair, relay, cloud zone. A
    // stored pair therefore hides a relay record, and a relay record hides a zone; detachPair()
    // goes back to them when the pair ends. With an account scope the stored pair is passed over.
    if (mode_.kind == ModeKind::folder) {
        schedulePolling();
        // Refreshing from the publish's completion keeps the own record ahead of the read.
        later([](CircleHub& hub) { hub.publishNow([&hub] { hub.refresh(); }); });
        return;
    }
    if (!accountScope_ && hasSecret("duo.v2")) {
        restorePair();
        return;
    }
    if (auto keep = relayKeep()) {
        enterRelay(*keep);
        return;
    }
    if (d().string("circle.zone")) later([](CircleHub& hub) { hub.reconnect(); });
}

void CircleHub::watchTheMachine() {
    platform::SystemEvents* events = environment_.systemEvents;
    if (!events) return;
    const std::weak_ptr<CircleHub*> weak(self_);
    observer_ = events->observe([weak](platform::SystemEvents::Event event) {
        auto self = weak.lock();
        if (!self) return;
        CircleHub& hub = **self;
        using Event = platform::SystemEvents::Event;
        switch (event) {
        case Event::lock: hub.setLocked(true); break;
        case Event::unlock: hub.setLocked(false); break;
        // Linux reports the machine going to sleep; the displays go dark with it.
        case Event::sleep: hub.goingToSleep(); break;
        case Event::wake: hub.setScreensAsleep(false); break;
        case Event::sessionActive:
        case Event::sessionInactive:
        case Event::powerChanged:
        case Event::thermalChanged: break;
        }
    });
}

// Lock and display sleep are separate flags and openLive() needs both clear, so waking a machine
// that is still locked leaves the link closed.
void CircleHub::setLocked(bool value) {
    locked_ = value;
    presenceChanged();
    if (!value) later([](CircleHub& hub) { hub.refresh(); });
}

void CircleHub::setScreensAsleep(bool value) {
    screensAsleep_ = value;
    presenceChanged();
    if (!value) later([](CircleHub& hub) { hub.refresh(); });
}

void CircleHub::goodbye() {
    if (ledger_) ledger_->flush();
    // Relay mode leaves screensAsleep_ set, which also keeps openLive() from connecting again.
    // switchAccount() and activatePair() go on working after this call, so they save the flag
    // before it and put it back.
    if (mode_.kind == ModeKind::relay) {
        screensAsleep_ = true;
        lastWordThenClose(goodbyeWait);
        return;
    }
    closeLive(0);
    if (mode_.kind == ModeKind::play) return;
    if (!backend_) return;
    auto record = me();
    if (!record) return;
    record->presence = CircleMember::Presence::asleep;
    record->updated = now();
    publishBounded(*record, *backend_, goodbyeWait);
}

void CircleHub::goingToSleep() {
    if (flock_) flock_->sleep();
    if (ledger_) ledger_->flush();
    screensAsleep_ = true;
    const double started = loop().clock().uptime();
    if (mode_.kind == ModeKind::relay) {
        const bool told = lastWordThenClose(sleepWait);
        platform::logInfo(category, std::string("before sleep (relay): ") +
                                        (told ? "told the others" : "gave up telling the others") + " (" +
                                        seconds(loop().clock().uptime() - started) + " s)");
        return;
    }
    closeLive(0);
    if (mode_.kind == ModeKind::off) return;
    if (!backend_) return;
    auto record = me();
    if (!record) return;
    record->updated = now();
    // Stored before the publish, so that landed() has the newest record to compare with the one
    // that arrived.
    published_ = record;
    rebuild();
    const bool told = publishBounded(*record, *backend_, sleepWait);
    publishFailed_ = !told;
    platform::logInfo(category, std::string("before sleep: ") +
                                    (told ? "told the others" : "gave up telling the others") + " (" +
                                    seconds(loop().clock().uptime() - started) + " s)");
}

// The record is sent before the link closes, since closing drops relayLink_, which the store was
// given as its link. With a wait of 0 the answer is whether the send succeeded. With a longer wait
// the link must also report that it stopped, so a sent record followed by stopped == false gives
// false.
bool CircleHub::lastWordThenClose(double waitingAtMost) {
    bool told = false;
    if (RelayBackend* relay = relayStore()) {
        if (auto record = me()) {
            record->updated = now();
            published_ = record;
            const auto sent = relay->publishNow(*record);
            publishFailed_ = !sent.ok();
            rebuild();
            told = sent.ok();
        }
    }
    bool stopped = false;
    if (live_) {
        if (flock_) flock_->disconnect();
        const std::shared_ptr<LiveLink> link = std::move(live_);
        live_.reset();
        relayLink_.reset();
        liveWasReady_ = false;
        play().setTransmit(nullptr);
        stopped = link->stop(waitingAtMost);
        syncLive();
    }
    return told && (waitingAtMost == 0 || stopped);
}

bool CircleHub::publishBounded(const CircleMember& record, CircleBackend& store, double) {
    // Shared because the answer may come after this function has returned and still needs a place
    // to be written. The result is true only when a success arrived before the return.
    auto took = std::make_shared<std::optional<bool>>();
    store.publish(record, [weak = std::weak_ptr<CircleHub*>(self_), took, record](platform::Result<void> result) {
        *took = result.ok();
        if (auto self = weak.lock()) (**self).landed(record);
    });
    return took->value_or(false);
}

// When a newer record of the same member was published in the meantime, the store may have ended
// up with the older one, so another publish is asked for. A record with updated 100 landing while
// published_ holds 105 does so; the one with 105 does not.
void CircleHub::landed(const CircleMember& record) {
    if (published_ && published_->id == record.id && published_->updated > record.updated) publishSoon();
}

} // namespace fernlow::circle
