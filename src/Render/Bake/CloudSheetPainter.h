#pragma once

#include "Render/Bake/CloudPictureCache.h"

namespace fernlow::render {

class Buffer;
class CommandBuffer;
class GPU;
class RenderPipeline;
class Texture;

// Paints the cloud-picture sheets of one frame on the GPU: each listed cloud drawn from its puffs into its slot of
// the sheet, on the frame's command buffer ahead of the main pass that samples them. The buffers are those of the
// frame's buffer set, already filled with the frame's records.
class CloudSheetPainter : public CloudPictureCache::Painter {
public:
    struct Inputs {
        const RenderPipeline* pipeline = nullptr; // "cloudPictureVS" / "cloudPictureFS" into BGRA 8-bit sRGB
        const Texture* noise = nullptr;
        const Buffer* uniforms = nullptr;
        const Buffer* clouds = nullptr;
        const Buffer* puffs = nullptr;
    };

    CloudSheetPainter(const GPU& gpu, CommandBuffer& commands, Inputs inputs)
        : gpu_(gpu), commands_(commands), inputs_(inputs) {}

    // Private, shader read and render target, "cloud pictures"; allocation failure stops the program.
    std::shared_ptr<const CloudPictureCache::SheetTexture> makeSheet(int width, int height) override;
    bool draw(const CloudPictureCache::SheetDrawing& drawing) override;

private:
    const GPU& gpu_;
    CommandBuffer& commands_;
    Inputs inputs_;
};

} // namespace fernlow::render
