#pragma once

#include "SceneBase/Camera.h"
#include "SceneBase/SplitMix64.h"
#include "SceneBase/Theme.h"
#include "SceneBase/Vector.h"
#include "Scene/Live/LiveScene.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace fernlow::scene {

// The summer night of a fireflies theme: stars over the land, fireflies blinking over the grass, now and then a
// shooting star. Light moves between sky and meadow: a clicked firefly's light flies up and becomes a star; a
// star's light pulled off the sky and dropped over the meadow comes down as a firefly. Everything random draws from
// one generator, so a run repeats for a seed and a sequence of steps and pointer events.
//
// Points are scene points (origin top-left, y down); world positions are metres. u below is one hundredth of the
// view height.
class NightSimulation final : public LiveScene {
public:
    struct Star {
        int id = 0;
        float2 pos;
        float mag = 0;
        float3 tint;
        float2 twinkle; // two phases, radians
        float rate = 0;
        float glow = 0; // hover highlight
        float born = 1; // fades in from 0 to 1
        float pull = 0; // stretched toward a light pulled off it, up to 0.7
    };

    struct Firefly {
        int id = 0;
        float3 pos;
        float3 vel;
        float3 goal;
        float timer = 0; // seconds left on the goal
        float cycle = 0; // blink clock
        float period = 0;
        float light = 0;
        float flash = 0;
        float answerIn = -1; // seconds until it answers a neighbour; negative when not waiting
        float hover = 0;
        float hurry = 0; // seconds left of a fright
        float lift = 0;  // preferred height above the ground
        float3 wobble;
        float seed = 0;
        double born = 0; // scene time it appeared
    };

    // A light in flight between the sky and the meadow.
    struct Spark {
        // The phases carry no member initialisers, so that the phase is default-constructible inside Spark.
        struct Tethered {
            int star;
        };
        struct Returning {
            int star;
        };
        struct Falling {
            float3 ground; // where it becomes a firefly, in the air
            float2 from;
            float t;
        };
        struct Rising {
            float2 to;
            float2 from;
            float t;
            float duration;
        };
        struct Carried {};
        struct Settling {};
        using Phase = std::variant<Tethered, Returning, Falling, Rising, Carried, Settling>;

        Phase phase = Settling{};
        float2 pos;
        float2 vel;
        float mag = 0;
        float3 tint;
        float warm = 0; // 0 star-like, 1 firefly-like
        float flash = 0;
        // Body and glow size in points of the firefly it comes from or becomes.
        std::optional<float2> fireflyLook;
    };

    struct Meteor {
        float2 head;
        float2 vel;
        float age = 0;
        float life = 0;
    };

    NightSimulation(float2 size, const Theme& theme, std::uint64_t seed);

    bool isLively() const override;
    bool isDragging() const override { return dragging != nullptr; }
    std::optional<HitTarget> hoveredTarget() const override { return hovered; }
    int population() const override { return static_cast<int>(fireflies.size()); }
    std::string summary() const override;
    void pointerMoved(std::optional<float2> to) override;
    std::optional<HitTarget> hitTest(float2 point) const override;
    std::optional<ScreenRect> rect(HitTarget target) const override;
    bool pointerDown(float2 at) override;
    void pointerDragged(float2 to) override { cursor = to; }
    void pointerUp(float2 at) override;
    void step(float dt) override;
    frame::FrameData frame(float scale) const override;

    // The screen y of the land's silhouette at a screen x, clamped to the view's width.
    float landTop(float x) const;
    // Open sky: clear of the top, the sides, the land and the moon.
    bool isSky(float2 p) const;
    // A spot for a new star, near x0 when given, spaced from the others; always some point.
    float2 skySpot(std::optional<float> x0);
    // Where a firefly can be: well inside the view, between 3.2 and 46 m away, and not behind the land.
    bool isFlyable(float3 p) const;
    // The point on the line of sight to a ground point where the air is lift metres above the ground.
    float3 airPoint(float3 ground, float lift) const;

    float2 size;
    Camera camera;
    Theme theme;
    SplitMix64 rng;
    double time = 0;
    std::vector<Star> stars;
    std::vector<Firefly> fireflies;
    std::vector<std::shared_ptr<Spark>> sparks;
    std::vector<Meteor> meteors;
    double nextMeteor = 0;
    int nextID = 1;
    std::optional<float2> cursor;
    float2 cursorGround{0, -1000};
    std::optional<float2> lastCursorGround;
    float cursorStir = 0;
    float cursorSpeed = 0;
    std::optional<HitTarget> hovered;
    // The light held by the pointer; always one of sparks.
    std::shared_ptr<Spark> dragging;
    int maxFireflies = 40;
    // The highest screen row, as a fraction of the height, that near land reaches, less a margin.
    float skyLimit = 0;
    std::array<float, 49> landLine{};
    std::optional<float2> moonCentre;
    float moonRadius = 0;

private:
    Firefly makeFirefly(float3 at, double born);
    float3 starTint();
    Star* star(int id);
    const Star* star(int id) const;
    void addStar(float2 at, float mag, float3 tint, float born);
    // One hundredth of the view height.
    float unitLength() const { return size.y / 100; }
    // The apparent body and glow size in points of a firefly at a depth.
    float2 fireflyLookAt(float depth) const;

    void stepStars(float dt);
    void stepFireflies(float dt);
    void stepMeteors(float dt);
    void releaseDrag(float2 at);
    void sendUp(const Firefly& firefly);
    void updateSparks(float dt);
    // Moves one light; true when it has finished.
    bool moveSpark(Spark& spark, float dt);
};

} // namespace fernlow::scene
