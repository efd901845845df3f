/*
 * Issues copies and mip generation to GL at once, by object name and without binding anything.
 * Copy regions are checked against the source and the destination first, and one that does not fit
 * is fatal. The encoder occupies its command buffer's single encoder slot until endEncoding() or
 * the destructor gives it back.
 */
#include "Render/Gpu/BlitEncoder.h"

#include "Render/Gpu/Buffer.h"
#include "Render/Gpu/CommandBuffer.h"
#include "Render/Gpu/Gl.h"
#include "Render/Gpu/Texture.h"

#include "Platform/Fatal.h"

namespace fernlow::render {

BlitEncoder::~BlitEncoder() {
    if (!ended_) endEncoding();
}

void BlitEncoder::generateMipmaps(const Texture& texture) {
    if (texture.mipLevels() > 1) glGenerateTextureMipmap(texture.id());
}

void BlitEncoder::copy(const Texture& source, int sourceLevel, int sourceX, int sourceY, int width, int height,
                       const Texture& destination, int destinationLevel, int destinationX, int destinationY) {
    // An empty region returns before the bounds are checked, so its corners may lie anywhere.
    if (width <= 0 || height <= 0) return;
    // Sizes are those of the chosen levels: on a level 256 wide, a copy from x = 200 may be at
    // most 56 wide.
    if (sourceX < 0 || sourceY < 0 || sourceX + width > source.widthAt(sourceLevel) ||
        sourceY + height > source.heightAt(sourceLevel) || destinationX < 0 || destinationY < 0 ||
        destinationX + width > destination.widthAt(destinationLevel) ||
        destinationY + height > destination.heightAt(destinationLevel)) {
        platform::fatal("texture copy from \"" + source.label() + "\" to \"" + destination.label() +
                        "\" reaches outside a level");
    }
    // One size serves both sides, so the copy never scales.
    glCopyImageSubData(source.id(), GL_TEXTURE_2D, sourceLevel, sourceX, sourceY, 0, destination.id(), GL_TEXTURE_2D,
                       destinationLevel, destinationX, destinationY, 0, width, height, 1);
}

void BlitEncoder::copy(const Buffer& source, std::size_t sourceOffset, const Buffer& destination,
                       std::size_t destinationOffset, std::size_t length) {
    if (length == 0) return;
    if (sourceOffset + length > source.length() || destinationOffset + length > destination.length()) {
        platform::fatal("buffer copy reaches past the end of \"" + source.label() + "\" or \"" +
                        destination.label() + "\"");
    }
    glCopyNamedBufferSubData(source.id(), destination.id(), static_cast<GLintptr>(sourceOffset),
                             static_cast<GLintptr>(destinationOffset), static_cast<GLsizeiptr>(length));
}

void BlitEncoder::endEncoding() {
    // Makes a second call harmless: by then the slot may belong to another encoder, which must not
    // be marked closed.
    if (ended_) return;
    ended_ = true;
    owner_.endEncoder();
}

} // namespace fernlow::render
