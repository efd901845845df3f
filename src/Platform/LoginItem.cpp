#include "Platform/LoginItem.h"

#include "Platform/Files.h"
#include "Platform/Paths.h"

#include <cstdlib>
#include <sstream>
#include <system_error>

namespace fernlow::platform {

namespace {

constexpr std::size_t maxEntryBytes = 64 * 1024;

std::filesystem::path configHome() {
    const char* value = std::getenv("XDG_CONFIG_HOME");
    if (value && value[0] == '/') return value;
    return Paths::home() / ".config";
}

// Exec's quoting: the argument in double quotes, with ", `, $ and \ escaped by a backslash. The string escapes of the
// file apply first, so each of those backslashes is written twice; % is Exec's field-code sign and is doubled.
std::string execQuoted(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$') {
            quoted += "\\\\";
        } else if (c == '\\') {
            quoted += "\\\\\\";
        } else if (c == '%') {
            quoted.push_back('%');
        }
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

} // namespace

XdgLoginItem::XdgLoginItem(std::filesystem::path program, std::string loginFlag)
    : program_(std::move(program)), loginFlag_(std::move(loginFlag)) {}

std::filesystem::path XdgLoginItem::entryPath() {
    return configHome() / "autostart" / (std::string(FERNLOW_BUNDLE_ID) + ".desktop");
}

std::string XdgLoginItem::entry(const std::filesystem::path& program, const std::string& loginFlag) {
    std::ostringstream text;
    text << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Name=Fernlow\n"
         << "Comment=A small living meadow behind your desktop icons\n"
         << "Exec=" << execQuoted(program.string()) << " " << loginFlag << "\n"
         << "Icon=fernlow\n"
         << "Terminal=false\n"
         << "NoDisplay=true\n"
         << "X-GNOME-Autostart-enabled=true\n";
    return text.str();
}

LoginItem::Status XdgLoginItem::status() const {
    auto text = Files::readText(entryPath(), maxEntryBytes);
    if (!text) return Status::notRegistered;
    // Only our own entry, for this program, counts: one the user switched off, or one of an older install
    // somewhere else, does not start this program.
    return text.value() == entry(program_, loginFlag_) ? Status::enabled : Status::notRegistered;
}

Result<void> XdgLoginItem::registerItem() {
    const std::string path = program_.string();
    if (program_.empty() || !program_.is_absolute() || path.find_first_of("\n\r") != std::string::npos) {
        return Error("The program's own path is not known, so it cannot be started at login");
    }
    auto written = Files::writeAtomically(entryPath(), entry(program_, loginFlag_), 0644);
    if (!written) return Error("The autostart entry could not be written: " + written.error().message);
    return {};
}

Result<void> XdgLoginItem::unregisterItem() {
    std::error_code error;
    std::filesystem::remove(entryPath(), error);
    if (error) return Error("The autostart entry could not be removed: " + error.message(), error);
    return {};
}

Result<void> MemoryLoginItem::registerItem() {
    if (!failure.empty()) return Error(std::exchange(failure, {}));
    status_ = afterRegistering;
    return {};
}

Result<void> MemoryLoginItem::unregisterItem() {
    if (!failure.empty()) return Error(std::exchange(failure, {}));
    status_ = Status::notRegistered;
    return {};
}

} // namespace fernlow::platform
