#pragma once

#include "Platform/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::tools {

// What one run of the theme renderer draws: which themes, at what size, how finely baked and how long the scene
// runs before its frame is taken.
struct ThemeRenderOptions {
    std::vector<std::string> themes; // theme ids; empty means every theme
    int width = 960;
    int height = 540;
    int passes = 4;
    float seconds = 3.0f;
    std::uint64_t seed = 11;
    bool gallery = false;            // bake as a gallery preview (smaller blade grid)
    bool writePlate = false;         // also write the bare plate set, without clouds or sheep
    std::filesystem::path out = ".";
    std::optional<std::filesystem::path> plateCache; // keep baked plate sets here between runs

    // Reads the command line; a readable message for anything it does not understand.
    static platform::Result<ThemeRenderOptions> parse(const std::vector<std::string>& arguments);
    static std::string usage();
};

// One written picture.
struct RenderedTheme {
    std::string theme;
    std::filesystem::path frame;
    std::optional<std::filesystem::path> plate;
    double bakeSeconds = 0;
};

// Bakes each theme's meadow headless (EGL surfaceless), runs its live scene for a while and composes one frame into
// a PNG per theme, so that the looks can be judged without a desktop.
platform::Result<std::vector<RenderedTheme>> renderThemes(const ThemeRenderOptions& options);

// Writes BGRA bytes (as the drawable reads back) as an opaque RGB PNG.
platform::Result<void> writeBgraPng(const std::vector<std::uint8_t>& bgra, int width, int height,
                                    const std::filesystem::path& path);

} // namespace fernlow::tools
