#pragma once

#include "Records/CircleMember.h"
#include "Records/CircleSnapshot.h"
#include "Records/Uuid.h"
#include "SceneBase/Vector.h"
#include "Scene/Sheep/FlockPath.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fernlow::scene {

// What a pasture scene remembers of the people who share the pasture with the user, apart from their sheep: where
// each member's sheep was sent and came from, which moods it already showed and which nudges already played, the
// pasture clock of the welcome's demo, and how far the scene followed a shared flock room (its layout, roster,
// arrivals, pulses, clock and the wait for its flock). The scene reads and writes it in its steps; it keeps no
// pointer to the scene or to the room.
class PastureMembers {
public:
    // Where a member's sheep stands: the presence and wandering index it was worked out for, and the spot.
    struct MemberSpot {
        circle::CircleMember::Presence presence = circle::CircleMember::Presence::active;
        std::int64_t index = 0;
        float2 spot;
    };
    using Spots = std::map<std::string, MemberSpot, std::less<>>;

    // --- the members' sheep ---
    // The member's wandering spot, worked out again only when its presence or index changed.
    float2 memberSpot(const std::string& member, circle::CircleMember::Presence presence, std::int64_t index);
    // The spot before it (index − 1), where a member's sheep in a shared room walks from, worked out once per index.
    float2 priorSpot(const std::string& member, circle::CircleMember::Presence presence, std::int64_t index);
    // Records the mood a member's sheep shows now; false when it already showed that one.
    bool showMood(const std::string& member, circle::CircleMember::Mood mood);
    // Records a nudge as played; false when it already was.
    bool playNudge(const std::string& id);
    // Beyond the most kept, forgets the spots of members and the nudges the snapshot no longer holds.
    void forgetAbsent(const circle::CircleSnapshot& snapshot);
    // Whether the pasture clock jumped (the machine slept, or the scene was paused) since the last member update;
    // remembers now as that update.
    bool clockJumped(double now);

    // The demo's pasture clock starts here when set, and runs with the scene's own time.
    const std::optional<double>& circleEpoch() const { return circleEpoch_; }
    void setCircleEpoch(std::optional<double> epoch) { circleEpoch_ = epoch; }

    // --- the shared flock room ---
    // A room appeared, disappeared or was replaced: nothing of the old one is kept. The next pulse looked at comes
    // after `serial`; with a room the scene waits for its flock, until `landAfter` at least.
    void enterRoom(std::int64_t serial, bool inRoom, double landAfter);
    // The room's flock is laid out again for a generation, along these routes.
    void layOut(std::uint64_t generation, std::vector<FlockPath> routes);

    const std::vector<FlockPath>& routes() const { return routes_; }
    const std::optional<std::uint64_t>& flockGeneration() const { return flockGeneration_; }
    std::int64_t rosterRevision() const { return rosterRevision_; }
    void setRosterRevision(std::int64_t revision) { rosterRevision_ = revision; }
    std::int64_t arrivalsSeen() const { return arrivalsSeen_; }
    void setArrivalsSeen(std::int64_t arrivals) { arrivalsSeen_ = arrivals; }
    std::int64_t lastPulse() const { return lastPulse_; }
    void setLastPulse(std::int64_t serial) { lastPulse_ = serial; }
    // Our own last cast into the room, whose echo does not fall again here.
    const std::optional<circle::Uuid>& lastCast() const { return lastCast_; }
    void setLastCast(std::optional<circle::Uuid> cast) { lastCast_ = cast; }
    // The room's clock as of this step, and as of the last step.
    double sharedTime() const { return sharedTime_; }
    void setSharedTime(double time) { sharedTime_ = time; }
    const std::optional<double>& lastSharedTime() const { return lastSharedTime_; }
    void setLastSharedTime(std::optional<double> time) { lastSharedTime_ = time; }
    // Scene time before which no sheep of the room drops in.
    double landAfter() const { return landAfter_; }
    void setLandAfter(double time) { landAfter_ = time; }
    // While set, the room's sheep are hidden and nothing is hit.
    bool waitingForFlock() const { return waitingForFlock_; }
    void setWaitingForFlock(bool waiting) { waitingForFlock_ = waiting; }
    std::int64_t seenSleep() const { return seenSleep_; }
    void setSeenSleep(std::int64_t revision) { seenSleep_ = revision; }

    const Spots& memberSpots() const { return memberSpots_; }
    // The cache itself, which a test may plant a spot in.
    Spots& memberSpots() { return memberSpots_; }
    const Spots& priorSpots() const { return priorSpots_; }
    const std::map<std::string, circle::CircleMember::Mood, std::less<>>& shownMood() const { return shownMood_; }
    const std::set<std::string, std::less<>>& playedNudges() const { return playedNudges_; }

private:
    Spots memberSpots_;
    Spots priorSpots_;
    std::map<std::string, circle::CircleMember::Mood, std::less<>> shownMood_;
    std::set<std::string, std::less<>> playedNudges_;
    std::optional<double> lastMemberUpdate_;
    std::optional<double> circleEpoch_;

    std::vector<FlockPath> routes_;
    std::optional<std::uint64_t> flockGeneration_;
    std::int64_t rosterRevision_ = -1;
    std::int64_t arrivalsSeen_ = -1;
    std::int64_t lastPulse_ = 0;
    std::optional<circle::Uuid> lastCast_;
    double sharedTime_ = 0;
    std::optional<double> lastSharedTime_;
    double landAfter_ = 0;
    bool waitingForFlock_ = false;
    std::int64_t seenSleep_ = 0;
};

} // namespace fernlow::scene
