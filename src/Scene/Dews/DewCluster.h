#pragma once

#include "Records/TouchFeed.h"
#include "SceneBase/Vector.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::scene {

// The friends' unopened touches shown as dews beside the user's sheep, with their ring and the tap-back bubble.
// One per scene; the scene moves it on its own clock and in its own screen points (origin top left, y down).
class DewCluster {
public:
    // One friend's drop (or one fading out); kind -1 is only the droplet drawn towards the pointer.
    struct Drop {
        std::string friendId;
        int kind = 0; // the friend's flower
        std::vector<circle::Touch> touches;
        float2 pos;
        float2 vel;
        float r = 1;
        float rVel = 0;
        float lit = 0;
        float open = 0.2f;
        float alpha = 0;
        float2 goal;
        float goalR = 0;
        bool leaving = false;
        bool born = true; // not yet placed

        // The latest tap among its touches; 0 without touches.
        double newest() const;
    };

    enum class Phase { rest, pressed, open };

    struct Opening {
        std::string friendId;
        double start = 0;
    };
    struct Pending {
        std::string friendId;
        double at = 0;
        std::vector<circle::Touch> touches;
    };
    struct ReplayTag {
        std::string friendId;
        std::string text;
        double start = 0;
    };
    struct Bubble {
        std::string friendId;
        std::string touch; // the touch it answers
        double start = 0;
        double until = 0;
        bool pressed = false;
    };
    struct Ring {
        float2 center;
        float radius = 0;
        std::map<std::string, float2, std::less<>> points;
    };

    std::vector<Drop> drops;
    Phase phase = Phase::rest;
    double phaseStart = 0; // when the pressed or open phase began
    std::optional<float2> pointer;
    bool pressing = false;
    std::optional<float2> pressStart;
    bool moved = false;
    std::optional<std::string> lit;
    std::optional<float2> anchor;
    float2 anchorVel;
    float draw = 0;
    float drawVel = 0;
    std::optional<Opening> opening;
    std::optional<Pending> pending;
    std::optional<ReplayTag> replayTag;
    std::optional<Bubble> bubble;
    double lastNear = 0;
    std::optional<Ring> ring;
    float baseR = 14;
    float sheepHalf = 40;
    float2 sheepCenter;
    bool moving = false;
    std::optional<double> lastPressOpen;

    // Brings the drops in line with the feed: new friends get a drop, known ones their touches (and a fading drop
    // comes back unless it is the one just opened), friends no longer waiting start leaving.
    void sync(const std::vector<circle::DewInfo>& dews, const std::function<int(const std::string&)>& kinds,
              double time);
    // The friends of the drops that are not leaving, in drop order.
    std::vector<std::string> friends() const;
    // The first drop of the friend that is not leaving.
    const Drop* drop(const std::string& friendId) const;
    // No drop, and nothing opening, pending, tagged or bubbling.
    bool isEmpty() const;
    // Whether the dews still animate at a scene time.
    bool isLively(double time) const;
    // A press that began on the cluster is held.
    bool isPressed() const { return pressing; }
    // Back to rest: no ring, nothing lit.
    void close();
    // Drops that are not leaving first, then newest touch first; stable.
    void sortDrops();
};

} // namespace fernlow::scene
