#pragma once

#include "App/Stage/SceneStageRenderer.h"
#include "Render/Gpu/GPU.h"

#include <memory>

namespace fernlow::render {
class Compositor;
}

namespace fernlow::app {

// The stage's frames on the GPU: composed with the project's compositor into a texture of the drawable's size and
// read back into a picture. The stage lives among ordinary widgets (the poster, the labels and the controls float
// over it and the gallery clips it), which a native GL child window could not do; the read-back costs less than the
// frame itself at the stage's small size.
class SceneStageGpuRenderer final : public SceneStageRenderer {
public:
    explicit SceneStageGpuRenderer(std::shared_ptr<const render::GPU> gpu);
    ~SceneStageGpuRenderer() override;

    std::optional<QImage> draw(const frame::FrameData& frame, const render::Meadow& meadow, int width,
                               int height) override;

    // Whether the GPU is a software rasteriser, on which the stage draws fewer pixels.
    static bool isSoftware(const render::GPU& gpu);

private:
    std::shared_ptr<const render::GPU> gpu_;
    std::unique_ptr<render::Compositor> compositor_;
    std::shared_ptr<render::Texture> target_;
};

} // namespace fernlow::app
