#pragma once

#include "Frame/GpuRecords.h"
#include "Scene/Base/Camera.h"
#include "Scene/Base/SplitMix64.h"
#include "Scene/Base/Vector.h"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace fernlow::scene {

// Desktop files on the meadow: the marks they press into the grass, the file being carried, and what the scene's
// sheep hear of them. The marks, the carry, the wakes and the petals come with the desktop-file work; until then no
// file ever reaches the meadow, so the tracker stays empty and every query answers as for an empty meadow.
class Guests {
public:
    struct Mark {
        int id = 0;
        float2 point;  // screen point of the file, points
        float2 ground; // press centre, metres
        float2 radii;  // press half-extents, metres
        float2 foot;   // ground point at the file's foot, metres
        float press = 0;
        float pressVel = 0;
        float rest = 0; // above 0.5 while a file rests there
        float ring = 0;
        float ringAmp = 0;
        float callIn = -1;
    };

    struct Landed {
        Mark mark;
    };
    struct Curious {
        Mark mark;
    };
    struct Lifted {
        float2 ground; // metres
    };
    struct Gust {
        float2 at;      // points
        float2 heading; // unit direction
        float power = 0;
    };
    struct Sky {
        float2 at; // points
    };
    using News = std::variant<Landed, Curious, Lifted, Gust, Sky>;

    struct Passing {
        float nearness = 0; // 1 is the edge of the file's footprint
        float side = 0;     // +1 when the point lies right of the file on screen
        float2 ground;      // the carried file's ground point
    };

    // The generator's own stream is the seed mixed with a fixed constant, apart from the scene's.
    static constexpr std::uint64_t seedMix = 0x6A09E667F3BCC909ull;

    Guests(float2 size, const Camera& camera, std::uint64_t seed);

    bool isLively() const;
    void lifted(float2 from);
    void carried(std::optional<float2> to);
    void dropped(std::optional<float2> at);
    std::vector<float2> kept() const;
    void restore(const std::vector<float2>& points);
    void step(float dt);
    std::vector<News> takeNews();

    // The first resting mark with that id.
    std::optional<Mark> mark(int id) const;
    std::optional<Passing> carriedPast(float2 ground) const;
    bool blocks(float2 ground) const;
    float2 shove(float2 ground) const;
    std::optional<float2> beside(const Mark& mark, float side) const;

    // The grass presses of the frame uniforms; contact is a ground point and its age in seconds.
    void fill(frame::FrameUniforms& uniforms, std::optional<std::pair<float2, float>> contact) const;
    std::vector<frame::SpriteInstance> sprites(float scale, const std::vector<float3>& tints) const;

    float2 size;
    Camera camera;
    SplitMix64 rng;
    int nextID = 0;
    std::vector<Mark> marks;
    std::vector<News> news;
    // Files dropped on the grass leave petals.
    bool flowers = true;
};

} // namespace fernlow::scene
