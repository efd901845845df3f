/*
 * Keeps one pasture's shared state in step among members who can each change it on their own. A
 * local change takes a stamp from makeStamp() and goes through changed(), which stores the state
 * and tries to publish it; an arriving record goes through receive(), which merges a state or
 * passes a pulse to accept(). The flag pending_ marks a state still to be published: flush()
 * clears it once a send succeeds, and heartbeat() and repair() try again. Nothing is sent until
 * ready() has put the room online.
 */
#include "Records/FlockRoom.h"

#include "Records/MemberPath.h"
#include "Records/RecordJson.h"
#include "Platform/Base64.h"
#include "Platform/Crypto.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <array>

namespace fernlow::circle {

namespace {

// The leading bytes by which receive() tells a pulse from a state; pulse() puts the first set
// before its JSON.
constexpr std::uint8_t pulseMagic[] = {'F', 'P', 0x01};
constexpr std::uint8_t stateMagic[] = {'F', 'L', 0x01};

bool startsWith(std::span<const std::uint8_t> data, const std::uint8_t (&magic)[3]) {
    return data.size() >= 3 && data[0] == magic[0] && data[1] == magic[1] && data[2] == magic[2];
}

// The position in the list of shared scenes is what the state holds as its theme, so the order of
// that list is part of the shared data.
std::optional<std::uint8_t> sharedIndex(const scene::Theme& theme) {
    const auto scenes = scene::Theme::sharedScenes();
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        if (scenes[i].id == theme.id) return static_cast<std::uint8_t>(i);
    }
    return std::nullopt;
}

// The writer id travels in every stamp; it comes from the same secure source as every other id that leaves the
// machine. Zero is kept for "no writer".
std::uint32_t randomWriter() {
    for (;;) {
        std::array<std::uint8_t, 4> bytes{};
        platform::Crypto::randomBytes(bytes);
        const std::uint32_t value = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                    std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
        if (value != 0) return value;
    }
}

// Not-a-number coordinates fail these comparisons and count as out of bounds.
bool withinBounds(scene::float2 p) { return std::fabs(p.x) <= 160 && p.y >= -70 && p.y <= -6; }

float hundredths(float v) { return static_cast<float>(std::round(static_cast<double>(v) * 100) / 100); }

nlohmann::json pair(scene::float2 v) { return nlohmann::json::array({v.x, v.y}); }

std::optional<scene::float2> readPair(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array() || found->size() != 2) return std::nullopt;
    const auto& a = (*found)[0];
    const auto& b = (*found)[1];
    // The types are checked first because get() throws on a value that is not a number.
    if (!a.is_number() || !b.is_number()) return std::nullopt;
    return scene::float2{a.get<float>(), b.get<float>()};
}

} // namespace

bool FlockRoom::Cast::valid() const {
    return std::fabs(point.x) <= 160 && point.y >= -70 && point.y <= -6 && std::fabs(origin.x) < 4 &&
           std::fabs(origin.y) < 2 && radius >= 1 && radius <= 5 && scale >= 0.1f && scale <= 2;
}

nlohmann::json FlockRoom::Pulse::toJson() const {
    nlohmann::json out = {
        {"kind", rawValue(kind)}, {"generation", generation}, {"key", key}, {"detail", detail},
        {"nonce", nonce.text()},
    };
    if (cast) {
        out["cast"] = {{"id", cast->id.text()},
                       {"point", pair(cast->point)},
                       {"origin", pair(cast->origin)},
                       {"radius", cast->radius},
                       {"scale", cast->scale}};
    }
    return out;
}

platform::Result<FlockRoom::Pulse> FlockRoom::Pulse::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) return platform::Error("a flock pulse is not a JSON object");
    Pulse pulse;
    const auto kindWord = RecordJson::text(json, "kind");
    const auto kind = kindWord ? pulseKindFromRawValue(*kindWord) : std::nullopt;
    const auto generation = RecordJson::unsignedInteger(json, "generation");
    const auto key = RecordJson::unsignedInteger(json, "key");
    const auto detail = RecordJson::integer(json, "detail");
    const auto nonceText = RecordJson::text(json, "nonce");
    const auto nonce = nonceText ? Uuid::parse(*nonceText) : std::nullopt;
    if (!kind || !generation || !key || !detail || !nonce) {
        return platform::Error("a flock pulse lacks its kind, generation, key, detail or nonce");
    }
    pulse.kind = *kind;
    pulse.generation = *generation;
    pulse.key = *key;
    pulse.detail = *detail;
    pulse.nonce = *nonce;
    // A pulse may come without a cast, but a cast that is there must be complete or the whole
    // pulse is refused.
    if (!RecordJson::absent(json, "cast")) {
        const auto& c = json.at("cast");
        const auto idText = RecordJson::text(c, "id");
        const auto id = idText ? Uuid::parse(*idText) : std::nullopt;
        const auto point = c.is_object() ? readPair(c, "point") : std::nullopt;
        const auto origin = c.is_object() ? readPair(c, "origin") : std::nullopt;
        const auto radius = RecordJson::number(c, "radius");
        const auto scale = RecordJson::number(c, "scale");
        if (!id || !point || !origin || !radius || !scale) return platform::Error("a flock pulse's cast is incomplete");
        pulse.cast = Cast{*id, *point, *origin, static_cast<float>(*radius), static_cast<float>(*scale)};
    }
    return pulse;
}

