/*
 * Turns a log entry into one escaped line and writes it to a descriptor. write() drops entries
 * below the minimum, has line() build the text, and repeats the system call until all bytes are
 * out or an error ends it.
 */
#include "Platform/StderrLog.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace fernlow::platform {

namespace {

void appendEscaped(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    for (char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative: it would pass for a control
        // character and index hex out of range.
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        // Doubled, so that a backslash followed by "n" in the text stays distinct from an escaped
        // newline.
        case '\\': out += "\\\\"; break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                out += "\\x";
                // The high half comes first: 0x1b gives 1, then b.
                out += hex[byte >> 4];
                out += hex[byte & 15];
            } else {
                out += c;
            }
        }
    }
}

} // namespace

StderrLog::StderrLog(LogLevel minimum, int fd) : minimum_(minimum), fd_(fd) {}

std::string StderrLog::line(LogLevel level, std::string_view subsystem, std::string_view category,
                            std::string_view message) {
    std::string text;
    text.reserve(message.size() + subsystem.size() + category.size() + 16);
    text += Log::levelName(level);
    text += " [";
    appendEscaped(text, subsystem);
    text += ':';
    appendEscaped(text, category);
    text += "] ";
    appendEscaped(text, message);
    text += '\n';
    return text;
}

void StderrLog::write(LogLevel level, std::string_view subsystem, std::string_view category,
                      std::string_view message) {
    if (level < minimum_) return;
    std::string text = line(level, subsystem, category, message);
    // One write call per line, so that lines of several threads do not interleave.
    std::string_view rest = text;
    while (!rest.empty()) {
        ssize_t written = ::write(fd_, rest.data(), rest.size());
        if (written < 0) {
            // Nothing was written when a signal interrupted the call, so the same bytes are tried
            // again. Any other error gives up the rest of the entry.
            if (errno == EINTR) continue;
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::optional<LogLevel> StderrLog::levelFromEnvironment() {
    const char* value = std::getenv("FERNLOW_LOG_LEVEL");
    if (!value) return std::nullopt;
    std::string_view name(value);
    // The match is exact: a name in another case or an empty value gives none, just like an unset
    // variable.
    for (LogLevel level : {LogLevel::debug, LogLevel::info, LogLevel::warning, LogLevel::error})
        if (name == Log::levelName(level)) return level;
    return std::nullopt;
}

} // namespace fernlow::platform
