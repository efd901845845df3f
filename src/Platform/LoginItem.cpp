/*
 * Starts the program at login through desktop entry files in the user's XDG autostart folder.
 * registerItem() writes the program's own entry, while status() and unregisterItem() go through
 * the whole folder, because an entry under another file name can start the program too. They share
 * the same tests: startsThisProgram() reads the Exec line back to a program path and isOn() reads
 * the switches. Nothing is cached, so each call sees the files as they are. MemoryLoginItem gives
 * the same answers from fields, without touching the disk.
 */
#include "Platform/LoginItem.h"

#include "Platform/Files.h"
#include "Platform/Paths.h"

#include <cstdlib>
#include <map>
#include <sstream>
#include <system_error>

namespace fernlow::platform {

namespace {

// readText() fails on a longer file, and the loops below then pass over that entry.
constexpr std::size_t maxEntryBytes = 64 * 1024;
// More entries than anyone keeps in the autostart folder; the rest are not read.
constexpr std::size_t maxEntries = 512;

std::filesystem::path configHome() {
    const char* value = std::getenv("XDG_CONFIG_HOME");
    // The XDG rules accept only absolute paths here; an empty or relative value counts as unset.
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
            // Three backslashes and the character itself make four: reading the file's escapes
            // halves them to two, and Exec's quoting halves those to one. A "$" gets two in front,
            // of which one is left for Exec.
            quoted += "\\\\\\";
        } else if (c == '%') {
            quoted.push_back('%');
        }
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

// The keys of the "[Desktop Entry]" group, without the localised ones; a later line of a key wins, as it does for the
// session that reads the file.
std::map<std::string, std::string> desktopEntryKeys(const std::string& text) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(text);
    std::string line;
    bool inGroup = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any other group, such as one for a desktop action, switches this off again, so that
            // its Exec line does not replace the main one.
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inGroup || equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        std::string value = line.substr(equals + 1);
        // For a value of spaces only the search gives npos, and erasing that many characters
        // leaves it empty.
        value.erase(0, value.find_first_not_of(' '));
        keys[key] = value;
    }
    return keys;
}

// The string escapes of a value: \s, \n, \t, \r and \\.
std::string unescapeValue(const std::string& value) {
    std::string plain;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            plain.push_back(value[i]);
            continue;
        }
        const char next = value[++i];
        plain.push_back(next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next);
    }
    return plain;
}

// The text with its "[Desktop Entry]" group's Hidden key set to true, every other line as it was.
std::string turnedOff(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    std::string result;
    bool inGroup = false;
    bool written = false;
    // Runs at each group header and once at the end of the text. It adds the line only when the
    // group being left is the wanted one and none was added before, so a repeated group does not
    // get a second one.
    const auto endGroup = [&] {
        if (inGroup && !written) result += "Hidden=true\n";
        written = written || inGroup;
    };
    while (std::getline(lines, line)) {
        if (!line.empty() && line.front() == '[') {
            endGroup();
            inGroup = line == "[Desktop Entry]" || line == "[Desktop Entry]\r";
        } else if (inGroup && line.rfind("Hidden", 0) == 0 && line.find('=') != std::string::npos &&
                   line.substr(0, line.find('=')).find_first_not_of(' ', 6) == std::string::npos) {
            // Drops an old Hidden line, whatever its value, since the new one replaces it. Only
            // spaces may stand between the name and "=": "Hidden =false" goes, while
            // "HiddenNote=x" stays.
            continue;
        }
        result += line + "\n";
    }
    endGroup();
    return result;
}

} // namespace

// Undoes execQuoted() for the first word of an Exec value: "\"/opt/a b/run\" --flag" gives /opt/a
// b/run. The file's escapes come off first, then the quotes and their backslashes, and last the
// doubled percent signs; another order would misread a path that holds backslashes.
std::string XdgLoginItem::execProgram(const std::string& exec) {
    const std::string value = unescapeValue(exec);
    std::string program;
    std::size_t i = value.find_first_not_of(' ');
    if (i == std::string::npos) return program;
    if (value[i] == '"') {
        for (++i; i < value.size() && value[i] != '"'; ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) ++i;
            program.push_back(value[i]);
        }
    } else {
        // Without a space after the word the count is huge, and substr() stops at the end of the
        // text.
        program = value.substr(i, value.find(' ', i) - i);
    }
    // "%%" is Exec's way of writing one "%".
    for (std::size_t at = program.find("%%"); at != std::string::npos; at = program.find("%%", at + 1)) program.erase(at, 1);
    return program;
}

