/*
 * Works out how much memory the process may still take from text files under the proc and cgroup
 * roots. read() takes the system's figure from meminfo, finds the process's memory groups through
 * self/cgroup, and climbs from each group's folder to the root, keeping the level with the least
 * left. headroom() then joins the two figures. Anything that cannot be read or parsed becomes an
 * empty optional on the way.
 */
#include "Platform/MemoryRoom.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace fernlow::platform {

namespace {

namespace fs = std::filesystem;

// Reads to the end of the stream instead of asking for a size first, since proc files report a
// size of zero. An empty file gives an empty string, an unopenable one gives none.
std::optional<std::string> slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::optional<std::uint64_t> number(std::string_view text) {
    text = trimmed(text);
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    // The whole text must be digits: "12x" stops early, an empty text has no digits, and a number
    // over 64 bits reports an error. All of them give none, not a partial value.
    if (error != std::errc{} || at != end || text.empty()) return std::nullopt;
    return value;
}

// The value of one "key value" line of a memory.stat file.
std::optional<std::uint64_t> statValue(std::string_view stat, std::string_view key) {
    std::size_t at = 0;
    while (at < stat.size()) {
        std::size_t end = stat.find('\n', at);
        if (end == std::string_view::npos) end = stat.size();
        std::string_view line = stat.substr(at, end - at);
        // The space after the key rules out longer keys with the same beginning, and matching at
        // the line's start keeps "inactive_file" from finding "total_inactive_file". The size test
        // comes first so that line[key.size()] stays in range.
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ' ')
            return number(line.substr(key.size() + 1));
        at = end + 1;
    }
    return std::nullopt;
}

// One folder to start climbing from, with the file names and the memory.stat key its hierarchy
// uses.
struct Group {
    fs::path folder;
    const char* limitFile;
    const char* usageFile;
    const char* inactiveFileKey;
};

// The memory control group of this process under either hierarchy: the unified one (mounted at the root or, on a
// hybrid system, at "unified") and the memory controller of the old one.
std::vector<Group> groupsOf(std::string_view membership, const fs::path& cgroupRoot) {
    std::vector<Group> groups;
    std::size_t at = 0;
    while (at < membership.size()) {
        std::size_t end = membership.find('\n', at);
        if (end == std::string_view::npos) end = membership.size();
        std::string_view line = membership.substr(at, end - at);
        at = end + 1;
        // A line reads "id:controllers:path". Only the first two colons split it, so a path may
        // hold colons of its own. "0::/a/b" gives the id "0", no controllers and the path "a/b".
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        // The leading slashes must go: joining an absolute path to a folder with "/" would discard
        // the folder and leave the mount.
        std::string_view path = line.substr(second + 1);
        while (!path.empty() && path.front() == '/') path.remove_prefix(1);
        // A path that climbs out of the mount is not ours to follow.
        if (path.find("..") != std::string_view::npos) continue;
        if (line.substr(0, first) == "0" && controllers.empty()) {
            // A unified mount has cgroup.controllers at its top; without it the unified tree is
            // looked for one folder down.
            const fs::path unified = fs::exists(cgroupRoot / "cgroup.controllers") ? cgroupRoot : cgroupRoot / "unified";
            groups.push_back({unified / std::string(path), "memory.max", "memory.current", "inactive_file"});
            continue;
        }
        std::string_view rest = controllers;
        // Controllers come as a comma list such as "cpu,memory", compared name by name. Without a
        // comma, substr takes all that is left.
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            if (rest.substr(0, comma) == "memory") {
                groups.push_back({cgroupRoot / "memory" / std::string(path), "memory.limit_in_bytes",
                                  "memory.usage_in_bytes", "total_inactive_file"});
                break;
            }
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    return groups;
}

} // namespace

std::optional<std::uint64_t> MemoryRoom::headroom() const {
    std::optional<std::uint64_t> room = available;
    if (groupLimit) {
        const std::uint64_t used = groupUsage.value_or(0);
        // Usage can exceed the limit, and the unsigned difference would then wrap to a huge
        // figure, so it stops at zero. With a limit of 1000, a usage of 900 and 300 available, the
        // result is 100.
        const std::uint64_t left = *groupLimit > used ? *groupLimit - used : 0;
        room = room ? std::min(*room, left) : left;
    }
    return room;
}

