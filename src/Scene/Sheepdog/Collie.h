#pragma once

#include "SceneBase/Camera.h"
#include "SceneBase/SplitMix64.h"
#include "SceneBase/Vector.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fernlow::scene {

class Sheep;

// The sheepdog: it sits on the meadow, watches the nearest sheep, creeps toward it, walks or trots off to a new spot,
// naps, and greets the user when pressed. It is built into the pasture but switched off, so no scene ever makes one.
//
// Ground positions are (x, z) in metres, headings radians in that plane (heading a points along (cos a, sin a)),
// times seconds. The body (skeleton, paws, fur blobs) is positioned relative to the dog's ground position, with y
// measured from the ground height under it. Main thread only, inside the scene's step and frame.
class Collie final {
public:
    static constexpr bool isEnabled = false;

    enum class Mode { sit, watch, walk, trot, stalk, nap, greet };
    static constexpr std::array<Mode, 7> allModes{Mode::sit,   Mode::watch, Mode::walk, Mode::trot,
                                                   Mode::stalk, Mode::nap,   Mode::greet};

    // One paw: 0 and 1 front, 2 and 3 hind; even ones on the negative side of the body, odd ones on the positive.
    struct Foot {
        std::optional<float2> support; // planted ground point during the stance
        std::optional<float2> liftOff; // where the current swing began
        float3 point;                  // relative to the dog, height above its ground
        float swing = 0;               // lift amount, 0 when planted
    };

    // A frame of three unit columns.
    struct Axes {
        float3 forward;
        float3 up;
        float3 side;
    };

    struct Skeleton {
        float3 hip;
        float3 shoulder;
        float3 head;
        Axes body;
        Axes gaze;
        float gaitLift = 0;
    };

    // The colour class of a fur blob.
    enum class Coat : int { ink = 0, cream = 1, bib = 2, lock = 3, brush = 4, boot = 5, thigh = 6, toes = 7 };
    // None for a number that names no coat.
    static std::optional<Coat> coat(int rawValue);

    // Records of the pose list before the fur blobs, and records per blob.
    static constexpr int poseHeader = 14;
    static constexpr int recordsPerBlob = 4;
    static constexpr int blobCount = 37;

    // What the dog's step reads of its meadow, handed in each step so that the dog keeps no pointer to its scene.
    struct Meadow {
        // Where a world point shows on screen: points from the top left of the view, metres along the view.
        struct Place {
            float2 p;
            float depth = 0;
        };
        // Where a sheep stands on screen: its feet, points per metre at its size, metres from the camera.
        struct Spot {
            float2 feet;
            float ppm = 0;
            float depth = 0;
        };

        const Camera& camera;
        const std::vector<std::shared_ptr<Sheep>>& sheep;
        // Whether people share the pasture, whose sheep the dog keeps away from.
        bool company = false;
        // Whether a desktop file covers a ground point.
        std::function<bool(float2)> blocked;
        // None behind the near plane.
        std::function<std::optional<Place>(float3)> screen;
        // None for a sheep tucked away or behind the camera.
        std::function<std::optional<Spot>(const Sheep&)> spotOf;
    };

    Collie();

    // Advances the dog by dt (> 0); hover tells whether the pointer has rested on it for less than 1.3 s.
    void step(float dt, const Meadow& meadow, bool hover);
    // The dog's walk in a shared room, a pure function of the shared time and the room's seed.
    void sharedStep(float dt, double time, std::uint64_t seed);
    // A press on the dog: it greets while held and 2.6 s after.
    void pet();
    // Switches to a mode for a while; a change of mode forgets the watched sheep.
    void begin(Mode next, float duration, std::optional<float2> to);
    bool lively() const;
    // The ground length one full gait cycle covers.
    float cycleLength() const { return 0.72f + 0.235f * trot - 0.27f * low; }

    Skeleton skeleton() const;
    void moveFeet(float dt, float turn, float travel);
    // The draw records: place and depth as the scene gives them, then the tint, the body's header, bounds, paw
    // contacts, head and gaze, and four records per fur blob.
    std::vector<float4> pose(float4 place, float4 depth, float3 tint) const;

    Mode mode = Mode::sit;
    float2 position{-2.05f, -12.65f};
    float heading = 0.47f;
    float face = 1.28f;
    float remaining = 5.4f;
    std::optional<float2> goal;
    float sit = 1;
    float rest = 0;
    float low = 0;
    float happy = 0;
    float stride = 0;
    float gait = 0;
    float speed = 0;
    float trot = 0;
    std::array<Foot, 4> feet{};
    double clock = 0;
    float angularSpeed = 0;
    std::optional<int> watching;
    float wag = 0;
    bool held = false;
    float neckAngle = 0.8f;
    float attention = 0;
    SplitMix64 rng{40877};
    int outings = 0;

private:
    // Picks a spot for an outing and sets off, or watches a little longer when none fits.
    void goOut(const Meadow& meadow);
    // The ground height under a point relative to the dog, minus the height under the dog.
    float groundRise(float2 offset) const;
};

} // namespace fernlow::scene
