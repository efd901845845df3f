#pragma once

#include "Platform/Result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::platform {

// File operations whose failures come back as values. Safe to call from any thread.
struct Files {
    // Replaces the file at path with bytes so that a reader (or the next start after a crash or power loss) sees
    // either the old file or the new one, never a mix: the bytes go to a temporary file in the same folder, which is
    // flushed to the disk and then renamed over the target. Missing parent folders are made (mode 0700, as the XDG
    // layout asks); the file gets mode (before the umask). On failure the target is untouched and no temporary file
    // is left behind.
    static Result<void> writeAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                        unsigned mode = 0600);
    static Result<void> writeAtomically(const std::filesystem::path& path, std::string_view bytes,
                                        unsigned mode = 0600);

    // The whole file, refusing (std::errc::file_too_large) one longer than maxBytes. A missing file fails with
    // std::errc::no_such_file_or_directory, a folder with std::errc::is_a_directory, and anything else that is no
    // regular file (a pipe, socket or device, or a link to one) with std::errc::not_supported, without waiting and
    // without reading from it. Every stored file of the program is read through here.
    static Result<std::vector<std::uint8_t>> read(const std::filesystem::path& path, std::size_t maxBytes);
    static Result<std::string> readText(const std::filesystem::path& path, std::size_t maxBytes);

    // Makes the folder and its missing parents, each new one with mode 0700.
    static Result<void> createDirectories(const std::filesystem::path& folder);

    // Whether name is one of the temporary files writeAtomically makes for target's file name, so that leftovers of
    // a process that died mid-write can be recognised.
    static bool isTemporaryFor(std::string_view name, std::string_view targetName);
    // Removes the temporary files beside target that processes no longer running left mid-write (a kill, a crash,
    // a power loss); those of a live process, this one included, stay. Answers how many went.
    static std::size_t removeStaleTemporaries(const std::filesystem::path& target);
};

} // namespace fernlow::platform
