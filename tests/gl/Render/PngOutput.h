/*
 * Turns a four-byte-per-pixel picture into three-byte RGB rows and streams them through libpng to
 * a file, leaving alpha out.
 */
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace fernlow::render::testing {

// Writes BGRA bytes as an opaque PNG at `path`, for a person to look at; a file that cannot be written is skipped.
inline void writeBgraPng(const std::vector<std::uint8_t>& bgra, int w, int h, const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, so a failure in the calls below lands
    // in this branch, which releases the writer and closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Rows are tightly packed: with w = 320, pixel (2, 1) starts at byte (320 + 2) * 4 =
            // 1288.
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
            // Blue is stored first and red third, so the outer two channels swap places.
            row[static_cast<std::size_t>(x) * 3 + 0] = bgra[at + 2];
            row[static_cast<std::size_t>(x) * 3 + 1] = bgra[at + 1];
            row[static_cast<std::size_t>(x) * 3 + 2] = bgra[at + 0];
        }
        png_write_row(png, row.data());
    }
    // Must follow exactly h rows, and comes before the file is closed because it still writes to
    // it.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

} // namespace fernlow::render::testing
