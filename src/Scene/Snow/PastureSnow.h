#pragma once

#include "Frame/FrameData.h"
#include "SceneBase/SplitMix64.h"
#include "SceneBase/Vector.h"
#include "Scene/Guests/Guests.h"
#include "Scene/Sheep/Sheep.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fernlow::scene {

// The first-snow layer of a pasture scene: crystals falling through the air, grains thrown where something lands or
// brushes the snow, the furrows and powder the pointer sweeps, hoof prints, and the wind that blows through it. It is
// made new each time a snowy theme is chosen; the scene step sweeps and moves it, handing in what it needs of the
// scene each call, and the frame draws it. Drawing never changes it.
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

    // The wind's state, handed to the drawing and to the frame: x of `opening` (0 to 1) is how far the wind has opened
    // (gusting), `airflow` carries the air's drift, `breeze` the strength factor of the wind.
    struct Wind {
        double clock = 0; // seconds: the scene's since the layer was made, or the shared room's
        float4 opening{0, 25, 12, 8};
        float4 airflow{0, 0.6f, 0.45f, 0};
        float breeze = 0.45f;
    };

    // Where a sheep stands on screen, as the scene sees it.
    struct Spot {
        float2 feet;   // points from the top left of the view
        float ppm = 0; // points per metre at the sheep, its own size included
    };

    // What a move of the layer needs of its scene: the wind's clock, the flock (whose dusting and hoof marks the
    // layer keeps) and where a sheep shows, none for one tucked away or behind the camera.
    struct Step {
        double clock = 0;
        float skyUnit = 0; // points: a hundredth of the view height
        const std::vector<std::shared_ptr<Sheep>>& sheep;
        std::function<std::optional<Spot>(const Sheep&)> spotOf;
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

    // The pointer at a point of the view over the ground point `ground`, dt after its last sample: furrows and
    // powder where it sweeps through deep enough snow. A held pointer (a piece dragged, or one over the bedroom)
    // ends the stroke instead.
    void sweep(float2 cursor, float3 ground, float dt, bool held);
    // The next sweep starts a new stroke rather than a jump from the last sample.
    void endStroke();
    // Moves the wind, the air, the thrown grains and the furrows by dt; dusts and shakes the sheep and presses
    // their hoof prints.
    void advance(const Step& step, float dt);
    // The dent something leaves where it lands, the oldest print giving way past the most kept.
    void press(float2 at, float width, float life);

    float2 size() const { return size_; }
    const SplitMix64& rng() const { return rng_; }
    // When the layer was made, seconds of scene time.
    double start() const { return start_; }
    const std::vector<Crystal>& air() const { return air_; }
    // The leading air crystals drawn behind the sheep.
    int behind() const { return behind_; }
    // Puts these crystals in the air, the first `behind` of them drawn behind the sheep.
    void fillAir(std::vector<Crystal> air, int behind);
    // The thrown grains; at most maxSprays.
    std::vector<Spray>& sprays() { return sprays_; }
    const std::vector<Spray>& sprays() const { return sprays_; }
    std::vector<Wake>& wake() { return wake_; }
    const std::vector<Wake>& wake() const { return wake_; }
    // The powder thrown by the pointer's sweep.
    std::vector<Spray>& crystals() { return crystals_; }
    const std::vector<Spray>& crystals() const { return crystals_; }
    std::vector<Print>& prints() { return prints_; }
    const std::vector<Print>& prints() const { return prints_; }
    // The last sample of the stroke going on, and the distance swept since its last furrow.
    const std::optional<float2>& lastStroke() const { return lastStroke_; }
    float travel() const { return travel_; }
    Wind& wind() { return wind_; }
    const Wind& wind() const { return wind_; }

private:
    // The slow breathing of the wind with its gusts, from its clock alone; gives the slow wave and the swell.
    void breathe(double& wave, double& swell);

    float2 size_;
    SplitMix64 rng_;
    std::vector<Crystal> air_;
    std::vector<Spray> sprays_;
    std::vector<Wake> wake_;
    std::vector<Spray> crystals_;
    std::optional<float2> lastStroke_;
    SplitMix64 powderRNG_;
    float travel_ = 0;
    std::vector<Print> prints_;
    double start_ = 0;
    Wind wind_;
    int behind_ = 0;
};

} // namespace fernlow::scene
