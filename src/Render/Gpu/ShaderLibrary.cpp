/*
 * Indexes a table of shader sources once, then answers lookups with pointers into that table,
 * which must outlive the library.
 */
#include "Render/Gpu/ShaderLibrary.h"

namespace fernlow::render {

ShaderLibrary::ShaderLibrary(std::span<const ShaderSource> sources) : sources_(sources) {
    for (const ShaderSource& source : sources_) {
        if (source.stage == ShaderStage::include) {
            includes_.emplace(source.files, &source);
        } else {
            // When a name repeats, emplace keeps the first entry. The key is a view of the
            // source's own text, not a copy.
            functions_.emplace(source.name, &source);
        }
    }
}

const ShaderLibrary& ShaderLibrary::embedded() {
    static const ShaderLibrary library(embeddedShaderSources());
    return library;
}

const ShaderSource* ShaderLibrary::find(std::string_view name) const {
    auto at = functions_.find(name);
    return at == functions_.end() ? nullptr : at->second;
}

const ShaderSource* ShaderLibrary::include(std::string_view fileName) const {
    auto at = includes_.find(std::string(fileName));
    return at == includes_.end() ? nullptr : at->second;
}

} // namespace fernlow::render
