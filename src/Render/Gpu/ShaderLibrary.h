#pragma once

#include "Render/Gpu/ShaderSource.h"

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace fernlow::render {

// The shader functions by name. Includes are kept apart from the stages: they are not functions, but tests build
// programs from them.
class ShaderLibrary {
public:
    explicit ShaderLibrary(std::span<const ShaderSource> sources);

    // The built-in library.
    static const ShaderLibrary& embedded();

    // The stage of that name, or null.
    const ShaderSource* find(std::string_view name) const;
    // The include of that file name ("Records.glsl"), or null.
    const ShaderSource* include(std::string_view fileName) const;
    std::span<const ShaderSource> all() const { return sources_; }
    bool empty() const { return functions_.empty(); }

private:
    std::span<const ShaderSource> sources_;
    std::unordered_map<std::string_view, const ShaderSource*> functions_;
    std::unordered_map<std::string, const ShaderSource*> includes_;
};

} // namespace fernlow::render
