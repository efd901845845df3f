#pragma once

#include <string_view>

namespace fernlow::platform {

enum class LogLevel { debug, info, warning, error };

// The system log: each line carries its subsystem and category ("app.wendle.wallpaper", "circle"). Implementations
// may be written to from any thread. Messages never carry secrets (tokens, keys, codes): say that one was used, not
// what it was.
class Log {
public:
    virtual ~Log() = default;
    virtual void write(LogLevel level, std::string_view subsystem, std::string_view category,
                       std::string_view message) = 0;

    // The installed log, or the system's (stderr and the journal, see SystemLog) when none is installed.
    static Log& shared();
    // Installs log for the whole process; nullptr goes back to the system's. The log must outlive its use.
    static void setShared(Log* log);

    // "debug", "info", "warning", "error".
    static std::string_view levelName(LogLevel level);
    // The program's own subsystem, "app.wendle.wallpaper".
    static std::string_view subsystem();
};

void logDebug(std::string_view category, std::string_view message);
void logInfo(std::string_view category, std::string_view message);
void logWarning(std::string_view category, std::string_view message);
void logError(std::string_view category, std::string_view message);

} // namespace fernlow::platform
