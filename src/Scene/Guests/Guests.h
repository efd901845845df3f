#pragma once

#include "Frame/GpuRecords.h"
#include "SceneBase/Camera.h"
#include "SceneBase/SplitMix64.h"
#include "SceneBase/Vector.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace fernlow::scene {

// Desktop files on the meadow: the marks they press into the grass, the file being carried with the wakes it leaves,
// the petals a drop bursts into, and the news the scene's sheep react to. File positions and petals are screen
// points of the scene (origin top left, y down); marks, wakes and presses are ground positions (x, z) in metres.
// One per pasture scene, main thread only, deterministic for its seed and the events it hears.
class Guests {
public:
    struct Mark {
        int id = 0;
        float2 point;  // screen point of the file, points
        float2 ground; // press centre, metres
        float2 radii;  // press half-extents, metres (across, along the view)
        float2 foot;   // ground point at the file's foot, metres
        float press = 0;
        float pressVel = 0;
        float rest = 0; // 1 while a file rests there, 0 once it left
        float ring = 0;
        float ringAmp = 0;
        float callIn = -1; // seconds until the sheep hear of it; negative when nothing is pending

        bool resting() const { return rest > 0.5f; }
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
    // Resting marks kept on the meadow; a drop past this lets the oldest go.
    static constexpr int maxResting = 16;
    static constexpr int maxWakes = 4;
    static constexpr int maxPresses = 24;
    // A lift this close to a resting file's point takes that file.
    static constexpr float liftReach = 80;

    Guests(float2 size, const Camera& camera, std::uint64_t seed);

    bool isLively() const;
    void lifted(float2 from);
    // None means the file left this meadow: the carry ends without a mark.
    void carried(std::optional<float2> to);
    // None only ends the carry.
    void dropped(std::optional<float2> at);
    // The screen points of the resting marks, oldest first.
    std::vector<float2> kept() const;
    // Resting marks at stored screen points (the last 16 of them); points without ground are skipped.
    void restore(const std::vector<float2>& points);
    void step(float dt);
    std::vector<News> takeNews();

    // The first resting mark with that id.
    std::optional<Mark> mark(int id) const;
    std::optional<Passing> carriedPast(float2 ground) const;
    // Whether a ground position lies in a resting mark's keep-clear area.
    bool blocks(float2 ground) const;
    // The sideways push (metres, x only) away from the resting marks at a ground position.
    float2 shove(float2 ground) const;
    // A ground position next to a mark's file, left (side -1) or right (+1); none when no ground lies there.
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

private:
    struct Placement {
        float2 ground;
        float2 radii;
        float2 foot;
        bool reachable = false;
    };
    struct Carry {
        float2 point;
        float2 seen;
        std::optional<float2> ground;
        float2 radii{0.5f, 0.7f};
        float2 vel;
        float2 lean;
        float sinceWake = 0;
        float sinceGust = 10;
    };
    struct Wake {
        float2 ground;
        float2 radii;
        float2 lean;
        float age = 0;
    };
    struct Petal {
        float2 pos;
        float2 vel;
        float size = 0;
        float turn = 0;
        float spin = 0;
        float seed = 0;
        int tint = 0;
        float life = 0;
        float age = 0;
    };

    std::optional<float3> groundUnder(float2 point) const;
    float depthOf(float3 point) const;
    float pointsPerMetre(float depth) const;
    std::optional<Placement> place(float2 point) const;
    // How far a ground position lies inside the keep-clear ellipse around a file at q (below 1 is inside), with its
    // screen position; none when the position does not show.
    std::optional<std::pair<float, float2>> nearness(float2 q, float2 ground) const;
    void startCarry(float2 at);
    void burst(float2 at);

    std::optional<Carry> carry_;
    std::deque<Wake> wakes_;
    std::vector<Petal> petals_;
};

} // namespace fernlow::scene
