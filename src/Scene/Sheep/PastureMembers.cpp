#include "Scene/Sheep/PastureMembers.h"

#include "Records/CircleNudge.h"
#include "Records/MemberPath.h"

#include <algorithm>

namespace fernlow::scene {

namespace {

// The pasture clock jumped when it moved more than this between two member updates, seconds.
constexpr double clockJump = 3;
// Played nudge ids are kept while this few; beyond, the ids no snapshot holds any more are forgotten. A nudge
// plays only while it is young, so a forgotten one that came back would play at most once more.
constexpr std::size_t playedNudgesKept = 256;
// The spot caches are kept for this many members; beyond, those no snapshot holds any more are forgotten.
constexpr std::size_t spotsKept = 64;

} // namespace

float2 PastureMembers::memberSpot(const std::string& member, circle::CircleMember::Presence presence,
                                  std::int64_t index) {
    const auto cached = memberSpots_.find(member);
    if (cached != memberSpots_.end() && cached->second.presence == presence && cached->second.index == index) {
        return cached->second.spot;
    }
    const float2 spot = circle::MemberPath::spot(member, presence, index);
    memberSpots_[member] = MemberSpot{presence, index, spot};
    return spot;
}

float2 PastureMembers::priorSpot(const std::string& member, circle::CircleMember::Presence presence,
                                 std::int64_t index) {
    const auto cached = priorSpots_.find(member);
    if (cached != priorSpots_.end() && cached->second.presence == presence && cached->second.index == index - 1) {
        return cached->second.spot;
    }
    const float2 previous = circle::MemberPath::spot(member, presence, index - 1);
    priorSpots_[member] = MemberSpot{presence, index - 1, previous};
    return previous;
}

bool PastureMembers::showMood(const std::string& member, circle::CircleMember::Mood mood) {
    const auto shown = shownMood_.find(member);
    if (shown != shownMood_.end() && shown->second == mood) {
        return false;
    }
    shownMood_[member] = mood;
    return true;
}

bool PastureMembers::playNudge(const std::string& id) { return playedNudges_.insert(id).second; }

void PastureMembers::forgetAbsent(const circle::CircleSnapshot& snapshot) {
    auto absent = [&](const auto& entry) { return snapshot.member(entry.first) == nullptr; };
    if (memberSpots_.size() > spotsKept) {
        std::erase_if(memberSpots_, absent);
    }
    if (priorSpots_.size() > spotsKept) {
        std::erase_if(priorSpots_, absent);
    }
    if (playedNudges_.size() > playedNudgesKept) {
        std::erase_if(playedNudges_, [&](const std::string& id) {
            return std::none_of(snapshot.nudges.begin(), snapshot.nudges.end(),
                                [&](const circle::CircleNudge& n) { return n.id == id; });
        });
    }
}

bool PastureMembers::clockJumped(double now) {
    const bool jumped = lastMemberUpdate_ && now - *lastMemberUpdate_ > clockJump;
    lastMemberUpdate_ = now;
    return jumped;
}

void PastureMembers::enterRoom(std::int64_t serial, bool inRoom, double landAfter) {
    routes_.clear();
    flockGeneration_.reset();
    lastSharedTime_.reset();
    lastMemberUpdate_.reset();
    priorSpots_.clear();
    rosterRevision_ = -1;
    arrivalsSeen_ = -1;
    lastPulse_ = serial;
    waitingForFlock_ = inRoom;
    landAfter_ = landAfter;
}

void PastureMembers::layOut(std::uint64_t generation, std::vector<FlockPath> routes) {
    flockGeneration_ = generation;
    routes_ = std::move(routes);
}

} // namespace fernlow::scene
