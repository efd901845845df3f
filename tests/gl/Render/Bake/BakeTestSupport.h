#pragma once

#include "Render/GPU.h"
#include "Render/Texture.h"

#include "gl/Render/PngOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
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

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() / ("fernlow-bake-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes a BGRA 8-bit texture as an opaque PNG into the build's test-output folder, to look at.
inline void writePng(const Texture& texture, const std::string& name) {
    writeBgraPng(texture.read(0), texture.width(), texture.height(),
                 std::filesystem::path(FERNLOW_TEST_OUTPUT) / (name + ".png"));
}

} // namespace fernlow::render::testing
