#pragma once

#include "Platform/Log.h"

#include <QtGlobal>

#include <string>

class QMessageLogContext;

namespace fernlow::platform {

// Qt's own messages (of Qt, its platform plugins and our qWarning calls) go through the program's log with its levels,
// so that they reach the journal with their fields instead of standard error alone: a debug message is debug, info is
// info, a warning is a warning, critical is an error, and a fatal message is an error written before the process
// aborts as Qt would. The category is "qt" followed by Qt's own category when it has one ("qt.qpa.xcb").
class QtMessageLog {
public:
    QtMessageLog() = delete;

    // From now on, for the whole process; uninstall() gives Qt back its own handler.
    static void install();
    static void uninstall();

    static LogLevel level(QtMsgType type);
    static std::string category(const char* qtCategory);
};

} // namespace fernlow::platform
