#pragma once

#include <optional>

namespace fernlow::render {

class ShaderLibrary;

// How a GPU context is made.
struct GPUOptions {
    // Whether the device counts as having unified memory, which decides whether the compositor builds its
    // multisampled path. Unset: yes when the context can render 4 samples into colour and depth textures.
    std::optional<bool> unifiedMemory;
    // Replaces the built-in shader library (tests).
    const ShaderLibrary* library = nullptr;
};

} // namespace fernlow::render
