/*
 * Keeps one circle membership and turns it into the snapshot the rest of the program reads.
 * Setters write to the settings first, then call rebuild(), which merges the own record from me()
 * with the heard members, live moods and flower book. rebuild() stores and posts the result only
 * when it differs from the last one, and the setters then pass the change on to the other members.
 * The mode decides which store scope, name and flower rules apply. The status methods at the end
 * derive their answers from the live link, the heard records and the last snapshot.
 */
#include "Circle/Hub/CircleHub.h"

#include "Circle/Hub/CloudBackend.h"
#include "Circle/Hub/NetworkText.h"
#include "Circle/Hub/ScenePlayPort.h"
#include "Circle/Relay/RelayBackend.h"
#include "Circle/Relay/RelayHost.h"
#include "Circle/Relay/RelayRecord.h"
#include "Circle/Store/CircleError.h"
#include "Platform/Graphemes.h"
#include "Platform/Log.h"
#include "Records/CircleFeed.h"
#include "Records/FlockRoom.h"
#include "Records/MemberPath.h"
#include "Records/TimeZone.h"
#include "Scene/Settings/Settings.h"
#include "SceneBase/FlowerKind.h"
#include "SceneBase/Text.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

namespace fernlow::circle {

namespace {

// Gives an empty string when the account has no entry or no GECOS text, which name() turns into
// its generic word.
std::string passwdName() {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // A user without an entry also returns 0, with found left null, so both are tested. The
    // entry's strings point into buffer, hence the copy before it goes out of scope.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !entry.pw_gecos) return {};
    // The GECOS field holds the full name before its first comma.
    std::string gecos = entry.pw_gecos;
    // "Full Name,Room 4" gives "Full Name"; without a comma find() returns npos and the whole text
    // is kept.
    return gecos.substr(0, gecos.find(','));
}

} // namespace

// Never deleted, so it stays usable while other statics are destroyed at exit.
CircleHub::Environment& CircleHub::sharedEnvironment() {
    static Environment* environment = new Environment();
    return *environment;
}

CircleHub& CircleHub::shared() {
    // The environment is copied at the first call, so sharedEnvironment() has to be filled in
    // before then; later changes to it do not reach this hub.
    static CircleHub* hub = new CircleHub(sharedEnvironment());
    return *hub;
}

CircleHub::CircleHub() : CircleHub(Environment{}) {}

// A caller that supplies only its own defaults gets them for the touch ledger too, so such a hub
// stays away from the standard stores. self_ holds a pointer to the hub that queued tasks watch
// weakly.
CircleHub::CircleHub(Environment environment)
    : environment_(std::move(environment)),
      defaults_(environment_.defaults ? environment_.defaults : &platform::Defaults::standard()),
      touches_(environment_.touches    ? environment_.touches
               : environment_.defaults ? environment_.defaults
                                       : &platform::Defaults::touches()),
      play_(environment_.play ? environment_.play : std::make_shared<ScenePlayPort>()),
      self_(std::make_shared<CircleHub*>(this)) {}

CircleHub::~CircleHub() {
    // Goes first: tasks from later() and after() that still run from now on find their weak
    // pointer expired and do nothing.
    self_.reset();
    if (environment_.systemEvents && observer_) environment_.systemEvents->removeObserver(observer_);
    if (pollTimer_) loop().cancel(pollTimer_);
    if (presenceTimer_) loop().cancel(presenceTimer_);
    if (live_) {
        // The play port may be shared with the environment's owner and outlive the hub, so its
        // transmit callback is taken away here.
        play().setTransmit(nullptr);
        live_->stop(0);
    }
}

platform::RunLoop& CircleHub::loop() const {
    return environment_.loop ? *environment_.loop : platform::RunLoop::main();
}

double CircleHub::now() const { return loop().clock().now(); }

bool CircleHub::accountEnabled() const { return account() && account()->enabled(); }

// Null when there is no backend or it is of another kind, so callers test the result instead of
// the mode.
RelayBackend* CircleHub::relayStore() const { return dynamic_cast<RelayBackend*>(backend_.get()); }

void CircleHub::changed() {
    if (onChange) onChange();
}

// The task receives the hub as its argument and should use that rather than capture `this`,
// because only the argument is checked to be alive when the loop gets to it.
void CircleHub::later(std::function<void(CircleHub&)> task) {
    loop().post([weak = std::weak_ptr<CircleHub*>(self_), task = std::move(task)] {
        if (auto self = weak.lock()) task(**self);
    });
}

// Guarded like later(); the returned id is for cancelling the timer early.
platform::RunLoop::TimerId CircleHub::after(double seconds, std::function<void(CircleHub&)> task) {
    return loop().after(seconds, [weak = std::weak_ptr<CircleHub*>(self_), task = std::move(task)] {
        if (auto self = weak.lock()) task(**self);
    });
}

PairingService CircleHub::pairingService() const {
    auto roomOf = [](std::string_view secret) { return PlayWire(secret).room(); };
    if (!environment_.http) return PairingService::standard(std::move(roomOf));
    return PairingService{environment_.http, RelayHost::pair(d()), std::move(roomOf)};
}

// --- the snapshot ---

void CircleHub::rebuild() {
    syncLedger();

    // Compares with the record last published, so a flower newly chosen or given up goes out
    // without a setter being called. A relay has to be ready first; play mode sends its record
    // through postDuoMember() instead.
    if (published_ && mode_.kind != ModeKind::play) {
        const auto flower = myFlower();
        if (flower != published_->flower && ((live_ && live_->ready()) || mode_.kind != ModeKind::relay)) {
            publishSoon();
        }
    }

    // With the mode off or no own id this stays empty, and posting it clears the members shown
    // before.
    CircleSnapshot next = CircleSnapshot::empty();
    if (mode_.kind != ModeKind::off) {
        if (auto own = me()) {
            std::vector<CircleMember> members;
            // Example: the link drops at 1000 and it is now 1090, so the allowance is 90. A member
            // last updated at 980 is shown as 1070 and still looks 20 seconds old. Only the copies
            // are shifted, so repeated rebuilds do not add up.
            const double allowance =
                disconnectedSince_ && mode_.kind != ModeKind::play ? now() - *disconnectedSince_ : 0;
            for (const CircleMember& member : heard_.members) {
                // The heard copy of the own record may be out of date; me() supplies the current
                // one below, and keeping both would list the id twice.
                if (member.id == own->id) continue;
                CircleMember other = member;
                // A mood heard over the live link takes precedence over the one in the member's
                // record.
                if (auto heardMood = liveMoods_.find(other.id); heardMood != liveMoods_.end()) {
                    other.mood = heardMood->second;
                }
                // While the own link is down nobody drifts towards the offline threshold.
                other.updated += allowance;
                members.push_back(std::move(other));
            }
            members.push_back(*own);
            // Ordering by id keeps the comparison with the last snapshot independent of the order
            // in which members were heard.
            std::stable_sort(members.begin(), members.end(),
                             [](const CircleMember& a, const CircleMember& b) { return a.id < b.id; });

            // Settled on a copy, so that the settings are written only when the book really
            // changed.
            FlowerBook book = flowerBook_;
            if (own->flower) book.kinds[own->id] = *own->flower;
            book.settle(members);
            if (book != flowerBook_ && ledgerScope_) {
                flowerBook_ = book;
                flowerBook_.save(*ledgerScope_, d());
            }

            next.me = own->id;
            next.members = std::move(members);
            next.nudges = heard_.nudges;
            next.flowers = flowerBook_.kinds;
            // In play mode the flock is withheld until the partner has joined.
            if (mode_.kind != ModeKind::play || (pairing_ && pairing_->joined())) next.flock = flock_;
        }
    }

    // Without this stop every rebuild would post to the feed and call onChange, even when nothing
    // is new.
    if (next == snapshot_) return;
    companionKeys_.clear();
    if (ledgerScope_) {
        // Companions are known outside by a slot name made from scope and member id. The own id
        // gets no key, so it can't turn up among the online companions.
        const std::string& scope = companionScope_ ? *companionScope_ : *ledgerScope_;
        for (const CircleMember& member : next.members) {
            if (next.me && member.id == *next.me) continue;
            companionKeys_[member.id] = RelayRecord::slot("day.", scope + "/" + member.id);
        }
    }
    // Stored before the feed and onChange run, so a listener that asks the hub back sees the new
    // state.
    snapshot_ = next;
    CircleFeed::post(std::move(next));
    changed();
}

std::optional<CircleMember> CircleHub::me() const {
    if (!myID_) return std::nullopt;
    CircleMember record;
    record.id = *myID_;
    record.name = name();
    record.mood = mood();
    // A locked or sleeping screen outranks idle time. Outside play mode, an unknown idle time
    // counts as active.
    if (locked_ || screensAsleep_) {
        record.presence = CircleMember::Presence::asleep;
    } else if (mode_.kind != ModeKind::play) {
        const auto idle = environment_.idleSeconds ? environment_.idleSeconds() : std::nullopt;
        record.presence = idle && *idle > awayAfter ? CircleMember::Presence::away : CircleMember::Presence::active;
    } else {
        record.presence = CircleMember::Presence::active;
    }
    record.timeZone = TimeZone::current().identifier();
    // Using the published time keeps the record equal between publications; the current time would
    // make each rebuild look like a change.
    record.updated = published_ ? published_->updated : now();
    // myFlower() may store a new choice; the record is what would be published now.
    record.flower = const_cast<CircleHub*>(this)->myFlower();
    record.outfit = scene::Settings(d()).sheepLook();
    return record;
}

// Returns the flower this member shows, choosing and storing one if needed. Empty means it cannot
// be known yet, not that the member has none for good.
std::optional<std::int64_t> CircleHub::myFlower() {
    if (!myID_) return std::nullopt;
    if (mode_.kind == ModeKind::play) return *myID_ == "daisy" ? 0 : 1;
    const auto scope = ledgerScopeNow();
    if (!scope) return std::nullopt;
    const std::string key = "touch.flower." + *scope;

    std::vector<const CircleMember*> others;
    for (const CircleMember& member : heard_.members) {
        if (member.id != *myID_) others.push_back(&member);
    }
    // A member may appear in both lists. That is harmless, since the list is only searched and
    // collected into a set.
    if (const RelayBackend* relay = relayStore()) {
        for (const auto& [id, member] : relay->members) {
            if (id != *myID_) others.push_back(&member);
        }
    }

    if (const auto stored = d().integer(key)) {
        if (others.empty()) return *stored;
        // Two members with one flower settle it without talking: if "a" and "b" both hold 2, "b"
        // sees the smaller id and drops its choice, while "a" keeps it.
        const bool takenBelow = std::any_of(others.begin(), others.end(), [&](const CircleMember* other) {
            return other->flower == *stored && other->id < *myID_;
        });
        if (!takenBelow) return *stored;
        d().remove(key);
    }

    // A choice made too early would ignore flowers already taken, so a relay waits for its link
    // and a cloud circle for the first heard member.
    bool mayChoose = false;
    switch (mode_.kind) {
    case ModeKind::relay: mayChoose = live_ && live_->ready(); break;
    case ModeKind::folder: mayChoose = true; break;
    case ModeKind::off:
    case ModeKind::cloud:
    case ModeKind::play: mayChoose = !heard_.members.empty(); break;
    }
    if (!mayChoose) return std::nullopt;

    std::set<int> taken;
    for (const CircleMember* other : others) {
        // A member whose record names no flower still blocks the one the book gave it.
        if (other->flower) {
            taken.insert(static_cast<int>(*other->flower));
        } else if (auto booked = flowerBook_.kinds.find(other->id); booked != flowerBook_.kinds.end()) {
            taken.insert(static_cast<int>(booked->second));
        }
    }
    // The id fixes the preference, so it is the same on each run: a hash of 20 prefers kind 20 % 6
    // = 2.
    const int prefer = static_cast<int>(MemberPath::hash(*myID_, 3) % 6);
    const std::int64_t choice = scene::rawValue(scene::firstFreeFlowerKind(taken, prefer));
    d().set(key, platform::DefaultsValue(choice));
    return choice;
}

// Names the membership in settings keys. Empty means that nothing is kept per membership, as in
// folder mode.
std::optional<std::string> CircleHub::ledgerScopeNow() const {
    switch (mode_.kind) {
    case ModeKind::cloud:
        if (auto zone = d().string("circle.zone")) return "cloud." + *zone;
        return std::nullopt;
    case ModeKind::relay:
    case ModeKind::play: {
        // Settings keys never carry a secret: they name the membership by a hash of it.
        const auto legacy = legacyScopeNow();
        if (!legacy) return std::nullopt;
        const std::string kind = mode_.kind == ModeKind::relay ? "relay." : "duo.";
        return kind + RelayRecord::slot("scope.", *legacy);
    }
    case ModeKind::folder:
    case ModeKind::off: return std::nullopt;
    }
    return std::nullopt;
}

// For relay and play the result contains the secret's own text, so it serves as input for the hash
// and for finding old keys, not as a name for new ones.
std::optional<std::string> CircleHub::legacyScopeNow() const {
    switch (mode_.kind) {
    case ModeKind::cloud: return ledgerScopeNow();
    case ModeKind::relay:
        if (auto keep = relayKeep()) return "relay." + keep->secret.text();
        return std::nullopt;
    case ModeKind::play:
        if (pairing_) return "duo." + pairing_->secret.text();
        return std::nullopt;
    case ModeKind::folder:
    case ModeKind::off: return std::nullopt;
    }
    return std::nullopt;
}

void CircleHub::moveScopedKeys(const std::string& from, const std::string& to) {
    // Needed for safety of the data: with equal names the value would be found as already moved
    // and then removed.
    if (from == to) return;
    // A value already under the new name wins and the old one is dropped, so a move that was
    // interrupted can simply be run again.
    const auto move = [&](platform::Defaults& store, const std::string& prefix) {
        const std::string old = prefix + from;
        auto value = store.object(old);
        if (!value) return;
        // Written under the new name first, so that a quit in between leaves two copies rather than none.
        if (!store.object(prefix + to)) store.set(prefix + to, std::move(*value));
        store.remove(old);
    };
    for (const char* prefix : {"touch.v1.", "flowers.v1.", "touch.flower."}) move(d(), prefix);
    // A ledger still in the settings moves to its own store when it opens, under the name moved to here.
    if (&ledgerStore() != &d()) move(ledgerStore(), "touch.v1.");
}

std::string CircleHub::name() const {
    if (auto stored = d().string("circle.name")) return *stored;
    // A relay member without a chosen name gets the last four bytes of its id, "a1b2c3d4" giving
    // "c3d4". The system's user name is not read in this mode.
    if (mode_.kind == ModeKind::relay) {
        std::string tail;
        if (myID_) tail = myID_->size() > 4 ? myID_->substr(myID_->size() - 4) : *myID_;
        return scene::L("小羊", "Sheep") + tail;
    }
    std::string full = environment_.userName ? environment_.userName() : passwdName();
    return full.empty() ? scene::L("我", "Me") : full;
}

// The setting comes first because the rebuild reads the name back through name().
void CircleHub::setName(const std::string& text) {
    d().set("circle.name", platform::DefaultsValue(text));
    rebuild();
    publishSoon();
    if (mode_.kind == ModeKind::play) postDuoMember();
}

CircleMember::Mood CircleHub::mood() const {
    if (auto stored = d().string("circle.mood")) {
        // A stored value that matches no mood falls back to calm.
        if (auto known = moodFromRawValue(*stored)) return *known;
    }
    return CircleMember::Mood::calm;
}

void CircleHub::setMood(CircleMember::Mood value) {
    d().set("circle.mood", platform::DefaultsValue(std::string(rawValue(value))));
    if (live_) {
        // Set before announcing, so that the link no longer holds the old mood when the event goes
        // out.
        live_->mood = value;
        live_->announce(PlayEvent::Kind::mood);
    }
    rebuild();
    publishSoon();
    if (mode_.kind == ModeKind::play) postDuoMember();
}

// The outfit is read from the settings by me(), so it must be stored before this call. Without a
// flock in the snapshot nothing is sent.
void CircleHub::outfitChanged() {
    if (!snapshot_.flock) return;
    rebuild();
    if (mode_.kind == ModeKind::play) postDuoMember();
    else publishSoon();
}

// Sends the own record straight to the partner. Until the link is ready it does nothing and does
// not queue the change.
void CircleHub::postDuoMember() {
    if (mode_.kind != ModeKind::play || !live_ || !live_->ready()) return;
    auto record = me();
    if (!record) return;
    // me() carries the time of the last publication if there was one; this post is a fresh report
    // and is stamped as such.
    record->updated = now();
    // Cut by whole graphemes, so a character made of several bytes is not split; the stored name
    // keeps its length.
    record->name = platform::Graphemes::prefix(record->name, RelayKeep::nameLimit);
    const std::string key = RelayRecord::memberSlot(live_->room(), record->id);
    const auto encoded = RelayRecord{RelayRecord::Member{*record}}.encoded();
    if (!encoded) return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(encoded->data());
    live_->post(std::span<const std::uint8_t>(bytes, encoded->size()), key, static_cast<int>(RelayKeep::memberKeep));
}

// --- status ---

bool CircleHub::connected() const { return live_ && live_->ready(); }

// Short breaks stay hidden until they last longer than reconnectingAfter, and a locked or sleeping
// screen is not reported at all.
bool CircleHub::reconnecting() const {
    if (mode_.kind == ModeKind::off || locked_ || screensAsleep_ || !disconnectedSince_) return false;
    return now() - *disconnectedSince_ > reconnectingAfter;
}

// Returns companion keys, not member ids. A peer counts when it is confirmed, not missed, usable
// and a member of the last snapshot.
std::set<std::string> CircleHub::onlineCompanions() const {
    if (!live_ || !live_->ready() || locked_ || screensAsleep_ || reconnecting()) return {};
    if (live_->state() == ConnectionState::offline) return {};
    const auto usable = live_->usablePeers();
    std::set<std::string> keys;
    for (const std::string& peer : live_->confirmed()) {
        if (live_->missed().contains(peer) || !usable.contains(peer)) continue;
        if (auto key = companionKeys_.find(peer); key != companionKeys_.end()) keys.insert(key->second);
    }
    return keys;
}

// False for the own id and for strangers, as neither has a companion key.
bool CircleHub::companionIsOnline(const std::string& member) const {
    const auto key = companionKeys_.find(member);
    return key != companionKeys_.end() && onlineCompanions().contains(key->second);
}

// Reads the heard records instead of the snapshot, whose times may be shifted while the link is
// down.
std::optional<double> CircleHub::lastReport(const std::string& member) const {
    if (mode_.kind == ModeKind::play) {
        if (duoPeer_ && duoPeer_->id == member) return duoPeer_->updated;
        return std::nullopt;
    }
    for (const CircleMember& heard : heard_.members) {
        if (heard.id == member) return heard.updated;
    }
    return std::nullopt;
}

std::optional<CircleHub::NudgeToMe> CircleHub::lastNudgeToMe() const {
    if (!snapshot_.me) return std::nullopt;
    const CircleNudge* newest = nullptr;
    for (const CircleNudge& nudge : snapshot_.nudges) {
        if (nudge.to != *snapshot_.me) continue;
        // Of two nudges with the same time the one earlier in the list stays.
        if (!newest || nudge.at > newest->at) newest = &nudge;
    }
    if (!newest) return std::nullopt;
    // When the sender of the newest nudge is no longer a member, the answer is empty rather than
    // an older nudge.
    const CircleMember* from = snapshot_.member(newest->from);
    if (!from) return std::nullopt;
    return NudgeToMe{*from, newest->at};
}

ConnectionState CircleHub::connectionState() const {
    return hubConnectionState(pausedLink(), invalidRecord(), live_.get(), mode_.kind == ModeKind::off);
}

std::string CircleHub::relayStatus() const { return title(connectionState()); }

bool CircleHub::isOwner() const {
    return (mode_.kind == ModeKind::cloud || mode_.kind == ModeKind::relay) && mode_.owner;
}

bool CircleHub::canUseICloud() const { return cloudAvailable(); }

// The specific error kinds are tried first; the cloud's description takes whatever none of them
// recognises.
std::string CircleHub::describe(const platform::Error& error) {
    if (auto pasture = CircleError::from(error)) return pasture->errorDescription();
    if (auto failure = Pairing::Failure::from(error)) return failure->errorDescription();
    if (auto network = NetworkText::of(error)) return *network;
    return CloudBackend::describe(error);
}

} // namespace fernlow::circle