FlockRoom::FlockRoom(std::string room, platform::Defaults* defaults, std::optional<std::uint32_t> writer,
                     const platform::Clock& clock, platform::RunLoop* loop)
    : room_(std::move(room)),
      seed_(MemberPath::hash(room_, seedSalt)),
      writer_(writer ? *writer : randomWriter()),
      defaults_(defaults),
      clock_(clock),
      loop_(loop),
      self_(std::make_shared<FlockRoom*>(this)) {
    if (defaults_) {
        if (auto stored = defaults_->data(storageKey())) {
            auto parsed = FlockState::parse(*stored);
            // A stored state passes the same limit as a received one; if it fails, the room starts
            // with an empty state.
            if (parsed && parsed->newest() <= FlockState::highestAccepted) state_ = std::move(*parsed);
        }
    }
}

double FlockRoom::now() const { return clock_.now() + offset_; }

std::string FlockRoom::storageKey() const { return "pasture.v1." + room_; }

// The upper 32 bits count changes and the lower 32 hold the writer. Counting on from the newest
// stamp makes the new one greater than any in the state, and the writer part tells apart two
// members who reach the same count. With a newest count of 5 and writer 7 the stamp is (6 << 32) +
// 7.
std::uint64_t FlockRoom::makeStamp() const {
    const std::uint64_t counter = (state_.newest() >> 32) + 1;
    const std::uint64_t stamp = (counter << 32) + writer_;
    // Past the limit every member would refuse the state; the change is not made (0 is never a stamp).
    if (counter > (FlockState::maxStamp >> 32) || stamp > FlockState::maxStamp) return 0;
    return stamp;
}

void FlockRoom::changed(bool local) {
    revision_ += 1;
    if (defaults_) defaults_->set(storageKey(), platform::DefaultsValue(state_.bytes()));
    // A merged state is stored too but not published from here; receive() decides whether the
    // sender needs an answer.
    if (local) {
        pending_ = true;
        flush();
    }
}

void FlockRoom::flush() {
    if (!online_ || !pending_) return;
    // Cleared before the call, so that a change made from within send can set it again.
    pending_ = false;
    const auto record = state_.bytes();
    if (send && send(record, true)) {
        published_ = clock_.now();
    } else {
        // Still unpublished, whether send failed or is not set; the next heartbeat tries again.
        pending_ = true;
    }
}

void FlockRoom::repair() {
    // One timer at a time is enough, since it sends whatever the state is when it fires.
    if (!online_ || !pending_ || repairScheduled_) return;
    repairScheduled_ = true;
    // Members spread their answers over 100 to 209 ms by writer, so one of them usually answers for all.
    const double delay = static_cast<double>(writer_ % 110 + 100) / 1000;
    // The timer may fire after the room is destroyed. The weak pointer then locks to nothing,
    // which a captured this could not show.
    std::weak_ptr<FlockRoom*> weak = self_;
    platform::RunLoop& loop = loop_ ? *loop_ : platform::RunLoop::main();
    loop.after(delay, [weak] {
        const auto self = weak.lock();
        if (!self) return;
        FlockRoom& room = **self;
        room.repairScheduled_ = false;
        // If another member's equal state arrived during the wait, receive() has cleared pending_
        // and nothing is sent.
        room.flush();
    });
}

void FlockRoom::reportTheme() {
    const auto scenes = scene::Theme::sharedScenes();
    // An index beyond this build's list of scenes is kept in the state but not reported.
    if (onTheme && state_.theme < scenes.size()) onTheme(scenes[state_.theme]);
}

// Two members compare states by this number instead of sending them. The seed comes from the
// room's name.
std::uint64_t FlockRoom::digest() const { return MemberPath::hash(platform::Base64::encode(state_.bytes()), seed_); }

