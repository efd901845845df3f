#pragma once

#include "Render/Gpu/TextureDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace fernlow::render {

// A GL texture. Its first row in memory is its top row: uploads take rows top to bottom, read-backs return them in
// the same order, texture coordinate (0, 0) samples the top-left texel, and pixel row 0 of a render target is its
// top row. GPU::texture and GPU::makeTexture make them.
class Texture {
public:
    enum class Filter { nearest, linear };
    enum class Wrap { clampToEdge, repeat, mirroredRepeat };

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    unsigned id() const { return id_; }
    const TextureDescriptor& descriptor() const { return descriptor_; }
    PixelFormat format() const { return descriptor_.format; }
    int width() const { return descriptor_.width; }
    int height() const { return descriptor_.height; }
    int mipLevels() const { return descriptor_.mipLevels; }
    int sampleCount() const { return descriptor_.sampleCount; }
    TextureUsage usage() const { return descriptor_.usage; }
    StorageMode storage() const { return descriptor_.storage; }
    const std::string& label() const { return descriptor_.label; }
    int widthAt(int level) const { return std::max(1, width() >> level); }
    int heightAt(int level) const { return std::max(1, height() >> level); }

    // Fills a region of one level from bytes laid out in rows of bytesPerRow, top row first.
    void replace(int level, int x, int y, int width, int height, std::span<const std::uint8_t> bytes,
                 std::size_t bytesPerRow);
    // Fills a whole level from tightly packed rows.
    void replace(int level, std::span<const std::uint8_t> bytes);
    // One level's texels in tightly packed rows, top row first. Waits for the GPU work that writes it.
    std::vector<std::uint8_t> read(int level = 0) const;
    // A region of one level, tightly packed.
    std::vector<std::uint8_t> read(int level, int x, int y, int width, int height) const;

    // The bytes its levels and samples take, as a driver lays them out tightly.
    static std::size_t storageBytes(const TextureDescriptor& descriptor);

    // How the texture is sampled. New textures filter linearly (between mip levels too when they have them) and
    // clamp at their edges.
    void setSampling(Filter filter, Wrap wrap);

private:
    friend class GPU;
    Texture(unsigned id, TextureDescriptor descriptor) : id_(id), descriptor_(std::move(descriptor)) {}

    unsigned id_;
    TextureDescriptor descriptor_;
};

} // namespace fernlow::render
