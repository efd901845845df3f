#pragma once

#include "Frame/GpuRecords.h"
#include "SceneBase/Camera.h"
#include "SceneBase/Vector.h"

namespace fernlow::scene {

// Where the Christmas-Eve bedroom stands on the screen, which its beds are laid out in. It sits with the sheep,
// below the bedroom, since a sheep keeps its bed whole and the bed is placed from the room alone. Screen uv runs
// from the top-left (0, 0) to the bottom-right (1, 1).
struct BedroomRoom {
    float2 center;
    float span = 0;   // room size as a fraction of the view height
    float aspect = 0; // the camera's width to height
    float footing = 0; // depth-buffer value at the room floor; 0 when the floor is off the ground

    explicit BedroomRoom(const Camera& camera);
    bool contains(float2 uv) const;
    // The room's shell sprite (kind 17) for a drawable of that many pixels.
    frame::SpriteInstance shell(float2 pixels) const;
};

} // namespace fernlow::scene
