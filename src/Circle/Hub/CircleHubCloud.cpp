/*
 * Starts, joins and connects iCloud pastures for the hub. Starting finds or makes a shared zone,
 * joining accepts a share, and both end in connectZone, which installs the store, notes the zone
 * in the settings and begins polling. The callbacks handed to CloudBackend hold the hub weakly, so
 * if the hub is gone the chain stops and done is not called. While a request runs working_ is set,
 * and the callback that ends it clears it before done. The old membership is forgotten only once
 * the new share exists or has been accepted, so an earlier failure leaves it in place.
 */
#include "Circle/Hub/CircleHub.h"

#include "Circle/Hub/CloudBackend.h"
#include "Circle/Store/CircleError.h"
#include "Platform/Log.h"
#include "SceneBase/Text.h"

#include <cstdlib>

namespace fernlow::circle {

namespace {

constexpr std::string_view category = "circle";

// The region of the user's locale ("CN" of "zh_CN.UTF-8"), from the first locale variable that is set.
std::string localeRegion() {
    // The first variable that is set and not empty decides, even if it names no region: with
    // LC_ALL=C the answer is empty and LANG is not looked at.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string text = value;
        // Cuts the encoding or modifier, so sr_RS@latin becomes sr_RS and the region RS. Without
        // either, the find gives npos and the whole text stays.
        text = text.substr(0, text.find_first_of(".@"));
        const auto separator = text.find('_');
        return separator == std::string::npos ? std::string() : text.substr(separator + 1);
    }
    return {};
}

// Progress is optional, and calling an empty std::function would throw.
void step(const CircleHub::Progress& progress, int index) {
    if (progress) progress(index);
}

} // namespace

// A value set in the environment wins in both directions, so it can also turn iCloud off in a
// build that has it. Callers check separately that a container is set.
bool CircleHub::cloudAvailable() const {
    if (environment_.cloudAvailable) return *environment_.cloudAvailable;
    return CloudBackend::isAvailableInThisBuild();
}

// A refusal that startPasture once noted in the settings outlasts the run and wins over the
// locale.
bool CircleHub::expectsInviteOnly() const {
    if (d().boolean("circle.openRefused").value_or(false)) return true;
    return localeRegion() == "CN";
}

void CircleHub::connectCloud(const std::string& zone, const std::string& zoneOwner, bool owner,
                             std::function<void(platform::Result<void>)> done) {
    connectZone(platform::CloudZoneID{zone, zoneOwner}, owner, std::move(done));
}

// Without iCloud, or when the user's id cannot be read, done gets the error and the store, mode
// and settings stay as they were. Callers forget an old membership before calling, since this
// overwrites its fields.
void CircleHub::connectZone(const platform::CloudZoneID& zone, bool owner,
                            std::function<void(platform::Result<void>)> done) {
    const std::shared_ptr<platform::CloudContainer> container = environment_.cloud;
    if (!cloudAvailable() || !container) return done(CircleError::noICloudInThisBuild().error());
    CloudBackend::myID(*container, [weak = std::weak_ptr<CircleHub*>(self_), container, zone, owner,
                                    done = std::move(done)](platform::Result<std::string> id) {
        auto self = weak.lock();
        if (!self) return;
        CircleHub& hub = **self;
        if (!id) return done(id.error());
        // The id arrives later, and a pair may have begun by then. It keeps its store and mode,
        // and the zone is not written to the settings.
        if (hub.mode_.kind == ModeKind::play) return done({});
        auto store = std::make_shared<CloudBackend>(container, zone, owner);
        hub.backend_ = store;
        hub.myID_ = id.value();
        hub.mode_ = Mode::cloud(owner);
        hub.problem_.reset();
        // joinClaim and commonLeaving take the presence of circle.zone as the sign that an iCloud
        // pasture is stored, even while a pair is running.
        hub.d().set("circle.zone", platform::DefaultsValue(zone.zoneName));
        hub.d().set("circle.zoneOwner", platform::DefaultsValue(zone.ownerName));
        hub.d().set("circle.owner", platform::DefaultsValue(owner));
        // Linux has no push service: the pasture is polled, every 6 s until a push arrives.
        hub.schedulePolling();
        hub.rebuild();
        hub.changed();
        // Publishing, refreshing and subscribing are nested so that each starts when the one
        // before has completed. The chain is queued on the loop, so done does not wait for it, and
        // a failed subscription is only logged because polling is already scheduled.
        hub.later([store](CircleHub& h) {
            h.publishNow([&h, store] {
                h.refresh([store] {
                    store->subscribe([](platform::Result<void> subscribed) {
                        if (!subscribed) platform::logInfo(category, "no subscription: " + subscribed.error().message);
                    });
                });
            });
        });
        done({});
    });
}

