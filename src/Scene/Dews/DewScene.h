#pragma once

#include "SceneBase/Vector.h"

#include <optional>
#include <string>

namespace fernlow::scene {

// What the dews need of the scene they show in: where the user's sheep stands, who the friends are, and the few
// things a touch makes the sheep do or tells the hub. The scene hands one to each call that may act; the dews keep
// none.
class DewScene {
public:
    // The user's own sheep while it is fully grown and seen.
    struct Mine {
        float2 feet;     // points from the top left of the view
        float ppm = 0;   // points per metre at the sheep, its own size included
        float heading = 0;
        float hop = 0;
    };

    virtual ~DewScene() = default;

    // The scene clock, seconds.
    virtual double now() const = 0;
    // The view size in points.
    virtual float2 viewSize() const = 0;
    // Whether the snapshot names the user; without it no touch plays.
    virtual bool knowsMe() const = 0;
    virtual std::optional<Mine> mine() const = 0;
    virtual int flowerOf(const std::string& friendId) const = 0;
    // The friend's name, empty when the snapshot does not hold them.
    virtual std::string nameOf(const std::string& friendId) const = 0;
    // The friend's sheep nuzzles the user's, or the touch plays on its own when one of them is missing.
    virtual void touchFrom(const std::string& friendId, bool replay) = 0;
    // The two sheep meet forehead to forehead; false, and nothing happens, when one of them is not in the meadow.
    virtual bool meet(const std::string& friendId, bool replay) = 0;
    // The user's sheep's flower blooms for that many seconds.
    virtual void bloomMine(float seconds) = 0;
    // The friend's sheep turns to look at the user's while its drop is lit.
    virtual void turnToMine(const std::string& friendId) = 0;
    // The hub hears that the user opened the friend's dew, or tapped back at a touch.
    virtual void opened(const std::string& friendId) = 0;
    virtual void tappedBack(const std::string& friendId, const std::string& touch) = 0;
};

} // namespace fernlow::scene
