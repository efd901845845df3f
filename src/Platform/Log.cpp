/*
 * Sends each log call to the installed log or, when there is none, to a system log made on first
 * need. The log is looked up anew for each message, so setShared() takes effect from the next one
 * on.
 */
#include "Platform/Log.h"

#include "Platform/SystemLog.h"

#include <atomic>

namespace fernlow::platform {

namespace {

std::atomic<Log*> installedLog{nullptr};

// Made on first use and never destroyed, so that code running during static destruction can still log.
Log& systemLog() {
    static Log* log = new SystemLog();
    return *log;
}

} // namespace

Log& Log::shared() {
    // Acquire pairs with the release in setShared(), so a thread that sees the pointer also sees
    // the log fully built.
    if (Log* log = installedLog.load(std::memory_order_acquire)) return *log;
    return systemLog();
}

void Log::setShared(Log* log) { installedLog.store(log, std::memory_order_release); }

std::string_view Log::levelName(LogLevel level) {
    switch (level) {
    case LogLevel::debug: return "debug";
    case LogLevel::info: return "info";
    case LogLevel::warning: return "warning";
    case LogLevel::error: return "error";
    }
    // A value outside the enum is named as an error, so that it is not mistaken for something
    // minor.
    return "error";
}

std::string_view Log::subsystem() { return FERNLOW_BUNDLE_ID; }

void logDebug(std::string_view category, std::string_view message) {
    Log::shared().write(LogLevel::debug, Log::subsystem(), category, message);
}
void logInfo(std::string_view category, std::string_view message) {
    Log::shared().write(LogLevel::info, Log::subsystem(), category, message);
}
void logWarning(std::string_view category, std::string_view message) {
    Log::shared().write(LogLevel::warning, Log::subsystem(), category, message);
}
void logError(std::string_view category, std::string_view message) {
    Log::shared().write(LogLevel::error, Log::subsystem(), category, message);
}

} // namespace fernlow::platform
