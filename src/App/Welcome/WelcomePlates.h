#pragma once

#include "Render/Bake/BakeSettings.h"
#include "SceneBase/Theme.h"

#include <array>
#include <string_view>

namespace fernlow::app {

// The ready-made plate sets of the welcome meadow, made when the program is built (tools/MakeWelcomeMeadows) and
// shipped in the resource folder "Welcome/Meadows", so that the first page shows the real meadow at once instead of
// waiting for a bake. Header only: the build's plate maker uses it without linking the application.
struct WelcomePlates {
    WelcomePlates() = delete;

    // The folder below the resource folder.
    static constexpr std::string_view folder = "Welcome/Meadows";
    // The welcome stage's drawable: twice its 560 x 386 points.
    static constexpr int width = 1120;
    static constexpr int height = 772;
    // Fewer passes than a desktop bake: the stage is small and seen a short while, and every pass costs the build
    // seconds on a software rasteriser.
    static constexpr int passes = 6;
    // The welcome pages show the standard meadow and, for a snowy look, the first snow.
    static constexpr std::array<std::string_view, 2> themes = {"golden", "first-snow"};

    static render::BakeSettings settings() {
        render::BakeSettings s;
        s.width = width;
        s.height = height;
        s.passes = passes;
        s.seed = 7;
        s.gallery = false;
        return s;
    }
};

} // namespace fernlow::app
