#pragma once

#include "Frame/GpuRecords.h"
#include "SceneBase/Camera.h"
#include "SceneBase/Vector.h"
#include "Scene/Sheep/BedroomRoom.h"
#include "Scene/Sheep/SheepBed.h"

#include <memory>
#include <optional>
#include <vector>

namespace fernlow::frame {
struct FrameData;
}

namespace fernlow::scene {

class Sheep;

// The Christmas-Eve bedroom of the pasture scene under the "noel" theme: a room on the meadow where up to four of
// the user's own sheep sleep in four beds. Everything it places follows from the camera alone, so the same screen
// shape gives the same room on every run, with the same garland, stars and field lamps.
class ChristmasEve {
public:
    // Linear colours of the lamps.
    static constexpr float3 cherry{1.0f, 0.023f, 0.067f};
    static constexpr float3 pine{0.025f, 1.0f, 0.46f};
    static constexpr float3 honey{1.0f, 0.63f, 0.26f};

    // Where the procession is in its crossing of the sky: seconds into it and which of the four crossings.
    struct Passage {
        float age = 0;
        int index = 0;

        friend bool operator==(const Passage&, const Passage&) = default;
    };

    // Where the room stands on the screen, and a sheep's bed in it.
    using Room = BedroomRoom;
    using Bed = SheepBed;

    // One lamp or star. Sizes are in thousandths of the view height.
    struct Light {
        float2 uv;
        float3 tint;
        float radius = 0;
        float glow = 0;
        float rays = 0;
        float depth = 0; // depth-buffer value; 0 for the sky
        float blur = 0;  // out of focus, 0 to 1
        float phase = 0;
        float speed = 0; // radians per second
        float power = 0;
    };

    // The eight garland lamps first, then the stars.
    std::vector<Light> sky;
    std::vector<Light> field;
    Room room;

    explicit ChristmasEve(const Camera& camera);

    // Appends the sky lights, the passage's sparks and sprites, then the field lamps; elapsed counts from when the
    // bedroom was put up. Sets the frame's sky glow, sky sprite and field glow counts.
    void draw(frame::FrameData& frame, float2 pixels, double elapsed) const;
    // Four crossings every 704 seconds, each 12 seconds long, the first 4 seconds after the bedroom is put up.
    static std::optional<Passage> passage(double elapsed);

    // Puts up to four of the user's own sheep (those without a member) to bed, a lamb in the small bed when there
    // is one, and shelters the rest.
    static void settle(std::vector<std::shared_ptr<Sheep>>& sheep, const Camera& camera);
    // The bed a newly landed sheep takes: a free slot (3, 0, 2, 1 in that order), else the slot of the
    // longest-standing sleeper.
    Bed berth(const std::vector<std::shared_ptr<Sheep>>& sheep) const;
};

} // namespace fernlow::scene
