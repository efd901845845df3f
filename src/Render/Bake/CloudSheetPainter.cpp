/*
 * Makes the sheet textures and encodes one render pass for each sheet drawing. The buffers, noise
 * and pipeline are bound once for the pass, and each slot then adds its own mapping block, scissor
 * and four-vertex strip.
 */
#include "Render/Bake/CloudSheetPainter.h"

#include "Render/Gpu/GPU.h"
#include "Render/Gpu/RenderEncoder.h"

namespace fernlow::render {

std::shared_ptr<const CloudPictureCache::SheetTexture> CloudSheetPainter::makeSheet(int width, int height) {
    auto sheet = std::make_shared<CloudPictureCache::SheetTexture>();
    sheet->texture = gpu_.texture(PixelFormat::bgra8UnormSrgb, width, height,
                                  TextureUsage::shaderRead | TextureUsage::renderTarget, "cloud pictures");
    // The size is taken from the texture that was made, since the cache divides by it when it maps
    // clouds into the sheet.
    sheet->width = sheet->texture->width();
    sheet->height = sheet->texture->height();
    return sheet;
}

bool CloudSheetPainter::draw(const CloudPictureCache::SheetDrawing& drawing) {
    // False makes the cache treat the sheet as empty and draw both sheets again on the next frame.
    if (!drawing.texture || !drawing.texture->texture || !inputs_.pipeline) return false;
    RenderPassDescriptor pass;
    pass.label = "cloud pictures";
    RenderPassColorAttachment sheet;
    sheet.texture = drawing.texture->texture;
    // A reused sheet still holds its former pictures, so it is cleared to zero alpha before the
    // new ones go in.
    sheet.load = LoadAction::clear;
    sheet.store = StoreAction::store;
    sheet.clearColor = {0, 0, 0, 0};
    pass.colorAttachments = {sheet};
    std::unique_ptr<RenderEncoder> encoder = commands_.renderEncoder(pass);
    if (!encoder) return false;
    encoder->setPipeline(*inputs_.pipeline);
    encoder->setVertexBuffer(inputs_.clouds, 0, 1);
    encoder->setFragmentBuffer(inputs_.uniforms, 0, 0);
    encoder->setFragmentBuffer(inputs_.clouds, 0, 1);
    encoder->setFragmentBuffer(inputs_.puffs, 0, 2);
    encoder->setFragmentTexture(inputs_.noise, 0);
    for (const CloudPictureCache::Slot& slot : drawing.slots) {
        const frame::float4 block[2] = {slot.sheetMap, slot.sheetClock};
        encoder->setVertexBytes(block, sizeof block, 2);
        // The same block sits at index 3 here because the puffs already take fragment index 2.
        encoder->setFragmentBytes(block, sizeof block, 3);
        // Keeps a cloud's quad from painting over the rows of its neighbours in the column.
        encoder->setScissor(0, slot.y, slot.width, slot.height);
        encoder->drawPrimitives(PrimitiveType::triangleStrip, 0, 4, 1, slot.instance);
    }
    encoder->endEncoding();
    return true;
}

} // namespace fernlow::render
