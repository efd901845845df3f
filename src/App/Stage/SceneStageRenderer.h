#pragma once

#include "Frame/FrameData.h"
#include "Render/Bake/Meadow.h"

#include <QImage>

#include <optional>

namespace fernlow::app {

// How the stage turns a frame into a picture: the frame composed over the meadow into a picture of the drawable's
// size, which the stage then paints. The GPU one is made on the stage's first install and kept until it unloads;
// tests put a stand-in here. Main thread only.
class SceneStageRenderer {
public:
    virtual ~SceneStageRenderer() = default;

    // None when the GPU gave no target or no command buffer; the frame is then not drawn.
    virtual std::optional<QImage> draw(const frame::FrameData& frame, const render::Meadow& meadow, int width,
                                       int height) = 0;
};

} // namespace fernlow::app