// Progress reports 0 for making the zone, 1 for making the share and 2 for connecting. With a
// share that exists already only 2 is reported, and nothing at all if the hub is connected as an
// owner.
void CircleHub::startPasture(Progress progress, std::function<void(std::optional<platform::CloudRecord>)> done) {
    if (mode_.kind == ModeKind::play) return done(std::nullopt);
    const std::shared_ptr<platform::CloudContainer> container = environment_.cloud;
    if (!cloudAvailable() || !container) {
        problem_ = CircleError::noICloudInThisBuild().errorDescription();
        changed();
        return done(std::nullopt);
    }
    working_ = true;
    changed();
    const std::weak_ptr<CircleHub*> weak(self_);
    // This and finished are the two ends of the chain; each clears the working_ set above, so a
    // new step has to end in one of them.
    auto failed = [weak, done](const platform::Error& error) {
        auto self = weak.lock();
        if (!self) return;
        CircleHub& hub = **self;
        hub.problem_ = describe(error);
        hub.working_ = false;
        hub.changed();
        done(std::nullopt);
    };
    auto finished = [weak, done](const platform::CloudRecord& share) {
        auto self = weak.lock();
        if (!self) return;
        CircleHub& hub = **self;
        hub.problem_.reset();
        hub.working_ = false;
        hub.changed();
        done(share);
    };
    // Connects as the owner of a zone whose share exists, setting the current membership aside first.
    auto connect = [weak, progress, failed, finished](const platform::CloudZoneID& zone, platform::CloudRecord share) {
        auto self = weak.lock();
        if (!self) return;
        CircleHub& hub = **self;
        // The comparison covers the owner flag too: an owner gets the share back without
        // reconnecting, while a guest in somebody else's pasture goes on and is moved out of it.
        if (hub.mode_ == Mode::cloud(true)) return finished(share);
        step(progress, 2);
        // This has to precede connectZone, or forget would act on the new membership instead of
        // the old one.
        if (hub.mode_.kind != ModeKind::off) hub.forget(false, false, false);
        hub.connectZone(zone, true, [failed, finished, share](platform::Result<void> connected) {
            if (!connected) return failed(connected.error());
            finished(share);
        });
    };
    // A share left from an earlier start is reused, so starting again does not make a second zone.
    CloudBackend::existingShare(*container, [weak, container, progress, failed, connect](auto existing) {
        auto self = weak.lock();
        if (!self) return;
        CircleHub& hub = **self;
        if (existing) return connect(existing->first, existing->second);
        step(progress, 0);
        CloudBackend::makeZone(*container, [weak, container, progress, failed, connect](platform::Result<platform::CloudZoneID> zone) {
            auto self = weak.lock();
            if (!self) return;
            if (!zone) return failed(zone.error());
            step(progress, 1);
            const std::string title = scene::L("Fernlow · 共享牧场", "Fernlow · Shared Pasture");
            CloudBackend::makeShare(*container, zone.value(), title, !(**self).expectsInviteOnly(),
                                    [weak, failed, connect, zone = zone.value()](platform::Result<CloudBackend::Made> made) {
                                        auto self = weak.lock();
                                        if (!self) return;
                                        if (!made) return failed(made.error());
                                        // The refusal is noted for later starts, where
                                        // expectsInviteOnly() then makes makeShare get false at
                                        // once. The share was made all the same, so connecting
                                        // goes on.
                                        if (made.value().openRefused) {
                                            (**self).d().set("circle.openRefused", platform::DefaultsValue(true));
                                        }
                                        connect(zone, made.value().share);
                                    });
        });
        (void)hub;
    });
}

