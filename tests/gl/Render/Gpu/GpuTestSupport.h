#pragma once

#include "Render/Gpu/GPU.h"
#include "Render/Gpu/ShaderLibrary.h"

#include "unit/Platform/TemporaryFolder.h"
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace fernlow::render::testing {

// A headless context, or a failed test saying why there is none: CI has a software rasteriser that gives OpenGL
// 4.5, so a missing context is a broken machine, never a reason to skip.
inline std::shared_ptr<GPU> makeGpu(GPU::Options options = {}) {
    auto made = GPU::makeHeadless(options);
    if (!made) {
        ADD_FAILURE() << made.error().message;
        return nullptr;
    }
    return std::move(made).value();
}

inline GPU::Options withLibrary(const ShaderLibrary* library) {
    GPU::Options options;
    options.library = library;
    return options;
}

inline GPU::Options withUnifiedMemory(bool unified) {
    GPU::Options options;
    options.unifiedMemory = unified;
    return options;
}

inline GPU::Options withPath(CompositionPath path) {
    GPU::Options options;
    options.path = path;
    return options;
}

// The built-in library plus stages written for a test. Each stage is the version line, the named includes of the
// built-in library and the body.
class TestLibrary {
public:
    struct Stage {
        const char* name;
        ShaderStage stage;
        std::initializer_list<const char*> includes;
        const char* body;
    };

    explicit TestLibrary(std::initializer_list<Stage> stages) {
        for (const ShaderSource& source : ShaderLibrary::embedded().all()) sources_.push_back(source);
        for (const Stage& stage : stages) {
            std::string text = "#version 450 core\n";
            for (const char* include : stage.includes) {
                const ShaderSource* found = ShaderLibrary::embedded().include(include);
                if (!found) ADD_FAILURE() << "no include " << include;
                if (found) text += found->text;
                text += "\n";
            }
            text += stage.body;
            texts_.push_back(std::move(text));
            sources_.push_back({stage.name, stage.stage, "test", texts_.back().c_str()});
        }
        library_ = std::make_unique<ShaderLibrary>(sources_);
    }

    const ShaderLibrary* library() const { return library_.get(); }

private:
    std::deque<std::string> texts_;
    std::vector<ShaderSource> sources_;
    std::unique_ptr<ShaderLibrary> library_;
};

using TemporaryFolder = platform::testing::TemporaryFolder;

} // namespace fernlow::render::testing
