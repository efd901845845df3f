#pragma once

#include "Frame/FrameData.h"
#include "SceneBase/SplitMix64.h"
#include "SceneBase/Vector.h"
#include "Scene/Guests/Guests.h"

#include <optional>
#include <vector>

namespace fernlow::scene {

// The first-snow layer of a pasture scene: crystals falling through the air, grains thrown where something lands or
// brushes the snow, the furrows and powder the pointer sweeps, and hoof prints. It is made new each time a snowy
// theme is chosen; the scene step moves it and the frame draws it. Drawing never changes it.
class PastureSnow {
public:
    struct Crystal {
        float2 p;          // points
        float speed = 0;   // points per second
        float phase = 0;   // radians
        float rate = 0;    // radians per second
        float radius = 0;  // points
        float alpha = 0;
        float floor = 0;   // the screen height, in points, where it lands
        float blur = 0;
    };

    struct Spray {
        float2 p;          // points
        float2 v;          // points per second
        float age = 0;     // seconds
        float life = 0;    // seconds
        float radius = 0;  // points
        float gravity = 0; // points per second squared
    };

    struct Wake {
        float2 point;      // points
        float direction = 0; // radians
        float radius = 0;  // points
        float strength = 0;
        float age = 0;     // seconds
    };

    struct Print {
        float2 p;          // points
        float width = 0;   // points
        float life = 0;    // seconds
        float age = 0;     // seconds
    };

    // Most grains the thrown list keeps; a throw beyond it is dropped without drawing.
    static constexpr int maxSprays = 96;
    // Most hoof and landing prints kept.
    static constexpr int maxPrints = 54;
    // Most furrows the sweep keeps, and most powder grains it keeps flying.
    static constexpr int maxWakes = 32;
    static constexpr int maxPowder = 64;
    // How long a furrow lasts, seconds.
    static constexpr float wakeLife = 0.74f;

    // A fresh layer for a view size, made at scene time start: its air filled with crystals drawn from its own
    // generator, so every snowy scene of one size starts with the same snowfall.
    PastureSnow(float2 size, double start);

    // Throws up to count grains around a screen point: a soft shower from above when falling, a splash thrown up
    // otherwise. A width below 10 points throws as if it were 10.
    void spray(float2 at, float width, int count, bool falling);

    // Appends the snow's sprites to a frame whose sheep records are already in place, scale pixels per point, and
    // the three draw-order items of the snowy themes: the snow behind the sheep, the sheep, the snow before them.
    // Snow sprites stop once the frame holds `limit` sprites; the bedroom's shell (and its front, made from it)
    // always go in, their room having been kept free by the caller.
    void draw(frame::FrameData& frame, float scale, const std::vector<Guests::Mark>& marks, int limit,
              const std::optional<frame::SpriteInstance>& room) const;

    float2 size;
    SplitMix64 rng;
    std::vector<Crystal> air;
    std::vector<Spray> sprays; // the thrown grains; at most maxSprays
    std::vector<Wake> wake;
    std::vector<Spray> crystals; // powder thrown by the pointer's sweep
    std::optional<float2> lastStroke;
    SplitMix64 powderRNG;
    float travel = 0;
    std::vector<Print> prints;
    float breeze = 0.45f;
    double start = 0;
    float4 opening{0, 25, 12, 8};
    float4 airflow{0, 0.6f, 0.45f, 0};
    double breathClock = 0;
    int behind = 0; // the leading air crystals drawn behind the sheep
};

} // namespace fernlow::scene
