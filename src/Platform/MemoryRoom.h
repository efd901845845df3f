#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace fernlow::platform {

// How much memory the program may still take before the kernel ends it: the limit of its control group (a systemd
// slice, a container, a small VM's cgroup) less what the group already holds, and what the system as a whole has
// available. Neither is a promise, but a bake that plans within the smaller of them is not killed without a word.
struct MemoryRoom {
    // The tightest memory limit over the process's control group and its ancestors, and what that group holds now;
    // none without a limit.
    std::optional<std::uint64_t> groupLimit;
    std::optional<std::uint64_t> groupUsage;
    // The system's MemAvailable; none where it cannot be read.
    std::optional<std::uint64_t> available;

    // The bytes still to be had: the smaller of the group's headroom and the system's available memory; none when
    // neither is known (then nothing is held back).
    std::optional<std::uint64_t> headroom() const;

    // The figures of this process, from the proc and cgroup file systems mounted at the given roots (tests give
    // folders of their own). Unreadable or malformed files are left out, never guessed.
    static MemoryRoom read(const std::filesystem::path& procRoot = "/proc",
                           const std::filesystem::path& cgroupRoot = "/sys/fs/cgroup");

    // The pieces, for tests. A cgroup v2 limit ("max" is none) or a v1 limit (values near 2^63 are none).
    static std::optional<std::uint64_t> parseLimit(std::string_view text);
    // MemAvailable of a /proc/meminfo text, in bytes.
    static std::optional<std::uint64_t> parseAvailable(std::string_view meminfo);
};

// Where the figures come from: the system, or a test's own. Read on any thread.
class MemoryRoomSource {
public:
    virtual ~MemoryRoomSource() = default;
    virtual MemoryRoom read() const = 0;
};

class SystemMemoryRoom final : public MemoryRoomSource {
public:
    MemoryRoom read() const override { return MemoryRoom::read(); }
};

} // namespace fernlow::platform
