/*
 * Gives the bake tests a shared headless GPU, a folder that lasts as long as its object, and a PNG
 * writer for looking at results. The GPU is made on first use and kept for the whole run, so state
 * left on it carries over from test to test.
 */
#pragma once

#include "Render/GPU.h"
#include "Render/Texture.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace fernlow::render::testing {

// One headless context for all bake tests: making a context and compiling the bake's programs is the slow part.
inline std::shared_ptr<GPU> bakeGpu() {
    // The result is kept even when making the context fails: the failure is reported once, in the
    // first test that asks, and later calls return null without trying again. Callers have to
    // check for null.
    static std::shared_ptr<GPU> gpu = [] {
        auto made = GPU::makeHeadless();
        if (!made) ADD_FAILURE() << "no GL 4.5 context: " << made.error().message;
        return made ? std::move(made).value() : nullptr;
    }();
    return gpu;
}

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() / ("fernlow-bake-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TemporaryFolder() {
        // With an error code, remove_all reports a failed removal there and does not throw it out
        // of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes a BGRA 8-bit texture as an opaque PNG into the build's test-output folder, to look at.
inline void writePng(const Texture& texture, const std::string& name) {
    const std::vector<std::uint8_t> bgra = texture.read(0);
    const std::filesystem::path folder = FERNLOW_TEST_OUTPUT;
    std::filesystem::create_directories(folder);
    const std::string path = (folder / (name + ".png")).string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // The picture is there for a person to look at, so a file that cannot be opened does not fail
    // the test.
    if (!file) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then returns nonzero and
    // the structs and the file are released.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return;
    }
    png_init_io(png, file);
    const int w = texture.width();
    const int h = texture.height();
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
            // Blue and red swap places and alpha is dropped. For x = 1 in row 0, at is 4, so bytes
            // 3, 4 and 5 of the row come from bytes 6, 5 and 4 of the texture.
            row[static_cast<std::size_t>(x) * 3 + 0] = bgra[at + 2];
            row[static_cast<std::size_t>(x) * 3 + 1] = bgra[at + 1];
            row[static_cast<std::size_t>(x) * 3 + 2] = bgra[at + 0];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

} // namespace fernlow::render::testing
