#pragma once

#include <span>
#include <string_view>

namespace fernlow::render {

enum class ShaderStage { vertex, fragment, compute, include };

// One entry of the shader library built into the program from shaders/: a stage named after its file (without
// the extension), its GLSL text with the includes inlined, and the files that text came from, comma-separated, in
// the order of the source numbers that its #line directives use.
struct ShaderSource {
    const char* name;
    ShaderStage stage;
    const char* files;
    const char* text;
};

// The table the build generates.
std::span<const ShaderSource> embeddedShaderSources();

} // namespace fernlow::render
