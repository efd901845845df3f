/*
 * Decodes a PNG held in memory through libpng's simplified interface, checking the size in the
 * header before any pixel storage is allocated.
 */
#include "Render/Gpu/PngImage.h"

#include <png.h>

#include <cstring>
#include <string>

namespace fernlow::render {

platform::Result<PngImage> PngImage::decode(std::span<const std::uint8_t> bytes) {
    png_image image;
    // libpng expects this structure zeroed, with its version set, before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        std::string why = image.message;
        png_image_free(&image);
        return platform::Error("not a readable PNG picture: " + why);
    }
    if (image.width == 0 || image.height == 0 || image.width > maxSide || image.height > maxSide) {
        png_image_free(&image);
        return platform::Error("PNG picture of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                               " pixels is refused");
    }
    // Must be set before PNG_IMAGE_SIZE, which computes from it: 10 x 4 pixels at 4 bytes give
    // 160.
    image.format = PNG_FORMAT_RGBA;
    PngImage decoded;
    decoded.width = static_cast<int>(image.width);
    decoded.height = static_cast<int>(image.height);
    decoded.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, matching the size reserved above.
    if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr)) {
        std::string why = image.message;
        png_image_free(&image);
        return platform::Error("the PNG picture cannot be decoded: " + why);
    }
    return decoded;
}

} // namespace fernlow::render
