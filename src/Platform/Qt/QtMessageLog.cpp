/*
 * Installs a process-wide Qt message handler that turns each message into one entry of the shared
 * log. handle() does the forwarding and takes the level and the category from the two mapping
 * functions, which keep no state.
 */
#include "Platform/Qt/QtMessageLog.h"

#include <QString>

#include <cstdlib>
#include <cstring>

namespace fernlow::platform {

namespace {

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QByteArray text = message.toUtf8();
    Log::shared().write(QtMessageLog::level(type), Log::subsystem(), QtMessageLog::category(context.category),
                        std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    // Comes after the write, so that the log has been given the message before the process ends.
    if (type == QtFatalMsg) std::abort();
}

} // namespace

void QtMessageLog::install() { qInstallMessageHandler(&handle); }

void QtMessageLog::uninstall() { qInstallMessageHandler(nullptr); }

LogLevel QtMessageLog::level(QtMsgType type) {
    switch (type) {
    case QtDebugMsg: return LogLevel::debug;
    case QtInfoMsg: return LogLevel::info;
    case QtWarningMsg: return LogLevel::warning;
    case QtCriticalMsg: return LogLevel::error;
    case QtFatalMsg: return LogLevel::error;
    }
    // Reached by a value outside the enumerators above; without a default label the compiler can
    // warn about one left out.
    return LogLevel::warning;
}

std::string QtMessageLog::category(const char* qtCategory) {
    if (!qtCategory || !*qtCategory || std::strcmp(qtCategory, "default") == 0) return "qt";
    // Qt's own categories already start with "qt."; a plugin's or ours get the prefix.
    if (std::strncmp(qtCategory, "qt.", 3) == 0) return qtCategory;
    return std::string("qt.") + qtCategory;
}

} // namespace fernlow::platform