// None stands for "no limit" and for malformed text alike; read() skips the level in both cases.
std::optional<std::uint64_t> MemoryRoom::parseLimit(std::string_view text) {
    text = trimmed(text);
    if (text == "max") return std::nullopt;
    std::optional<std::uint64_t> value = number(text);
    // The old hierarchy writes "no limit" as the largest page-aligned signed value.
    if (value && *value >= (std::uint64_t{1} << 62)) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> MemoryRoom::parseAvailable(std::string_view meminfo) {
    constexpr std::string_view key = "MemAvailable:";
    const std::size_t at = meminfo.find(key);
    // The key counts only at the start of a line. From "MemAvailable:   2048 kB" the unit is cut
    // off and 2048 * 1024 = 2097152 is returned; any other unit gives none.
    if (at == std::string_view::npos || (at > 0 && meminfo[at - 1] != '\n')) return std::nullopt;
    std::string_view rest = meminfo.substr(at + key.size());
    rest = rest.substr(0, rest.find('\n'));
    rest = trimmed(rest);
    if (rest.size() < 3 || rest.substr(rest.size() - 3) != " kB") return std::nullopt;
    std::optional<std::uint64_t> kib = number(rest.substr(0, rest.size() - 3));
    // Checked before multiplying, since the product could wrap round to a small, believable
    // number.
    if (!kib || *kib > std::numeric_limits<std::uint64_t>::max() / 1024) return std::nullopt;
    return *kib * 1024;
}

MemoryRoom MemoryRoom::read(const fs::path& procRoot, const fs::path& cgroupRoot) {
    MemoryRoom room;
    if (std::optional<std::string> meminfo = slurp(procRoot / "meminfo")) room.available = parseAvailable(*meminfo);
    const std::optional<std::string> membership = slurp(procRoot / "self" / "cgroup");
    if (!membership) return room;
    std::optional<std::uint64_t> tightest;
    for (const Group& group : groupsOf(*membership, cgroupRoot)) {
        // A limit anywhere above the group binds it too; the level with the least headroom is the one that counts.
        std::error_code error;
        for (fs::path folder = group.folder;; folder = folder.parent_path()) {
            // A level whose folder does not exist under this mount is passed over, but the climb
            // goes on, as its ancestors may still carry a limit.
            if (fs::is_directory(folder, error)) {
                std::optional<std::uint64_t> limit;
                if (std::optional<std::string> text = slurp(folder / group.limitFile)) limit = parseLimit(*text);
                if (limit) {
                    // An unreadable usage counts as zero, so the limit itself still holds.
                    std::uint64_t used = 0;
                    if (std::optional<std::string> text = slurp(folder / group.usageFile)) used = number(*text).value_or(0);
                    // The group's page cache is given back under pressure: it is room, not use.
                    if (std::optional<std::string> stat = slurp(folder / "memory.stat")) {
                        const std::uint64_t cache = statValue(*stat, group.inactiveFileKey).value_or(0);
                        // With 900 used, 300 of it inactive file cache, and a limit of 1000, used
                        // becomes 600 and left 400. The reduced figure is what ends up in
                        // groupUsage.
                        used = used > cache ? used - cache : 0;
                    }
                    const std::uint64_t left = *limit > used ? *limit - used : 0;
                    if (!tightest || left < *tightest) {
                        // Limit and usage are replaced together, so headroom() gets the same
                        // difference again. A group with 900 left under a parent with 200 left
                        // records the parent's pair. On a tie the level seen first stays.
                        tightest = left;
                        room.groupLimit = limit;
                        room.groupUsage = used;
                    }
                }
            }
            if (folder == cgroupRoot || !folder.has_parent_path() || folder == folder.parent_path()) break;
            // Tested after the level was looked at, so the root is included. The length ends the
            // climb where the paths never compare equal, as with a root given with a trailing
            // slash.
            if (folder.string().size() <= cgroupRoot.string().size()) break;
        }
    }
    return room;
}

} // namespace fernlow::platform
