#pragma once

#include "Render/Gpu/GPU.h"
#include "Render/Portraits/PortraitImage.h"
#include "Render/Gpu/RenderPipeline.h"
#include "Render/Gpu/ResourceBundle.h"
#include "Render/Gpu/Texture.h"

#include "Frame/GpuRecords.h"
#include "SceneBase/SheepLook.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace fernlow::render {

// One sheep drawn alone in a given look, with the meadow's own sheep stages, for the outfit pictures of the welcome
// flow: a 864 x 672 half-float picture with a clear background. Used on the thread whose context the GPU holds.
class WardrobeStudio {
public:
    static constexpr int width = 864;
    static constexpr int height = 672;

    // The studio's picture before it becomes a bitmap: linear light, premultiplied, rows top to bottom, four half
    // floats a pixel.
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<std::uint16_t> halves;
    };

    // Nothing when the sheep pipeline cannot be built.
    static std::unique_ptr<WardrobeStudio> make(std::shared_ptr<const GPU> gpu,
                                                const ResourceBundle& bundle = ResourceBundle::main());

    // The picture of a look; nothing when the GPU work cannot be made or does not complete.
    std::optional<Picture> sheep(const scene::SheepLook& look) const;
    // Any sheep record under any uniforms, for poses beyond the standing portrait.
    std::optional<Picture> render(const frame::FrameUniforms& uniforms, const frame::SheepInstance& instance) const;

    // The frame the portrait stands in: golden sprite light from the upper right.
    static frame::FrameUniforms uniforms();
    // The standing portrait sheep of a look.
    static frame::SheepInstance instance(const scene::SheepLook& look);

    // Linear premultiplied half floats to the premultiplied sRGB bitmap of the program's portraits.
    static PortraitImage bitmap(const Picture& picture);

    const GPU& gpu() const { return *gpu_; }

private:
    WardrobeStudio() = default;

    std::shared_ptr<const GPU> gpu_;
    std::shared_ptr<Texture> noise_;
    std::shared_ptr<Texture> locks_;
    std::shared_ptr<RenderPipeline> animal_;
};

} // namespace fernlow::render
