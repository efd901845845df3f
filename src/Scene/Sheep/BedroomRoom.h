#pragma once

#include "Frame/GpuRecords.h"
#include "SceneBase/Camera.h"
#include "SceneBase/Vector.h"

#include <array>

namespace fernlow::scene {

// Where the Christmas-Eve bedroom stands on the screen, which its beds are laid out in. It sits with the sheep,
// below the bedroom, since a sheep keeps its bed whole and the bed is placed from the room alone. Screen uv runs
// from the top-left (0, 0) to the bottom-right (1, 1).
struct BedroomRoom {
    float2 center;
    float span = 0;   // room size as a fraction of the view height
    float aspect = 0; // the camera's width to height
    float footing = 0; // depth-buffer value at the room floor; 0 when the floor is off the ground
    // The ground's line across the room at the floor's distance, in room rows (0 at the top, 1 at the floor's
    // front edge), at five even steps from the right wall to the left; all 0 when the floor is off the ground.
    // The sill is drawn down to it, so that the room sits on its slope rather than on a ruled line above it.
    std::array<float, 5> ground{};

    explicit BedroomRoom(const Camera& camera);
    bool contains(float2 uv) const;
    // The room's shell sprite (kind 17) for a drawable of that many pixels.
    frame::SpriteInstance shell(float2 pixels) const;

private:
    void findGround(const Camera& camera, float depth);
};

} // namespace fernlow::scene
