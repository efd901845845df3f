#pragma once

#include "Platform/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace fernlow::render {

// The few file operations of the plate cache. Reads report failure as a plain "no" (a miss); none throws.
struct PlateFiles {
    using Bytes = std::vector<std::uint8_t>;

    // The whole file when it is at most maxBytes long; nothing when it is missing, unreadable or longer.
    static std::optional<Bytes> read(const std::filesystem::path& path, std::size_t maxBytes);

    // Replaces the file atomically (a temporary file beside it, flushed, then renamed over it), so that a reader
    // sees either the old file or the new one, never a part.
    // The error says why, so that a cache that cannot be written at all can be told apart from a passing failure.
    static platform::Result<void> writeAtomically(const std::filesystem::path& path,
                                                  std::span<const std::uint8_t> bytes);

    // Whether anything (a file, a folder, a link) is at path.
    static bool exists(const std::filesystem::path& path);

    // Sets the modification date to now; false when the file does not exist.
    static bool touch(const std::filesystem::path& path);

    struct Entry {
        std::filesystem::path path;
        std::optional<std::filesystem::file_time_type> modified;
    };
    // The regular files of a folder; nothing when it cannot be listed.
    static std::optional<std::vector<Entry>> list(const std::filesystem::path& folder);

    static void remove(const std::filesystem::path& path);
};

} // namespace fernlow::render
