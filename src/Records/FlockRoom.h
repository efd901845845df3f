#pragma once

#include "Records/CircleMember.h"
#include "Records/FlockState.h"
#include "Records/Uuid.h"
#include "Platform/Clock.h"
#include "Platform/Defaults.h"
#include "Platform/Result.h"
#include "Platform/RunLoop.h"
#include "SceneBase/Theme.h"
#include "SceneBase/Vector.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace fernlow::circle {

// One shared flock kept in step across the members of a live room: it owns the room's state, stamps every local
// change so that all members order changes alike, keeps the state in the user defaults, and carries short-lived
// pulses (a hop, a pluck, a throw) between the members' scenes. The hub makes one per live room and hands it to
// the live link and, inside the pasture snapshot, to the scene; everything runs on the main thread.
//
// The scene reads the state and its counters and places, edits and pulses; the hub and the live link bring it
// online and offline, hand it every flock record and clock sample, and beat its heartbeat. A member that learns
// it knows more than a peer publishes again after a short delay that differs per writer, so that a room of
// members who all noticed the same gap does not answer all at once.
class FlockRoom {
public:
    // A cloud piece thrown in the shared room.
    struct Cast {
        Uuid id;
        scene::float2 point;  // where it lands: ground (x, z), metres
        scene::float2 origin; // where it was thrown from: ((x - width / 2) / height, y / height) of the view
        float radius = 0;
        float scale = 0;

        // Within the room's bounds; a value that is not a number fails every test.
        bool valid() const;

        friend bool operator==(const Cast&, const Cast&) = default;
    };

    struct Pulse {
        enum class Kind { hop, pet, pluck, cast, check };

        Kind kind = Kind::hop;
        std::uint64_t generation = 0;
        std::uint64_t key = 0;
        std::int64_t detail = 0;
        std::optional<Cast> cast;
        Uuid nonce;

        nlohmann::json toJson() const;
        static platform::Result<Pulse> fromJson(const nlohmann::json& json);

        friend bool operator==(const Pulse&, const Pulse&) = default;
    };

    struct QueuedPulse {
        std::int64_t number = 0;
        double time = 0; // shared time it was sent at
        Pulse pulse;
    };

    // Hands a record to the live link; `keep` asks the relay to store it. Answers whether it went out.
    using Send = std::function<bool(std::span<const std::uint8_t> record, bool keep)>;

    // The seed is salted with this number (0x746170).
    static constexpr std::uint64_t seedSalt = 7627120;
    static constexpr std::size_t maxRecent = 64;
    static constexpr std::size_t maxPulses = 32;
    // Hops, pets and plucks closer together than this are played here but not sent.
    static constexpr double pulseSpacing = 0.08;

    // Hands the scene the room's shared scene.
    using OnTheme = std::function<void(const scene::Theme&)>;

    // The state is published again at least this often while online, so the relay's kept copy never lapses.
    static constexpr double republishAfter = 86400;
    // Digest checks go out at most this often while peers are heard.
    static constexpr double checkSpacing = 45;

    // Loads the state stored for the room when there is one that parses; starts offline. A writer of none draws
    // a random one from 1 to 2^32 - 1. Delayed publishes run on `loop`, the main loop when none is given.
    FlockRoom(std::string room, platform::Defaults* defaults, std::optional<std::uint32_t> writer = std::nullopt,
              const platform::Clock& clock = platform::systemClock(), platform::RunLoop* loop = nullptr);
    FlockRoom(const FlockRoom&) = delete;
    FlockRoom& operator=(const FlockRoom&) = delete;

    const std::string& room() const { return room_; }
    std::uint64_t seed() const { return seed_; }
    std::uint32_t writer() const { return writer_; }
    const FlockState& state() const { return state_; }
    std::int64_t revision() const { return revision_; }
    std::int64_t arrivals() const { return arrivals_; }
    std::int64_t sleepRevision() const { return sleepRevision_; }
    bool awaitingWake() const { return awaitingWake_; }
    bool online() const { return online_; }
    bool pending() const { return pending_; }
    bool calibrated() const { return calibrated_; }
    // Shared clock minus the local clock, seconds.
    double offset() const { return offset_; }
    std::int64_t serial() const { return serial_; }
    const std::deque<QueuedPulse>& pulses() const { return pulses_; }

    // The room's shared clock: the wall clock plus the measured offset, seconds since 1970.
    double now() const;

    // A new shared sheep at a ground point (x, z); none outside the room's bounds.
    std::optional<std::uint64_t> add(scene::float2 point);
    // Sets a sheep's mood or sends it away. Unknown placed sheep and removed sheep stay as they are.
    void edit(std::uint64_t key, std::optional<CircleMember::Mood> mood, bool remove);
    // Plays the pulse here and sends it to everyone in the room.
    void pulse(Pulse::Kind kind, std::uint64_t key = 0, std::int64_t detail = 0, std::optional<Cast> cast = std::nullopt);
    // Starts a new generation: every member discards the old flock.
    void reset();
    // Forgets the stored state (the pasture was left).
    void erase();
    // The link is gone.
    void disconnect();
    // This machine locks, its displays sleep or it sleeps.
    void sleep();

    // The live link is ready; `initial` is the scene the user has set, chosen when the room has none yet. Does
    // nothing while already online.
    void ready(const scene::Theme& initial);
    // Picks the room's scene; a theme the room cannot show changes nothing.
    void choose(const scene::Theme& theme);
    // Every heartbeat of the live link, with whether any peer is heard.
    void heartbeat(bool peers);
    // A clock sample when the link's own echo returns: the relay's stamp of the echo, the round trip and the local
    // arrival time, all seconds.
    void sample(double stamp, double rtt, double at);
    // Offered every opened record that is not a live play event, with the relay's stamp of its frame. Answers
    // whether it was a flock record (usable or not), so that the link passes it on nowhere else.
    bool receive(std::span<const std::uint8_t> record, double stamp);
    // What a check pulse carries: a hash of the state's binary form salted with the room's seed.
    std::uint64_t digest() const;

    // Set by the hub while a live link carries the room.
    Send send;
    OnTheme onTheme;

private:
    std::uint64_t makeStamp() const;
    void changed(bool local);
    void flush();
    void repair();
    void reportTheme();
    void accept(const Pulse& pulse, double time);
    std::string storageKey() const;

    std::string room_;
    std::uint64_t seed_;
    std::uint32_t writer_;
    platform::Defaults* defaults_;
    const platform::Clock& clock_;
    platform::RunLoop* loop_;
    // Held weakly by the delayed publish, so that a room released before it fires is left alone.
    std::shared_ptr<FlockRoom*> self_;
    FlockState state_;
    std::int64_t revision_ = 0;
    std::int64_t arrivals_ = 0;
    std::int64_t sleepRevision_ = 0;
    bool awaitingWake_ = false;
    double offset_ = 0;
    bool calibrated_ = false;
    bool pending_ = false;
    bool online_ = false;
    bool repairScheduled_ = false;
    double published_ = -1e300;
    double lastCheck_ = -1e300;
    std::deque<Uuid> recent_;
    std::deque<QueuedPulse> pulses_;
    std::int64_t serial_ = 0;
    double lastSentPulse_ = -1e300;
};

std::string_view rawValue(FlockRoom::Pulse::Kind kind);
std::optional<FlockRoom::Pulse::Kind> pulseKindFromRawValue(std::string_view word);

} // namespace fernlow::circle
