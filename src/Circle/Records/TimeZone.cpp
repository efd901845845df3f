/*
 * Parses TZif zone data and converts between UTC moments and local times. named and current find
 * the bytes on disk, fromZoneInfo parses them, and fixed builds a zone without transitions. A zone
 * is an initial offset plus two parallel lists, where entry i of offsets holds from entry i of
 * transitions on. offset searches those lists, and moment calls offset to undo a local time.
 */
#include "Circle/Records/TimeZone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

namespace fernlow::circle {

namespace {

constexpr std::size_t maxZoneFile = 1 << 20;

// Reads four bytes, highest first. Going through unsigned char keeps a byte of 0x80 or more from
// sign-extending over the higher bits. The range is not checked here, so callers compare sizes
// first.
std::uint32_t be32(std::string_view b, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

std::int64_t be64(std::string_view b, std::size_t at) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(be32(b, at)) << 32) | be32(b, at + 4));
}

// Database names are letters, digits and "_+-" in parts joined by "/", never "." or ".." parts, never absolute:
// a name from another member's record must not reach outside the zone folder.
bool isPlainZoneName(std::string_view id) {
    if (id.empty() || id.size() > 128 || id.front() == '/' || id.back() == '/') return false;
    std::size_t partStart = 0;
    for (std::size_t i = 0; i <= id.size(); ++i) {
        if (i == id.size() || id[i] == '/') {
            const std::string_view part = id.substr(partStart, i - partStart);
            // Dots are allowed inside a part, so a leading one is refused here: "a/../b" fails at
            // its second part, while "Etc/GMT+5" passes.
            if (part.empty() || part.front() == '.' || part.front() == '-') return false;
            partStart = i + 1;
            continue;
        }
        const char c = id[i];
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                             c == '+' || c == '-' || c == '.';
        if (!allowed) return false;
    }
    return true;
}

std::filesystem::path zoneFolder() {
    const char* dir = std::getenv("TZDIR");
    return dir && *dir ? std::filesystem::path(dir) : std::filesystem::path("/usr/share/zoneinfo");
}

std::optional<std::string> readSmallFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    // Asking for one byte more than the limit lets a file of exactly 1048576 bytes pass, while a
    // longer one shows itself by the extra byte.
    bytes.resize(maxZoneFile + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > maxZoneFile) return std::nullopt;
    bytes.resize(got);
    return bytes;
}

} // namespace

std::optional<TimeZone> TimeZone::fromZoneInfo(std::string identifier, std::string_view b) {
    constexpr std::size_t headerSize = 44;
    auto counts = [&](std::size_t at, std::uint32_t c[6]) {
        if (b.size() < at + headerSize || b.substr(at, 4) != "TZif") return false;
        for (int i = 0; i < 6; ++i) c[i] = be32(b, at + 20 + 4 * static_cast<std::size_t>(i));
        return true;
    };
    std::uint32_t c[6];
    if (!counts(0, c)) return std::nullopt;
    const char version = b[4];
    std::size_t at = 0;
    std::size_t timeSize = 4;
    // Bytes in the block after a header, from the counts now in c. With 2 transitions, 2 types, 8
    // name characters and nothing else, 4-byte times give 2*4 + 2 + 2*6 + 8 = 30.
    auto blockSize = [&](std::size_t ts) {
        // isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt
        return static_cast<std::size_t>(c[3]) * ts + c[3] + static_cast<std::size_t>(c[4]) * 6 + c[5] +
               static_cast<std::size_t>(c[2]) * (ts + 4) + c[1] + c[0];
    };
    if (version >= '2') {
        // From version 2 on, a second header and a block with 8-byte times follow the 4-byte
        // block. counts overwrites c here, so later sizes describe the second block.
        at = headerSize + blockSize(4);
        if (!counts(at, c)) return std::nullopt;
        timeSize = 8;
    }
    const std::size_t data = at + headerSize;
    // This size check covers the reads below, and having at least one type makes typeOffsets[0]
    // exist.
    if (c[4] == 0 || b.size() < data + blockSize(timeSize)) return std::nullopt;

    const std::size_t timeCount = c[3];
    const std::size_t typeCount = c[4];
    const std::size_t indexAt = data + timeCount * timeSize;
    const std::size_t typesAt = indexAt + timeCount;
    std::vector<int> typeOffsets(typeCount);
    for (std::size_t i = 0; i < typeCount; ++i) {
        // A type record takes 6 bytes and starts with a signed offset in seconds: 0xFFFFB9B0
        // becomes -18000.
        typeOffsets[i] = static_cast<std::int32_t>(be32(b, typesAt + 6 * i));
    }
    auto transitions = std::make_shared<std::vector<std::int64_t>>();
    auto offsets = std::make_shared<std::vector<int>>();
    for (std::size_t i = 0; i < timeCount; ++i) {
        const std::int64_t moment = timeSize == 8 ? be64(b, data + 8 * i)
                                                  : static_cast<std::int32_t>(be32(b, data + 4 * i));
        const auto type = static_cast<unsigned char>(b[indexAt + i]);
        // The type must index typeOffsets, and the moments must strictly rise because offset runs
        // a binary search over them.
        if (type >= typeCount || (!transitions->empty() && moment <= transitions->back())) return std::nullopt;
        transitions->push_back(moment);
        offsets->push_back(typeOffsets[type]);
    }
    TimeZone zone;
    zone.name = std::move(identifier);
    zone.initial = typeOffsets[0];
    zone.transitions = std::move(transitions);
    zone.offsets = std::move(offsets);
    return zone;
}

