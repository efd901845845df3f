#pragma once

#include "Frame/FrameData.h"
#include "SceneBase/Camera.h"
#include "SceneBase/Theme.h"
#include "SceneBase/Vector.h"
#include "Scene/Clouds/Blob.h"
#include "Scene/Clouds/Cloud.h"
#include "Scene/Clouds/Vapor.h"

#include <memory>
#include <vector>

namespace fernlow::scene {

// The sky's part of a frame: every cloud with its puffs and its picture key, the pieces pulled out of it, the
// vapours of sheep going home, and the soft shadows under loose pieces. Lengths in the records are drawable pixels.

// What the sky's part of a frame reads of its scene.
struct SkyView {
    const std::vector<Cloud>& clouds;
    const std::vector<std::shared_ptr<Blob>>& blobs;
    const std::vector<Vapor>& vapors;
    const Camera& camera;
    const Theme& theme;
    float2 size;     // the view, points
    double time = 0; // scene time
    float cloudSoftness = 0;
    float cloudRagged = 0;
    // A shared room's sky, a long loop of which only the clouds near the view are drawn behind.
    bool sharedSky = false;
};

// How much cloud shadow lies on a ground point (x, z), from the frame's shadow entries: 0 up to the frame's shadow
// strength.
float cloudShade(const frame::FrameUniforms& uniforms, float2 ground);

// The back clouds with their keys, the split, the front clouds with the pieces still hanging from them, the loose
// pieces and the vapours, after the uniforms are filled. Whatever would not fit the compositor's buffers whole is
// left out, so that no record refers to puffs that are never uploaded.
void addClouds(const SkyView& scene, frame::FrameData& frame, float scale);

// The shadows under loose pieces, appended to the frame's sprites (pasture themes only).
void addPieceShadows(const SkyView& scene, frame::FrameData& frame, float scale);

} // namespace fernlow::scene
