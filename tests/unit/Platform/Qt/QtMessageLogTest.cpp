/*
 * Sets a capturing log as the shared one, writes through Qt's own message functions and compares
 * the recorded entries, in order, with the expected level, subsystem, category and text. The
 * second test asks the mapping functions directly, because a real fatal message would by default
 * end the process.
 */
#include "Platform/CapturedLog.h"
#include "Platform/Qt/QtMessageLog.h"

#include <QLoggingCategory>
#include <QtDebug>

#include <gtest/gtest.h>

namespace fernlow::platform {
namespace {

Q_LOGGING_CATEGORY(xcbCategory, "qt.qpa.xcb")
Q_LOGGING_CATEGORY(pluginCategory, "kf.windowsystem")

// Qt's messages, as Qt and its plugins write them, reach the program's log with its levels and a "qt" category.
TEST(QtMessageLog, QtsMessagesReachTheLogWithItsLevels) {
    CapturedLog log;
    Log::setShared(&log);
    QtMessageLog::install();
    qDebug("a debug line %d", 1);
    qInfo("an info line");
    qWarning("QXcbConnection: XCB error: 3");
    qCritical("a critical line");
    qCWarning(xcbCategory) << "a warning of the platform plugin";
    qCWarning(pluginCategory) << "a plugin's warning";
    // The warning after this line must be missing from the entries. The shared log is then reset
    // because `log` lives in this stack frame.
    QtMessageLog::uninstall();
    qWarning("after uninstalling: not ours");
    Log::setShared(nullptr);

    using Entry = CapturedLog::Entry;
    const std::string subsystem(Log::subsystem());
    // Messages without a category get plain "qt", a name already under "qt." stays as it is, and
    // others gain the prefix: "kf.windowsystem" becomes "qt.kf.windowsystem".
    const std::vector<Entry> expected{
        {LogLevel::debug, subsystem, "qt", "a debug line 1"},
        {LogLevel::info, subsystem, "qt", "an info line"},
        {LogLevel::warning, subsystem, "qt", "QXcbConnection: XCB error: 3"},
        {LogLevel::error, subsystem, "qt", "a critical line"},
        {LogLevel::warning, subsystem, "qt.qpa.xcb", "a warning of the platform plugin"},
        {LogLevel::warning, subsystem, "qt.kf.windowsystem", "a plugin's warning"},
    };
    EXPECT_EQ(log.entries(), expected);
}

TEST(QtMessageLog, FatalMessagesAreErrors) {
    EXPECT_EQ(QtMessageLog::level(QtFatalMsg), LogLevel::error);
    EXPECT_EQ(QtMessageLog::category(nullptr), "qt");
    EXPECT_EQ(QtMessageLog::category(""), "qt");
}

} // namespace
} // namespace fernlow::platform