void FlockRoom::ready(const scene::Theme& initial) {
    if (online_) return;
    // Set before the steps below, because flush() does nothing while the room is offline.
    online_ = true;
    awaitingWake_ = false;
    arrivals_ += 1;
    // A landscape stamp of 0 means that no theme was ever chosen. The room then starts with the
    // given theme, or the standard one if the given theme is not shared.
    if (state_.landscape != 0) {
        // A returning member republishes what it knows.
        pending_ = true;
        flush();
    } else {
        choose(sharedIndex(initial) ? initial : scene::Theme::standard());
    }
    reportTheme();
}

void FlockRoom::choose(const scene::Theme& theme) {
    const auto index = sharedIndex(theme);
    if (!index) return;
    // Choosing the current theme again makes no stamp and no traffic. The first choice passes even
    // if its index equals the initial value of the field.
    if (state_.landscape != 0 && *index == state_.theme) return;
    const std::uint64_t stamp = makeStamp();
    if (stamp == 0) return;
    state_.landscape = stamp;
    state_.theme = *index;
    changed(true);
}

void FlockRoom::heartbeat(bool peers) {
    if (!online_) return;
    const double wall = clock_.now();
    // Republishing now and then reaches members who missed an earlier send. Both intervals here
    // use the machine's own clock, which sample() does not move.
    if (wall - published_ > republishAfter) pending_ = true;
    flush();
    if (peers && wall - lastCheck_ > checkSpacing) {
        lastCheck_ = wall;
        pulse(Pulse::Kind::check, digest());
    }
}

void FlockRoom::sample(double stamp, double rtt, double at) {
    // The negated comparisons also refuse not-a-number values, which would otherwise spoil the
    // offset for good.
    if (!(rtt >= 0) || rtt >= 3 || !std::isfinite(stamp) || !(std::fabs(stamp - at) < 86400)) return;
    // The stamp is taken to be half a round trip old. A stamp of 1000 with a round trip of 0.2,
    // received at 990, gives 1000 + 0.1 - 990 = 10.1; an offset of 10 then moves a fifth of the
    // way, to 10.02.
    const double estimate = stamp + rtt / 2 - at;
    // Small moves are smoothed so that the shared clock does not jitter; a large one is a new truth.
    if (calibrated_ && std::fabs(estimate - offset_) <= 1) {
        offset_ += 0.2 * (estimate - offset_);
    } else {
        offset_ = estimate;
    }
    calibrated_ = true;
}

// True means that the record was one of the flock's, even if it was malformed or refused; false
// leaves it to the caller. While offline, pulses are dropped but states are still merged.
bool FlockRoom::receive(std::span<const std::uint8_t> record, double stamp) {
    if (startsWith(record, pulseMagic)) {
        if (!online_) return true;
        // With exceptions turned off, broken JSON comes back as a discarded value instead of
        // throwing.
        const auto json = nlohmann::json::parse(record.begin() + 3, record.end(), nullptr, false);
        if (json.is_discarded()) return true;
        auto pulse = Pulse::fromJson(json);
        if (pulse.ok()) accept(pulse.value(), stamp);
        return true;
    }
    if (startsWith(record, stateMagic)) {
        const auto received = FlockState::parse(record);
        // New stamps count on from the newest one held, so a state with too high a stamp must be
        // refused before the merge or it would use up the counter.
        if (!received || received->newest() > FlockState::highestAccepted) return true;
        const FlockState before = state_;
        state_.merge(*received);
        if (state_ != before) {
            changed(false);
            if (online_ && state_.landscape != before.landscape) reportTheme();
        }
        // This member knows something the sender does not.
        pending_ = state_ != *received;
        // When the two states are equal, pending_ is now false and this schedules nothing.
        repair();
        return true;
    }
    return false;
}

std::optional<std::uint64_t> FlockRoom::add(scene::float2 point) {
    if (!withinBounds(point)) return std::nullopt;
    // The stamp also serves as the key of the new entry, so members adding at the same time do not
    // need to agree on numbers.
    const std::uint64_t key = makeStamp();
    if (key == 0) return std::nullopt;
    FlockState::Entry entry;
    entry.stamp = key;
    // Rounded as the binary form stores it, so the point every member reads is the one placed here.
    entry.point = scene::float2{hundredths(point.x), hundredths(point.y)};
    state_.changes[key] = entry;
    state_.trim();
    changed(true);
    return key;
}

