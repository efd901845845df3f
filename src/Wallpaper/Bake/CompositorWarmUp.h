#pragma once

#include "Frame/FrameData.h"
#include "Render/Gpu/GPU.h"
#include "SceneBase/Theme.h"

#include <memory>

namespace fernlow::wallpaper {

// On a software rasteriser a pipeline's machine code is made the first time it draws, for every state it draws
// under: a screen's first frame of the meadow would compile the compositor's and the cloud painter's code on the
// main thread for seconds. The warm-up draws one frame of a live scene of the theme through a compositor of its own
// on the bake thread's context, so that the code is made there, off the user's path, and kept in the driver's
// shader cache, where the screens' compositors then find it.
class CompositorWarmUp {
public:
    // The code depends on the pipelines, formats and states, not on the size: a small frame makes the same code.
    static constexpr int width = 320;

    // One frame of a small live scene of the theme, a moment after it began; on the main thread, where scenes live.
    CompositorWarmUp(const scene::Theme& theme, float aspect);

    // Draws the frame over a plate set of the screen's formats, on the thread whose context `gpu` is, and waits for
    // it; false when the GPU gave no command buffer.
    bool run(const std::shared_ptr<const render::GPU>& gpu) const;

private:
    frame::FrameData frame_;
    int height_ = 1;
    bool firstSnow_ = false;
};

} // namespace fernlow::wallpaper