bool XdgLoginItem::isOn(const std::string& text) {
    const auto keys = desktopEntryKeys(text);
    const auto value = [&](const char* key) {
        const auto found = keys.find(key);
        return found == keys.end() ? std::string() : found->second;
    };
    if (value("Type") != "Application") return false;
    // A missing key reads as empty, so an entry with neither switch is on. Either switch alone
    // turns it off.
    return value("Hidden") != "true" && value("X-GNOME-Autostart-enabled") != "false";
}

bool XdgLoginItem::startsThisProgram(const std::string& text) const {
    const auto keys = desktopEntryKeys(text);
    const auto exec = keys.find("Exec");
    if (exec == keys.end()) return false;
    const std::filesystem::path started = execProgram(exec->second);
    // A bare name is looked up on PATH; a path must be this program's own, not an older install somewhere else.
    if (started.has_parent_path()) return started == program_;
    // Only the file names are compared; PATH is not searched here.
    return !started.empty() && started == program_.filename();
}

XdgLoginItem::XdgLoginItem(std::filesystem::path program, std::string loginFlag)
    : program_(std::move(program)), loginFlag_(std::move(loginFlag)) {}

// The name is fixed, so registering again replaces the entry instead of adding a second one.
std::filesystem::path XdgLoginItem::entryPath() {
    return configHome() / "autostart" / (std::string(FERNLOW_BUNDLE_ID) + ".desktop");
}

// The flag is written without quoting, so it must be a plain word with no spaces or characters
// special to Exec. The result has to satisfy both isOn() and startsThisProgram(), or status()
// would not find it.
std::string XdgLoginItem::entry(const std::filesystem::path& program, const std::string& loginFlag) {
    std::ostringstream text;
    text << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Name=Fernlow\n"
         << "Comment=A small living meadow behind your desktop icons\n"
         << "Exec=" << execQuoted(program.string()) << " " << loginFlag << "\n"
         << "Icon=fernlow\n"
         << "Terminal=false\n"
         << "X-GNOME-Autostart-enabled=true\n";
    return text.str();
}

LoginItem::Status XdgLoginItem::status() const {
    std::error_code error;
    std::size_t read = 0;
    // A missing folder sets error and ends the loop at once, which answers notRegistered. Only
    // .desktop files count towards maxEntries.
    for (auto it = std::filesystem::directory_iterator(entryPath().parent_path(), error);
         !error && it != std::filesystem::directory_iterator() && read < maxEntries; it.increment(error)) {
        if (it->path().extension() != ".desktop") continue;
        ++read;
        auto text = Files::readText(it->path(), maxEntryBytes);
        if (text && startsThisProgram(text.value()) && isOn(text.value())) return Status::enabled;
    }
    return Status::notRegistered;
}

Result<void> XdgLoginItem::registerItem() {
    const std::string path = program_.string();
    // The session runs the entry from a folder of its own choosing, so a relative path would not
    // lead back here. A line break in the path would end the Exec line and start another key.
    if (program_.empty() || !program_.is_absolute() || path.find_first_of("\n\r") != std::string::npos) {
        return Error("The program's own path is not known, so it cannot be started at login");
    }
    auto written = Files::writeAtomically(entryPath(), entry(program_, loginFlag_), 0644);
    if (!written) return Error("The autostart entry could not be written: " + written.error().message);
    return {};
}

Result<void> XdgLoginItem::unregisterItem() {
    std::error_code error;
    // A file that is not there is no error for remove(), so turning off twice succeeds.
    std::filesystem::remove(entryPath(), error);
    if (error) return Error("The autostart entry could not be removed: " + error.message(), error);
    std::error_code listing;
    std::size_t read = 0;
    for (auto it = std::filesystem::directory_iterator(entryPath().parent_path(), listing);
         !listing && it != std::filesystem::directory_iterator() && read < maxEntries; it.increment(listing)) {
        if (it->path().extension() != ".desktop") continue;
        ++read;
        auto text = Files::readText(it->path(), maxEntryBytes);
        // Entries that are already off are left alone, so their files are not rewritten.
        if (!text || !startsThisProgram(text.value()) || !isOn(text.value())) continue;
        // Other entries are switched off rather than deleted, which keeps the rest of their
        // contents.
        auto written = Files::writeAtomically(it->path(), turnedOff(text.value()), 0644);
        // Stops at the first failure; the program's own entry is gone by then, and entries handled
        // earlier stay off.
        if (!written) return Error("The autostart entry " + it->path().filename().string() +
                                   " could not be turned off: " + written.error().message);
    }
    return {};
}

Result<void> MemoryLoginItem::registerItem() {
    // The failure is used up by the call that reports it: status_ stays as it was, and the next
    // call succeeds unless failure is set again.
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
