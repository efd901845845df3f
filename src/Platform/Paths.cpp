#include "Platform/Paths.h"

#include "Platform/Log.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/types.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fernlow::platform {

namespace fs = std::filesystem;

namespace {

// The XDG base-directory rules: an unset or empty variable, or one holding a relative path, is ignored.
std::optional<fs::path> absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    fs::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

fs::path baseFolder(const char* variable, const char* underHome) {
    if (auto path = absoluteFromEnvironment(variable)) return *path;
    return Paths::home() / underHome;
}

std::optional<fs::path> homeFromPasswordDatabase() {
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    while (true) {
        int status = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (status == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (status != 0 || !found || !found->pw_dir || !*found->pw_dir) return std::nullopt;
        fs::path home(found->pw_dir);
        if (!home.is_absolute()) return std::nullopt;
        return home;
    }
}

// Whether path lies inside folder, comparing whole components of both made absolute and free of "..".
bool isInside(const fs::path& path, const fs::path& folder) {
    std::error_code error;
    fs::path p = fs::weakly_canonical(path, error);
    if (error) return false;
    fs::path f = fs::weakly_canonical(folder, error);
    if (error) return false;
    auto [folderEnd, pathAt] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    // A trailing separator leaves an empty last component in the folder; it matches anything.
    return folderEnd == f.end() || (std::next(folderEnd) == f.end() && folderEnd->empty());
}

} // namespace

fs::path Paths::home() {
    if (auto home = absoluteFromEnvironment("HOME")) return *home;
    if (auto home = homeFromPasswordDatabase()) return *home;
    // Without a home nothing of ours can persist; the temporary folder at least lets the program run.
    fs::path fallback = fs::temp_directory_path();
    logError("paths", "No home folder is known (HOME is unset and the user has no password entry); using " +
                          fallback.string());
    return fallback;
}

fs::path Paths::config() { return baseFolder("XDG_CONFIG_HOME", ".config") / FERNLOW_BUNDLE_ID; }
fs::path Paths::cache() { return baseFolder("XDG_CACHE_HOME", ".cache") / FERNLOW_BUNDLE_ID; }
fs::path Paths::data() { return baseFolder("XDG_DATA_HOME", ".local/share") / FERNLOW_BUNDLE_ID; }

fs::path Paths::resources() {
    std::error_code error;
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        fs::path folder = executable.parent_path();
        // A copy next to the program (a self-contained bundle) wins over everything.
        if (fs::is_directory(folder / "resources", error)) return folder / "resources";
#if defined(FERNLOW_BUILD_ROOT) && defined(FERNLOW_SOURCE_RESOURCES)
        // A program of the build tree reads the source tree's resources, so that editing one needs no copy step.
        if (isInside(executable, FERNLOW_BUILD_ROOT)) return fs::path(FERNLOW_SOURCE_RESOURCES);
#endif
        // An installed tree that was moved after installing still has its data beside its bin folder.
        fs::path relocated = folder.parent_path() / "share" / "fernlow";
        if (fs::is_directory(relocated, error)) return relocated;
    }
    return fs::path(FERNLOW_INSTALL_DATADIR);
}

} // namespace fernlow::platform
