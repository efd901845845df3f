#pragma once

#include "Render/Gpu/GPU.h"
#include "Render/Gpu/Texture.h"

#include "gl/Render/PngOutput.h"

#include "unit/Platform/TemporaryFolder.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace fernlow::render::testing {

// One headless context for all bake tests: making a context and compiling the bake's programs is the slow part.
inline std::shared_ptr<GPU> bakeGpu() {
    static std::shared_ptr<GPU> gpu = [] {
        auto made = GPU::makeHeadless();
        if (!made) ADD_FAILURE() << "no GL 4.5 context: " << made.error().message;
        return made ? std::move(made).value() : nullptr;
    }();
    return gpu;
}

// A context that composes on the deep path, where the live blades are drawn, so its bakes leave the near grass to
// them (the tests' software rasteriser would otherwise take the flat path, whose bakes keep it in the plate).
inline std::shared_ptr<GPU> deepBakeGpu() {
    static std::shared_ptr<GPU> gpu = [] {
        GPU::Options options;
        options.path = CompositionPath::deep;
        auto made = GPU::makeHeadless(options);
        if (!made) ADD_FAILURE() << "no GL 4.5 context: " << made.error().message;
        return made ? std::move(made).value() : nullptr;
    }();
    return gpu;
}

using TemporaryFolder = platform::testing::TemporaryFolder;

// Writes a BGRA 8-bit texture as an opaque PNG into the build's test-output folder, to look at.
inline void writePng(const Texture& texture, const std::string& name) {
    writeBgraPng(texture.read(0), texture.width(), texture.height(),
                 std::filesystem::path(FERNLOW_TEST_OUTPUT) / (name + ".png"));
}

} // namespace fernlow::render::testing
