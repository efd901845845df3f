/*
 * Wraps file access for the plate cache so that failures come back as values instead of
 * exceptions. Reading and replacing go through platform::Files, the rest straight to the system,
 * and no state is kept between calls.
 */
#include "Render/Bake/PlateFiles.h"

#include "Platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace fernlow::render {

namespace fs = std::filesystem;

std::optional<PlateFiles::Bytes> PlateFiles::read(const fs::path& path, std::size_t maxBytes) {
    auto bytes = platform::Files::read(path, maxBytes);
    if (!bytes) return std::nullopt;
    return std::move(bytes).value();
}

platform::Result<void> PlateFiles::writeAtomically(const fs::path& path, std::span<const std::uint8_t> bytes) {
    return platform::Files::writeAtomically(path, bytes);
}

// The link itself is looked at, not its target, so a dangling link still counts as present. A path
// that cannot be examined counts as absent.
bool PlateFiles::exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

bool PlateFiles::touch(const fs::path& path) {
    // Null times mean "now" for both the access and the modification date.
    return ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0) == 0;
}

std::optional<std::vector<PlateFiles::Entry>> PlateFiles::list(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return std::nullopt;
    std::vector<Entry> entries;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return std::nullopt;
        std::error_code kindError;
        if (!it->is_regular_file(kindError)) continue;
        Entry e{it->path(), std::nullopt};
        std::error_code timeError;
        const auto time = it->last_write_time(timeError);
        if (!timeError) e.modified = time;
        entries.push_back(std::move(e));
    }
    // A failed increment makes the iterator equal to the end, which leaves the loop before its own
    // check; without this one a partial list would pass as whole.
    if (error) return std::nullopt;
    return entries;
}

void PlateFiles::remove(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

} // namespace fernlow::render
