/*
 * Moves texel rows between memory and a GL texture, and sets how the texture is sampled. The short
 * forms of replace and read work out the size of a whole level and pass it to the region forms,
 * which check everything before they reach GL. A region outside the level, a multisampled texture
 * or an ill-sized buffer ends in platform::fatal rather than a GL error.
 */
#include "Render/Gpu/Texture.h"

#include "Render/Gpu/GpuMemoryLedger.h"
#include "Render/Gpu/Gl.h"

#include "Platform/Fatal.h"

namespace fernlow::render {

Texture::~Texture() {
    glDeleteTextures(1, &id_);
    GpuMemoryLedger::remove(this);
}

std::size_t Texture::storageBytes(const TextureDescriptor& descriptor) {
    const std::size_t texel = pixelFormatInfo(descriptor.format).bytesPerTexel;
    std::size_t bytes = 0;
    for (int level = 0; level < descriptor.mipLevels; ++level) {
        // Each level halves both sides, never below 1. An 8 x 4 texture with 3 levels of 4-byte
        // texels has 32 + 8 + 2 = 42 texels, so 168 bytes, or 672 with 4 samples.
        bytes += static_cast<std::size_t>(std::max(1, descriptor.width >> level)) *
                 static_cast<std::size_t>(std::max(1, descriptor.height >> level)) * texel;
    }
    return bytes * static_cast<std::size_t>(std::max(descriptor.sampleCount, 1));
}

void Texture::replace(int level, int x, int y, int width, int height, std::span<const std::uint8_t> bytes,
                      std::size_t bytesPerRow) {
    const PixelFormatInfo& info = pixelFormatInfo(format());
    if (level < 0 || level >= mipLevels() || x < 0 || y < 0 || width < 0 || height < 0 ||
        x + width > widthAt(level) || y + height > heightAt(level)) {
        platform::fatal("texture region outside \"" + label() + "\"");
    }
    if (sampleCount() > 1) platform::fatal("multisampled texture \"" + label() + "\" cannot be filled");
    const std::size_t rowBytes = static_cast<std::size_t>(width) * info.bytesPerTexel;
    // GL takes the row length in texels, so the stride has to be a whole number of them.
    if (bytesPerRow < rowBytes || bytesPerRow % info.bytesPerTexel != 0) {
        platform::fatal("bad row length for texture \"" + label() + "\"");
    }
    // The last row needs no padding after it: 3 rows of 8 bytes at a stride of 12 need 12 x 2 + 8
    // = 32 bytes, not 36.
    if (height > 0 && bytes.size() < bytesPerRow * static_cast<std::size_t>(height - 1) + rowBytes) {
        platform::fatal("too few bytes for texture \"" + label() + "\"");
    }
    if (width == 0 || height == 0) return;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(bytesPerRow / info.bytesPerTexel));
    glTextureSubImage2D(id_, level, x, y, width, height, info.transferFormat, info.transferType, bytes.data());
    // The row length is state of the context, not of the texture. Left set, it would skew later
    // uploads that expect packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void Texture::replace(int level, std::span<const std::uint8_t> bytes) {
    const std::size_t bytesPerRow = static_cast<std::size_t>(widthAt(level)) * pixelFormatInfo(format()).bytesPerTexel;
    replace(level, 0, 0, widthAt(level), heightAt(level), bytes, bytesPerRow);
}

std::vector<std::uint8_t> Texture::read(int level) const {
    return read(level, 0, 0, widthAt(level), heightAt(level));
}

std::vector<std::uint8_t> Texture::read(int level, int x, int y, int width, int height) const {
    const PixelFormatInfo& info = pixelFormatInfo(format());
    if (level < 0 || level >= mipLevels() || x < 0 || y < 0 || width < 0 || height < 0 ||
        x + width > widthAt(level) || y + height > heightAt(level)) {
        platform::fatal("texture region outside \"" + label() + "\"");
    }
    if (sampleCount() > 1) platform::fatal("multisampled texture \"" + label() + "\" cannot be read back");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                    info.bytesPerTexel);
    if (bytes.empty()) return bytes;
    // This call also takes a depth range, so a 2D region is slice 0 with depth 1. The buffer size
    // bounds what GL may write.
    glGetTextureSubImage(id_, level, x, y, 0, width, height, 1, info.transferFormat, info.transferType,
                         static_cast<GLsizei>(bytes.size()), bytes.data());
    return bytes;
}

void Texture::setSampling(Filter filter, Wrap wrap) {
    // Multisample textures have no sampler state, and setting these parameters on one is a GL
    // error.
    if (descriptor_.type == TextureType::texture2DMultisample) return;
    GLint mag = filter == Filter::nearest ? GL_NEAREST : GL_LINEAR;
    GLint min = mag;
    // Only the minifying filter can choose between mip levels; magnification has no such modes.
    if (mipLevels() > 1) min = filter == Filter::nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
    GLint mode = wrap == Wrap::repeat ? GL_REPEAT : wrap == Wrap::mirroredRepeat ? GL_MIRRORED_REPEAT : GL_CLAMP_TO_EDGE;
    glTextureParameteri(id_, GL_TEXTURE_MIN_FILTER, min);
    glTextureParameteri(id_, GL_TEXTURE_MAG_FILTER, mag);
    glTextureParameteri(id_, GL_TEXTURE_WRAP_S, mode);
    glTextureParameteri(id_, GL_TEXTURE_WRAP_T, mode);
}

} // namespace fernlow::render
