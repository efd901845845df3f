#pragma once

#include "Render/Gpu/GPU.h"
#include "Render/Bake/Meadow.h"
#include "SceneBase/Theme.h"
#include "SceneBase/Vector.h"

#include <memory>

namespace fernlow::wallpaper {

// A ready-to-draw scene handed between the desktop hosts and the main window's preview, so that a meadow shown in one
// is not baked again for the other: the GPU context it lives in, its theme, its baked meadow and its size in points.
struct SceneSource {
    std::shared_ptr<const render::GPU> gpu;
    scene::Theme theme;
    render::Meadow meadow;
    scene::float2 size;

    // Two sources serve alike when their themes and their sizes are equal.
    bool isInterchangeable(const SceneSource& other) const { return theme == other.theme && size == other.size; }
};

} // namespace fernlow::wallpaper
