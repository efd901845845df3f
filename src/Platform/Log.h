#pragma once

#include <string_view>

namespace fernlow::platform {

enum class LogLevel { debug, info, warning, error };

// The system log: each line carries its subsystem and category ("app.wendle.wallpaper", "circle").
class Log {
public:
    virtual ~Log() = default;
    virtual void write(LogLevel level, std::string_view subsystem, std::string_view category,
                       std::string_view message) = 0;

    static Log& shared();
    static void setShared(Log* log);
};

void logDebug(std::string_view category, std::string_view message);
void logInfo(std::string_view category, std::string_view message);
void logWarning(std::string_view category, std::string_view message);
void logError(std::string_view category, std::string_view message);

} // namespace fernlow::platform
