/*
 * Builds an ordered list of resource folders and searches it front to back for a file.
 */
#include "Render/Gpu/ResourceBundle.h"

#include "Platform/Paths.h"

#include <system_error>

namespace fernlow::render {

ResourceBundle ResourceBundle::main() {
    ResourceBundle bundle;
    bundle.folders.push_back(platform::Paths::resources());
#ifdef FERNLOW_GENERATED_RESOURCES
    bundle.folders.emplace_back(FERNLOW_GENERATED_RESOURCES);
#endif
    return bundle;
}

std::optional<std::filesystem::path> ResourceBundle::find(std::string_view name) const {
    for (const std::filesystem::path& folder : folders) {
        std::filesystem::path candidate = folder / name;
        std::error_code error;
        // The error_code overload reports failure instead of throwing, so a missing folder counts
        // as no match and the search moves on.
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}

} // namespace fernlow::render
