#pragma once

#include "Records/CircleMember.h"
#include "SceneBase/Vector.h"
#include "Scene/Sheep/FlockPath.h"
#include "Scene/Sheep/PastureSkip.h"
#include "Scene/Sheep/SheepBed.h"
#include "Scene/Play/PlayPose.h"
#include "Scene/Sheep/SleepingFleece.h"
#include "Scene/Sheep/Wear.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::scene {

// One sheep of the pasture scene: the first flock, sheep born from cloud pieces, the user's own sheep, members'
// sheep and the sheep of a shared flock room are all of this one type. It is shared by reference between the
// scene's list and the scene's few references to a particular sheep (the companion, the held one, the one with the
// menu), so it is held by std::shared_ptr and never copied. Ground positions are (x, z) in metres, angles radians,
// times scene seconds unless a field says pasture time.
class Sheep {
public:
    enum class Mode : int { grazing, walking, alert, fleeing, stepping, sniffing };

    struct Seeking {
        float2 spot;
        double since = 0;
    };

    // One gait cycle per 0.405 m walked.
    static constexpr float walkRadiansPerMetre = 15.514037f;

    std::optional<FlockPath> route;
    std::optional<double> dropAt;
    PastureSkip skip;
    float framingScale = 1;
    SleepingFleece sleepingFleece;
    const int id;
    float2 pos;
    float heading;
    std::optional<float2> target;
    Mode mode = Mode::grazing;
    float timer;
    float graze = 1;
    float dusting = 0;
    bool hopFromSweep = false;
    std::optional<float2> lastHoof;
    float walkPhase = 0;
    float walkAmp = 0;
    float blockedTime = 0;
    float spawn = 1;
    float inflate = 0;
    bool popping = false;
    float hop = 0;
    float hopVel = 0;
    float squash = 1;
    float squashVel = 0;
    float look = 0;
    std::optional<int> errand;
    std::optional<float2> interest;
    double noticed = -100;
    float seed;
    double born;
    PlayPose play;
    std::optional<std::string> member;
    float asleep = 0;
    std::optional<SheepBed> bed;
    bool sheltered = false;
    float3 wool{1, 1, 1};
    float3 flower{1, 1, 1};
    int flowerKind = 0;
    std::int64_t waypoint = std::numeric_limits<std::int64_t>::min();
    std::optional<double> heartAt;
    std::optional<circle::CircleMember::Mood> mood;
    int hopsLeft = 0;
    bool ascending = false;
    int expressLeft = 0;
    float expressGap = 0;
    float expressTimer = 0;
    std::vector<double> hearts;
    std::vector<double> zees;
    float pace = 0;
    double busySince = 0;
    double pantUntil = 0;
    double remindedAt = -100;
    std::optional<circle::CircleMember::Mood> owedMood;
    std::optional<float2> detour;
    std::optional<Seeking> seeking;
    double seenCheckedAt = -100;
    bool seen = true;
    double nextSeek = 0;
    Wear wear;

    // A new sheep with the defaults every sheep starts from; the first flock is born at -100 so that it needs no
    // arrival. Creators that animate an arrival set `spawn` to 0 themselves.
    Sheep(int id, float2 pos, float heading, float seed, float timer, double born, bool lamb);
    Sheep(const Sheep&) = delete;
    Sheep& operator=(const Sheep&) = delete;

    // Lambs are 0.62 to 0.675 of a grown sheep.
    float sizeFactor() const;
    // How high the sheep is off the ground: its hop or its skip, whichever is higher.
    float elevation() const;
};

} // namespace fernlow::scene
