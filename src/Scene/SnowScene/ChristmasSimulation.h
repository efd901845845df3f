#pragma once

#include "Frame/FrameData.h"
#include "SceneBase/Camera.h"
#include "SceneBase/SplitMix64.h"
#include "SceneBase/Theme.h"
#include "SceneBase/Vector.h"
#include "Scene/SnowScene/ChristmasTree.h"
#include "Scene/Live/LiveScene.h"
#include "Scene/Sheep/SleepingFleece.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace fernlow::scene {

class Simulation;

// The snow scene of a christmas theme: a snowy field with a lit fir tree and a star on its top, a few sheep asleep in
// hollows pressed into the snow, a footprint trail, a snowball, falling flakes and soft light discs, under the sky
// of an inner pasture scene without sheep. The user lifts and drops sheep, clicks them awake, shakes the tree until
// its snow comes down, carries the star off to crown a sheep, and rolls the snowball until it hatches a new sheep.
//
// Every placement draws from the scene's own generator in a fixed order, so a scene of the same size, theme and seed
// always starts alike. The state is public, as the pasture scene's is, so that its rules can be checked one by one;
// the behaviour lives in ChristmasSimulation.cpp (construction and queries), SnowSceneStep.cpp, SnowSceneFrame.cpp
// and SnowScenePointer.cpp. Ground points are (x, z) metres; screen points are the view's, origin top-left, y down.
class ChristmasSimulation final : public LiveScene {
public:
    enum class Mode { asleep, awake, carried, falling };

    // A sheep of the snow scene; the scene and a grip hold the same object.
    struct Sheep {
        int id = 0;
        float2 pos;
        float heading = 0; // radians; its cosine is the facing along the screen's x
        float seed = 0;
        Mode mode = Mode::asleep;
        // Awake: seconds left awake. Asleep: a negative value counts up towards moving into an empty bed.
        float timer = 0;
        float sink = 1;  // how deep it sits in the snow, 1 settled (8 cm)
        float cap = 0;   // snow on its back
        float eyes = 1;  // 1 shut
        float graze = 0.12f;
        float look = 0;
        float lookGoal = 0;
        SleepingFleece sleepingFleece{};
        float breath = 0;
        float squash = 1;
        float squashVel = 0;
        float hop = 0; // metres above the ground
        float hopVel = 0;
        float kick = 0;
        float born = 1; // fade-in of a new sheep
        float2 hold;    // where the pointer holds a lifted sheep, metres from its feet (x right, y down)
    };

    // Loose snow in the air.
    struct Powder {
        float3 pos;
        float3 vel;
        float size = 0; // metres
        float grow = 0; // metres per second
        float age = 0;
        float life = 0;
        float seed = 0;
        float opacity = 0;
    };

    // A mark in the snow: a footprint, a bed, a snowball track.
    struct Hollow {
        float2 pos;
        float2 size; // metres
        float angle = 0;
        float depth = 0; // how deep it reads, 0 to 1
        float age = 0;
        float life = 0; // infinite for a permanent mark, which never ages
        float seed = 0;
    };

    struct Flake {
        float3 pos;
        float fall = 0;
        float phase = 0;
        float size = 0;
    };

    struct Snowball {
        enum class Phase { hatching, appearing, resting, rolling, coasting };

        float2 pos;
        float radius = 0.12f;
        float roll = 0;
        float heading = 0;
        float2 vel;
        Phase phase = Phase::resting;
        float phaseTime = 0; // seconds into hatching or appearing
        float seed = 0;
        float wobble = 0;
        float sinceTrack = 0;
    };

    struct StarState {
        enum class Kind { crowning, flying, onTree, carried };

        Kind kind = Kind::onTree;
        int sheep = 0;   // crowning: the crowned sheep's id
        float left = 0;  // crowning: seconds left
        float2 from;     // flying: where the flight began
        float t = 0;     // flying: seconds ÷ 1.3

        static StarState crowning(int sheep, float left) { return {Kind::crowning, sheep, left, {}, 0}; }
        static StarState flying(float2 from, float t) { return {Kind::flying, 0, 0, from, t}; }
        static StarState onTree() { return {}; }
        static StarState carried() { return {Kind::carried, 0, 0, {}, 0}; }
    };

    // What the pointer holds.
    struct Grip {
        enum class Kind { sheep, tree, star, snowball };

        Kind kind = Kind::tree;
        std::shared_ptr<Sheep> sheep;
    };

    // A soft out-of-focus light near the bottom of the view.
    struct Bokeh {
        float2 uv;
        float radius = 0;
        bool warm = false;
        float alpha = 0;
        float phase = 0;
        float rate = 0;
    };

    // Where a sheep's feet are on screen.
    struct SheepScreen {
        float2 point;
        float depth = 0;
        float ppm = 0;
    };

    struct BallScreen {
        float2 point;
        float radius = 0; // points
        float depth = 0;
    };

