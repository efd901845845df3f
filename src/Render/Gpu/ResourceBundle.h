#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace fernlow::render {

// The folders the renderer's picture resources ("Fleece.rgba", "Lodge.png") are looked up in, first match wins.
struct ResourceBundle {
    std::vector<std::filesystem::path> folders;

    // The program's resource folder, then (for programs of the build tree) the folder the build draws the
    // pictures into.
    static ResourceBundle main();

    // The regular file of that name in the first folder that holds one.
    std::optional<std::filesystem::path> find(std::string_view name) const;
};

} // namespace fernlow::render
