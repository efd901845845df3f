#pragma once

#include "Frame/GpuRecords.h"
#include "Scene/Base/Camera.h"
#include "Scene/Base/Vector.h"

#include <memory>
#include <vector>

namespace fernlow::scene {

class Sheep;

// The Christmas-Eve bedroom of the pasture scene under the "noel" theme: a room on the meadow where up to four of
// the user's own sheep sleep in four beds. Everything it places follows from the camera alone, so the same screen
// shape gives the same room on every run. Its lights, its passage across the sky and its drawing come with the
// seasonal scenes.
class ChristmasEve {
public:
    // Where the room stands on the screen. Screen uv runs from the top-left (0, 0) to the bottom-right (1, 1).
    struct Room {
        float2 center;
        float span = 0;   // room size as a fraction of the view height
        float aspect = 0; // the camera's width to height
        float footing = 0; // depth-buffer value at the room floor; 0 when the floor is off the ground

        explicit Room(const Camera& camera);
        bool contains(float2 uv) const;
        // The room's shell sprite (kind 17) for a drawable of that many pixels.
        frame::SpriteInstance shell(float2 pixels) const;
    };

    // A sheep's bed, kept whole in the sheep.
    struct Bed {
        int slot = 0;
        float2 feet;       // uv of the sleeper's feet
        float scale = 0;   // the sleeper's size as a fraction of the view height
        float heading = 0;
        float scarf = 0;
        float depth = 0;
        bool awake = false;
        float alertness = 0;

        // A slot outside 0 to 3 is a programming error.
        Bed(int slot, const Room& room);
        void step(float dt);
        // The stir of the sleeper: (slot + 1, a quick stir, two slow breaths).
        float4 motion(double seconds, float seed) const;

        friend bool operator==(const Bed&, const Bed&) = default;
    };

    Room room;

    explicit ChristmasEve(const Camera& camera);

    // Puts up to four of the user's own sheep (those without a member) to bed, a lamb in the small bed when there
    // is one, and shelters the rest.
    static void settle(std::vector<std::shared_ptr<Sheep>>& sheep, const Camera& camera);
    // The bed a newly landed sheep takes: a free slot (3, 0, 2, 1 in that order), else the slot of the
    // longest-standing sleeper.
    Bed berth(const std::vector<std::shared_ptr<Sheep>>& sheep) const;
};

} // namespace fernlow::scene