void FlockRoom::edit(std::uint64_t key, std::optional<CircleMember::Mood> mood, bool remove) {
    const auto existing = state_.changes.find(key);
    // Keys below natural can be edited without an entry, and the first edit creates it. A key from
    // natural upward must already be there.
    if (key >= FlockState::natural && existing == state_.changes.end()) return;
    // Removal is final: no later edit brings the entry back.
    if (existing != state_.changes.end() && existing->second.gone) return;
    FlockState::Entry entry;
    entry.stamp = makeStamp();
    if (entry.stamp == 0) return;
    entry.mood = mood;
    entry.gone = remove;
    // The new entry replaces the old one whole, so the point has to be carried over. The mood is
    // not: an edit without one clears it.
    if (existing != state_.changes.end()) entry.point = existing->second.point;
    state_.changes[key] = entry;
    changed(true);
}

void FlockRoom::pulse(Pulse::Kind kind, std::uint64_t key, std::int64_t detail, std::optional<Cast> cast) {
    Pulse p;
    p.kind = kind;
    p.generation = state_.generation;
    p.key = key;
    p.detail = detail;
    p.cast = std::move(cast);
    p.nonce = Uuid::random();
    // The room's own pulse is queued at once, online or not. Its nonce is remembered as well, so
    // an echo from the link is not played twice.
    if (kind != Pulse::Kind::check) accept(p, now());
    if (!online_) return;
    const double wall = clock_.now();
    // Casts and checks go out at any time; the other kinds are held to a minimum spacing. One that
    // comes too soon is still played here but not sent.
    const bool spaced = kind == Pulse::Kind::cast || kind == Pulse::Kind::check || wall - lastSentPulse_ > pulseSpacing;
    if (!spaced) return;
    const std::string json = p.toJson().dump();
    std::vector<std::uint8_t> record(std::begin(pulseMagic), std::end(pulseMagic));
    record.insert(record.end(), json.begin(), json.end());
    if (kind != Pulse::Kind::check) lastSentPulse_ = wall;
    // The result is not used: unlike a state, a pulse is not tried again.
    if (send) send(record, false);
}

void FlockRoom::accept(const Pulse& pulse, double time) {
    if (std::find(recent_.begin(), recent_.end(), pulse.nonce) != recent_.end()) return;
    // Remembered before the tests below, so a repeat of a check or of a pulse from another
    // generation is dropped early too.
    recent_.push_back(pulse.nonce);
    while (recent_.size() > maxRecent) recent_.pop_front();
    // A peer whose digest differs is behind or ahead; publishing lets the merge settle it. Checks are never
    // queued for the scene.
    if (pulse.kind == Pulse::Kind::check) {
        if (pulse.key != digest()) {
            pending_ = true;
            repair();
        }
        return;
    }
    // After a reset the keys belong to a new generation, so a pulse from another one could point
    // at the wrong entry.
    if (pulse.generation != state_.generation) return;
    serial_ += 1;
    // Serials keep growing when old pulses are dropped, so a reader can go by the last one it saw.
    pulses_.push_back({serial_, time, pulse});
    while (pulses_.size() > maxPulses) pulses_.pop_front();
}

void FlockRoom::reset() {
    const std::uint64_t stamp = makeStamp();
    if (stamp == 0) return;
    // The new generation empties the flock, while the theme and its stamp stay.
    state_.generation = stamp;
    state_.changes.clear();
    changed(true);
}

// Removes only the stored copy. The state in memory stays, and the next change would store it
// again.
void FlockRoom::erase() {
    if (defaults_) defaults_->remove(storageKey());
}

void FlockRoom::disconnect() {
    online_ = false;
    // The first sample after reconnecting then replaces the offset outright instead of being
    // smoothed into the old one, which now() uses until then.
    calibrated_ = false;
    pulses_.clear();
}

void FlockRoom::sleep() {
    // Repeated calls count as one sleep until ready() brings the room online again.
    if (!awaitingWake_) sleepRevision_ += 1;
    awaitingWake_ = true;
}

std::string_view rawValue(FlockRoom::Pulse::Kind kind) {
    switch (kind) {
    case FlockRoom::Pulse::Kind::hop: return "hop";
    case FlockRoom::Pulse::Kind::pet: return "pet";
    case FlockRoom::Pulse::Kind::pluck: return "pluck";
    case FlockRoom::Pulse::Kind::cast: return "cast";
    case FlockRoom::Pulse::Kind::check: return "check";
    }
    return "hop";
}

std::optional<FlockRoom::Pulse::Kind> pulseKindFromRawValue(std::string_view word) {
    // A kind missing from this list could be sent but not read: fromJson() would refuse its
    // pulses.
    for (auto kind : {FlockRoom::Pulse::Kind::hop, FlockRoom::Pulse::Kind::pet, FlockRoom::Pulse::Kind::pluck,
                      FlockRoom::Pulse::Kind::cast, FlockRoom::Pulse::Kind::check}) {
        if (rawValue(kind) == word) return kind;
    }
    return std::nullopt;
}

} // namespace fernlow::circle
