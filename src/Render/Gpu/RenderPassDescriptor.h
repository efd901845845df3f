#pragma once

#include "Render/Gpu/Texture.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::render {

enum class LoadAction { dontCare, load, clear };
// multisampleResolve writes the samples' average into the resolve texture and drops the samples.
enum class StoreAction { dontCare, store, multisampleResolve, storeAndMultisampleResolve };

struct RenderPassColorAttachment {
    std::shared_ptr<Texture> texture;
    int level = 0;
    std::shared_ptr<Texture> resolveTexture;
    int resolveLevel = 0;
    LoadAction load = LoadAction::dontCare;
    StoreAction store = StoreAction::store;
    // Linear values; an sRGB target stores them encoded.
    std::array<float, 4> clearColor = {0, 0, 0, 1};
};

struct RenderPassDepthAttachment {
    std::shared_ptr<Texture> texture;
    LoadAction load = LoadAction::clear;
    StoreAction store = StoreAction::dontCare;
    float clearDepth = 1;
};

struct RenderPassDescriptor {
    std::vector<RenderPassColorAttachment> colorAttachments;
    std::optional<RenderPassDepthAttachment> depthAttachment;
    // Shown in GL debuggers as the pass's debug group.
    std::string label;
};

} // namespace fernlow::render
