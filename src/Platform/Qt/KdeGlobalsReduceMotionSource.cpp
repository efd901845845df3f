/*
 * Answers whether animations are switched off by parsing a cascade of kdeglobals files, the first
 * file that sets the factor deciding. reduced() walks files_ in order, loads each with contents()
 * and hands the text to reducedBy(); nothing is cached, so each question reads the disk again. The
 * list comes from the caller or, when that is empty, from environmentFiles(). watch() signals a
 * change without a value, so the listener has to ask reduced() again.
 */
#include "Platform/Qt/KdeGlobalsReduceMotionSource.h"

#include "Platform/Paths.h"

#include <QFileSystemWatcher>
#include <QString>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

namespace fernlow::platform {

namespace {

// 1,048,576 bytes; a file of exactly that size is still read, and a larger one is treated as
// absent.
constexpr std::size_t maxFileBytes = 1 << 20;

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// None for a missing, oversized or unopenable file alike, which makes reduced() go on to the next
// one.
std::optional<std::string> contents(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > maxFileBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

KdeGlobalsReduceMotionSource::KdeGlobalsReduceMotionSource(std::vector<std::filesystem::path> files)
    : files_(files.empty() ? environmentFiles() : std::move(files)) {}

KdeGlobalsReduceMotionSource::~KdeGlobalsReduceMotionSource() = default;

std::optional<bool> KdeGlobalsReduceMotionSource::reducedBy(const std::string& text) {
    std::optional<bool> result;
    bool inKde = false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string_view entry = trimmed(line);
        if (entry.empty() || entry.front() == '#') continue;
        if (entry.front() == '[') {
            // The whole line must match, so a nested group such as "[KDE][Other]" ends the group
            // too.
            inKde = entry == "[KDE]";
            continue;
        }
        if (!inKde) continue;
        const auto equals = entry.find('=');
        if (equals == std::string_view::npos) continue;
        // A key may carry flags such as "[$i]" (immutable); the value is the same setting.
        std::string_view key = trimmed(entry.substr(0, equals));
        if (const auto flags = key.find('['); flags != std::string_view::npos) key = trimmed(key.substr(0, flags));
        if (key != "AnimationDurationFactor") continue;
        const std::string_view value = trimmed(entry.substr(equals + 1));
        // KDE writes the number with a point whatever the locale, so it is read without the locale.
        double factor = 0;
        // "0.5x" parses as 0.5 but stops at the x, so the check on end rejects it and an earlier
        // result stays.
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), factor);
        // A later line of the same key wins, as in KDE's own reader; a value that is no number says nothing.
        if (!value.empty() && error == std::errc() && end == value.data() + value.size() && !std::isnan(factor))
            result = factor <= 0;
    }
    return result;
}

std::vector<std::filesystem::path> KdeGlobalsReduceMotionSource::environmentFiles() {
    std::vector<std::filesystem::path> files;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative path counts as unset.
    if (configHome && *configHome == '/') files.emplace_back(std::filesystem::path(configHome) / "kdeglobals");
    else files.emplace_back(Paths::home() / ".config" / "kdeglobals");
    const char* configDirs = std::getenv("XDG_CONFIG_DIRS");
    std::string_view dirs = configDirs && *configDirs ? configDirs : "/etc/xdg";
    while (!dirs.empty()) {
        const auto colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        if (!dir.empty() && dir.front() == '/') files.emplace_back(std::filesystem::path(dir) / "kdeglobals");
        if (colon == std::string_view::npos) break;
        // "/a::/b" yields /a and /b, the empty part being skipped; a trailing colon leaves nothing
        // and ends the loop.
        dirs.remove_prefix(colon + 1);
    }
    return files;
}

// A false ends the search just as a true does: 1 in the user's file beats 0 in the system's.
bool KdeGlobalsReduceMotionSource::reduced() const {
    for (const auto& file : files_) {
        if (const auto text = contents(file))
            if (const auto value = reducedBy(*text)) return *value;
    }
    return false;
}

void KdeGlobalsReduceMotionSource::watch(std::function<void()> changed) {
    // A second call changes nothing: the first callback stays.
    if (watcher_ || files_.empty()) return;
    watcher_ = std::make_unique<QFileSystemWatcher>();
    watcher_->addPath(QString::fromStdString(files_.front().parent_path().string()));
    QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, watcher_.get(),
                     [changed = std::move(changed)](const QString&) { changed(); });
}

} // namespace fernlow::platform
