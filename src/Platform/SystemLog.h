#pragma once

#include "Platform/JournalLog.h"
#include "Platform/StderrLog.h"

#include <memory>

namespace fernlow::platform {

// The log of the running program: standard error, and the systemd journal when one listens. When standard error is
// itself the journal's stream (a service, or a desktop that starts programs under systemd) only the journal is
// written, so that each entry shows once and keeps its fields. Entries below FERNLOW_LOG_LEVEL (default "info") are
// left out.
class SystemLog : public Log {
public:
    SystemLog();

    void write(LogLevel level, std::string_view subsystem, std::string_view category,
               std::string_view message) override;

private:
    LogLevel minimum_;
    std::unique_ptr<JournalLog> journal_;
    bool toStderr_;
    StderrLog stderr_;
};

} // namespace fernlow::platform