void CircleHub::joinLink(const std::string& url, Progress progress, std::function<void(bool)> done) {
    const std::shared_ptr<platform::CloudContainer> container = environment_.cloud;
    if (!cloudAvailable() || !container) {
        problem_ = CircleError::noICloudInThisBuild().errorDescription();
        changed();
        return done(false);
    }
    step(progress, 0);
    working_ = true;
    changed();
    const std::weak_ptr<CircleHub*> weak(self_);
    // Serves both a failed metadata request and the end of enter, so working_ is cleared either
    // way.
    auto ended = [weak, done](platform::Result<void> result) {
        auto self = weak.lock();
        if (!self) return;
        CircleHub& hub = **self;
        if (result) hub.problem_.reset();
        else hub.problem_ = describe(result.error());
        hub.working_ = false;
        hub.changed();
        done(result.ok());
    };
    // Fetching the metadata was step 0, so the steps of enter are shifted by one: its 0 is
    // reported as 1 and its 1 as 2.
    CloudBackend::metadata(*container, url, [weak, progress, ended](platform::Result<platform::CloudShareMetadata> metadata) {
        auto self = weak.lock();
        if (!self) return;
        if (!metadata) return ended(metadata.error());
        (**self).enter(metadata.value(), [progress](int index) { step(progress, index + 1); }, ended);
    });
}

// The metadata is already in hand here, so the steps of enter are passed on unshifted, as 0 and 1.
void CircleHub::accept(const platform::CloudShareMetadata& metadata, Progress progress, std::function<void(bool)> done) {
    if (!cloudAvailable() || !environment_.cloud) return done(false);
    working_ = true;
    changed();
    enter(metadata, std::move(progress), [weak = std::weak_ptr<CircleHub*>(self_), done](platform::Result<void> entered) {
        auto self = weak.lock();
        if (!self) return;
        CircleHub& hub = **self;
        // On success enter has already reset problem_, so only a failure is written here.
        if (!entered) hub.problem_ = describe(entered.error());
        hub.working_ = false;
        hub.changed();
        done(entered.ok());
    });
}

// The container is dereferenced without a check, so callers must have made sure that it is set, as
// joinLink and accept do.
void CircleHub::enter(const platform::CloudShareMetadata& metadata, Progress progress,
                      std::function<void(platform::Result<void>)> done) {
    // A running pair is refused before the share is accepted, so nothing has to be undone.
    if (mode_.kind == ModeKind::play) return done(Pairing::Failure{409}.error());
    step(progress, 0);
    CloudBackend::accept(*environment_.cloud, metadata, [weak = std::weak_ptr<CircleHub*>(self_), progress,
                                                          done](platform::Result<CloudBackend::Accepted> accepted) {
        auto self = weak.lock();
        if (!self) return;
        CircleHub& hub = **self;
        if (!accepted) return done(accepted.error());
        step(progress, 1);
        // Waiting for the acceptance means that a refused share costs the user nothing; the
        // current pasture goes on.
        if (hub.mode_.kind != ModeKind::off) hub.forget(false, false, false);
        hub.connectZone(accepted.value().zone, accepted.value().owner, [weak, done](platform::Result<void> connected) {
            auto self = weak.lock();
            if (!self) return;
            if (connected) (**self).problem_.reset();
            done(connected);
        });
    });
}

} // namespace fernlow::circle