    static constexpr float3 woolLight{0.62f, 0.61f, 0.74f};
    static constexpr float3 snowColour{0.30f, 0.35f, 0.66f};
    static constexpr float3 flakeColour{0.62f, 0.68f, 0.98f};
    static constexpr float3 starColour{1.0f, 0.8f, 0.46f};
    static constexpr std::uint64_t layoutSalt = 0xC42157EE5ull;

    ChristmasSimulation(float2 size, const Theme& theme, std::uint64_t seed);
    ~ChristmasSimulation() override;
    ChristmasSimulation(const ChristmasSimulation&) = delete;
    ChristmasSimulation& operator=(const ChristmasSimulation&) = delete;

    // --- the live-scene interface ---
    bool isLively() const override;
    bool isDragging() const override { return grip.has_value(); }
    std::optional<HitTarget> hoveredTarget() const override { return hovered; }
    int population() const override { return static_cast<int>(sheep.size()); }
    // "sheep=N awake=N powder=N ball=R.RR".
    std::string summary() const override;
    void pointerMoved(std::optional<float2> to) override;
    std::optional<HitTarget> hitTest(float2 point) const override;
    std::optional<ScreenRect> rect(HitTarget target) const override;
    bool pointerDown(float2 at) override;
    void pointerDragged(float2 to) override;
    void pointerUp(float2 at) override;
    // One sub-step of at most 0.05 s.
    void step(float dt) override;
    frame::FrameData frame(float scale) const override;

    // --- rules shared by the step and the pointer ---
    // Wakes a sheep that is not in the air: awake for 7 to 12 s plus the delay; a startled one jumps and sheds its
    // snow.
    void wake(Sheep& sheep, bool startled, float delay);
    // Throws the snow off a sheep's back as powder.
    void shakeOff(Sheep& sheep);
    // Moves the ball by its speed, pushing sheep aside and nudging the tree, and grows it as it rolls.
    void roll(float dt);
    // A puff of n grains at a ground point raised by lift, flung out by the factors k.
    void burst(float3 ground, int n, float lift, float3 k);

    // --- placement and screen queries ---
    // A free place for a sleeping sheep: within the uv rows and view depths, clear of the tree and of other sheep,
    // and not in front of the tree's foot.
    std::optional<float2> bedSpot(float2 uvY, float2 depth, float apart);
    std::shared_ptr<Sheep> makeSheep(float2 at, Mode mode);
    void placeSnowball(bool first);
    Flake makeFlake(bool anywhere);
    std::optional<SheepScreen> sheepScreen(const Sheep& sheep) const;
    std::optional<BallScreen> snowballScreen() const;
    float2 starSeatScreen() const;
    // Screen points per metre at a view depth.
    float ppm(float depth) const { return camera.widthFractionPerMetre(depth) * size.x; }
    float viewDepth(float3 p) const { return dot(camera.forward, p - camera.position); }
    // The snowball can be taken: grown, and not hatching or just coming into view.
    bool ballHittable() const;
    std::shared_ptr<Sheep> sheepWithID(int id) const;

    // --- stored state, in declaration order ---
    float2 size;
    Camera camera;
    Theme theme;
    SplitMix64 rng;
    double time = 0;
    std::unique_ptr<Simulation> sky;
    std::vector<std::shared_ptr<Sheep>> sheep;
    std::vector<Powder> powder;
    std::vector<Hollow> hollows;
    std::vector<Flake> flakes;
    Snowball snowball;
    float nextBall = -1;
    int nextID = 1;
    const ChristmasTree& tree;
    std::vector<float2> lampTwinkle; // (phase, rate) per lamp
    std::vector<Bokeh> bokeh;
    float lean = 0; // metres along the camera's right, at the top
    float leanVel = 0;
    float shakes = 0;
    float lastSwing = 0;
    float avalancheCooldown = 0;
    std::optional<float> grabX;
    float leanAtGrab = 0;
    float dustTimer = 0;
    float treeGlow = 0;
    StarState star;
    float2 starPos;
    float2 starVel;
    float starSpin = 0;
    float starGlow = 0;
    std::optional<float2> brushStart;
    std::optional<float2> cursor;
    float2 cursorGround{0, -1000};
    std::optional<float2> lastCursorGround;
    float cursorStir = 0;
    std::optional<HitTarget> hovered;
    std::optional<Grip> grip;
    std::optional<float2> downAt;
    float moved = 0;
    int maxSheep = 12;
    float2 treeFootScreen;
    float2 treeTopScreen;
    float treeHalfWidth = 0;
    float treeDepth = 0;

private:
    // Whether a ground point in front of the tree would stand over its foot on screen.
    bool hidesTree(float3 ground) const;
    void stepStir(float dt);
    void stepTree(float dt);
    void stepStar(float dt);
    void stepSheep(float dt);
    void stepSnowball(float dt);
    void stepLoose(float dt);
    void land(Sheep& sheep);
    void moveIntoEmptyBed(Sheep& sheep);
    void lift(Sheep& sheep);
};

} // namespace fernlow::scene