std::optional<TimeZone> TimeZone::named(std::string_view identifier) {
    if (identifier == "UTC" || identifier == "GMT") {
        TimeZone zone = utc();
        zone.name = std::string(identifier);
        return zone;
    }
    if (!isPlainZoneName(identifier)) return std::nullopt;
    const auto bytes = readSmallFile(zoneFolder() / std::string(identifier));
    if (!bytes) return std::nullopt;
    return fromZoneInfo(std::string(identifier), *bytes);
}

TimeZone TimeZone::utc() { return fixed(0); }

TimeZone TimeZone::fixed(int offsetSeconds) {
    TimeZone zone;
    zone.name = offsetSeconds == 0 ? "UTC" : "UTC" + std::to_string(offsetSeconds);
    zone.initial = offsetSeconds;
    zone.transitions = std::make_shared<std::vector<std::int64_t>>();
    zone.offsets = std::make_shared<std::vector<int>>();
    return zone;
}

TimeZone TimeZone::current() {
    static std::mutex lock;
    static std::optional<std::pair<std::string, TimeZone>> cached;

    const char* tz = std::getenv("TZ");
    // The key decides whether the cached zone still fits: the TZ text or, when TZ is unset, the
    // link target of /etc/localtime.
    std::string key = tz ? "TZ=" + std::string(tz) : std::string();
    std::error_code error;
    if (!tz) key = "link=" + std::filesystem::read_symlink("/etc/localtime", error).string();

    std::lock_guard guard(lock);
    if (cached && cached->first == key) return cached->second;

    std::optional<TimeZone> zone;
    if (tz) {
        std::string_view name = tz;
        if (!name.empty() && name.front() == ':') name.remove_prefix(1);
        if (!name.empty() && name.front() == '/') {
            if (auto bytes = readSmallFile(std::string(name))) zone = fromZoneInfo(std::string(name), *bytes);
        } else if (!name.empty()) {
            zone = named(name);
        }
    } else if (auto bytes = readSmallFile("/etc/localtime")) {
        std::string name = "localtime";
        const std::string target = std::filesystem::read_symlink("/etc/localtime", error).string();
        // "zoneinfo/" has 9 characters, so "/usr/share/zoneinfo/Europe/Paris" gives
        // "Europe/Paris".
        if (const auto cut = target.find("zoneinfo/"); cut != std::string::npos) name = target.substr(cut + 9);
        zone = fromZoneInfo(name, *bytes);
    }
    // An empty TZ, or a zone that cannot be read or parsed, becomes UTC, and that result is cached
    // too.
    if (!zone) zone = utc();
    cached.emplace(key, *zone);
    return *zone;
}

int TimeZone::offset(double secondsSince1970) const {
    if (!transitions || transitions->empty() || !std::isfinite(secondsSince1970)) return initial;
    const double t = std::floor(secondsSince1970);
    // The last transition at or before the moment.
    auto after = std::upper_bound(transitions->begin(), transitions->end(), t,
                                  [](double value, std::int64_t moment) { return value < static_cast<double>(moment); });
    // With transitions at 100 and 200, moment 150 finds 200 and uses entry 0, while 99.5 lies
    // before the first and takes the initial offset.
    if (after == transitions->begin()) return initial;
    return (*offsets)[static_cast<std::size_t>(std::distance(transitions->begin(), after) - 1)];
}

double TimeZone::moment(double localSeconds) const {
    // At most one transition lies within fourteen hours of any local time, so the offsets on either side cover
    // every case.
    const int before = offset(localSeconds - 50400);
    const int after = offset(localSeconds + 50400);
    // The larger offset gives the earlier moment. A candidate counts only if the offset in force
    // at it leads back to the same local time.
    const double early = localSeconds - std::max(before, after);
    const double late = localSeconds - std::min(before, after);
    const bool earlyValid = early + offset(early) == localSeconds;
    const bool lateValid = late + offset(late) == localSeconds;
    // When clocks go back, both candidates fit and the earlier one wins.
    if (earlyValid) return early;
    if (lateValid) return late;
    // A local time skipped when clocks go forward fits neither. With 3600 turning into 7200 at T,
    // local T + 5400 gives T + 1800, which reads as T + 9000, an hour later than asked.
    return localSeconds - before;
}

} // namespace fernlow::circle
