#pragma once

#include "Platform/Log.h"

#include <optional>
#include <string>

namespace fernlow::platform {

// Writes each entry at or above a level as one line "<level> [<subsystem>:<category>] message" to a descriptor
// (standard error unless told otherwise).
class StderrLog : public Log {
public:
    explicit StderrLog(LogLevel minimum = LogLevel::info, int fd = 2);

    void write(LogLevel level, std::string_view subsystem, std::string_view category,
               std::string_view message) override;

    // The line written for an entry, with its newline. Control characters of the fields are written as escapes
    // ("\n", "\t", "\x1b"), so that one entry is always one line and no text can pose as another entry or steer
    // the terminal.
    static std::string line(LogLevel level, std::string_view subsystem, std::string_view category,
                            std::string_view message);

    // The level named by FERNLOW_LOG_LEVEL ("debug", "info", "warning", "error"), if it names one.
    static std::optional<LogLevel> levelFromEnvironment();

private:
    LogLevel minimum_;
    int fd_;
};

} // namespace fernlow::platform
