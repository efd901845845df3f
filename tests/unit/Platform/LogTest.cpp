/*
 * Checks the stderr, captured and journal logs, from the text of a single entry up to what arrives
 * at the other end. StderrLog::line and JournalLog::entry build text without sending it, so the
 * format is compared directly. The writing tests then put a pipe or a local socket in place of the
 * real receiver. Captured logs are installed as the process-wide shared log, and their destruction
 * has to undo that.
 */
#include "Platform/CapturedLog.h"
#include "Platform/JournalLog.h"
#include "Platform/StderrLog.h"

#include "unit/Platform/ScopedEnvironment.h"
#include "unit/Platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fernlow::platform {
namespace {

using testing::ScopedEnvironment;
using testing::TemporaryFolder;

TEST(StderrLogTest, WritesOneLineWithLevelSubsystemAndCategory) {
    EXPECT_EQ(StderrLog::line(LogLevel::warning, "app.wendle.wallpaper", "circle", "link lost"),
              "warning [app.wendle.wallpaper:circle] link lost\n");
    // An empty message still leaves the space and the line end, so the shape of a line does not
    // depend on its text.
    EXPECT_EQ(StderrLog::line(LogLevel::debug, "s", "c", ""), "debug [s:c] \n");
}

TEST(StderrLogTest, ControlCharactersCannotBreakTheLine) {
    // Backslashes are doubled as well, so a real newline, written as \n, stays distinct from a
    // message that holds a backslash and an n. Text beyond ASCII passes unchanged.
    EXPECT_EQ(StderrLog::line(LogLevel::error, "s", "c", "two\nlines\r\tand \x1b[31mred\\ 雪"),
              "error [s:c] two\\nlines\\r\\tand \\x1b[31mred\\\\ 雪\n");
}

TEST(StderrLogTest, LeavesOutEntriesBelowItsLevelAndWritesWholeLines) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    {
        // The log gets the pipe's write end in place of standard error and a threshold of info, so
        // the debug entry must not reach the pipe.
        StderrLog log(LogLevel::info, pipe[1]);
        log.write(LogLevel::debug, "s", "c", "hidden");
        log.write(LogLevel::info, "s", "c", "shown");
        log.write(LogLevel::error, "s", "c", "also shown");
    }
    ::close(pipe[1]);
    char buffer[256] = {};
    std::string read;
    // The read returns 0 only once no write end is open. That is why the write end is closed
    // before this loop, which would otherwise wait for ever.
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) read.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe[0]);
    EXPECT_EQ(read, "info [s:c] shown\nerror [s:c] also shown\n");
}

TEST(StderrLogTest, TheLevelComesFromTheEnvironment) {
    {
        ScopedEnvironment level("FERNLOW_LOG_LEVEL", "debug");
        EXPECT_EQ(StderrLog::levelFromEnvironment(), LogLevel::debug);
    }
    {
        // An unknown word gives no level at all, which leaves the choice of a default to the
        // caller.
        ScopedEnvironment level("FERNLOW_LOG_LEVEL", "loud");
        EXPECT_FALSE(StderrLog::levelFromEnvironment().has_value());
    }
}

TEST(CapturedLogTest, KeepsEntriesWithTheProgramsSubsystem) {
    CapturedLog log;
    // The free functions such as logInfo write to the shared log, so it must be installed before
    // they are called. They take no subsystem; the entries show the program's own filled in.
    Log::setShared(&log);
    logInfo("circle", "joined the pasture");
    logError("defaults", "could not save");
    logDebug("scene", "step");
    logWarning("scene", "slow frame");

    auto entries = log.entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0], (CapturedLog::Entry{LogLevel::info, "app.wendle.wallpaper", "circle", "joined the pasture"}));
    EXPECT_EQ(entries[1].level, LogLevel::error);
    EXPECT_EQ(entries[2].level, LogLevel::debug);
    EXPECT_EQ(entries[3].category, "scene");
    // The count goes by part of the message: "save" is found in "could not save". A level narrows
    // it to exactly that level, so asking for info does not count the error.
    EXPECT_EQ(log.count("save"), 1u);
    EXPECT_EQ(log.count("save", LogLevel::info), 0u);
    EXPECT_TRUE(log.contains("pasture"));
    log.clear();
    EXPECT_TRUE(log.entries().empty());
}

TEST(CapturedLogTest, ADestroyedCapturedLogIsNoLongerShared) {
    {
        CapturedLog log;
        Log::setShared(&log);
        EXPECT_EQ(&Log::shared(), &log);
    }
    // This log may get the stack space of the one just destroyed. A stale shared pointer could
    // then equal its address, though it was never installed.
    CapturedLog other;
    EXPECT_NE(&Log::shared(), &other);
    // The system's log is back; writing to it must work.
    logDebug("test", "after the captured log");
}

TEST(JournalLogTest, EntriesCarryTheFieldsOfTheNativeProtocol) {
    // PRIORITY uses the syslog numbers, 4 for a warning and 7 for debug. The category is in the
    // message as well as in its own field.
    EXPECT_EQ(JournalLog::entry(LogLevel::warning, "app.wendle.wallpaper", "circle", "link lost", "fernlow"),
              "PRIORITY=4\nSYSLOG_IDENTIFIER=fernlow\nSUBSYSTEM=app.wendle.wallpaper\nCATEGORY=circle\n"
              "MESSAGE=[circle] link lost\n");
    // The value "[c] a\nb" has 7 bytes, hence \x07. The 24 bytes searched for are 8 for the name
    // and its newline, 8 for the length, 7 for the value and 1 for the closing newline.
    std::string multiline = JournalLog::entry(LogLevel::debug, "s", "c", "a\nb", "id");
    // A value with a newline goes as the field name, a newline, its length in 64-bit little endian, the value.
    EXPECT_NE(multiline.find(std::string("MESSAGE\n\x07\0\0\0\0\0\0\0[c] a\nb\n", 24)), std::string::npos);
    EXPECT_NE(multiline.find("PRIORITY=7\n"), std::string::npos);

    // A message of twice the limit is cut, not refused. The extra 200 bytes leave room for the
    // other fields.
    std::string huge = JournalLog::entry(LogLevel::info, "s", "c", std::string(JournalLog::maxMessageBytes * 2, 'x'), "id");
    EXPECT_LT(huge.size(), JournalLog::maxMessageBytes + 200);
}

TEST(JournalLogTest, SendsEachEntryAsOneDatagram) {
    TemporaryFolder folder;
    std::string path = (folder / "journal.socket").string();
    // The test plays the journal with a datagram socket, which keeps the bounds between sends: one
    // recv gives exactly one entry.
    int journal = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(journal, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the last byte is never copied over, so the path stays
    // terminated. The socket must be bound before connect(), which gives null when nobody listens.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(journal, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    auto log = JournalLog::connect(path, "fernlow-test", LogLevel::info);
    ASSERT_NE(log, nullptr);
    log->write(LogLevel::debug, "s", "c", "below the level");
    log->write(LogLevel::error, "s", "defaults", "could not save");

    char buffer[1024];
    // MSG_DONTWAIT makes an empty queue an error instead of a wait. The first datagram is already
    // the error entry and the second recv finds nothing, so the debug entry was never sent.
    ssize_t got = ::recv(journal, buffer, sizeof buffer, MSG_DONTWAIT);
    ASSERT_GT(got, 0);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)),
              JournalLog::entry(LogLevel::error, "s", "defaults", "could not save", "fernlow-test"));
    EXPECT_LT(::recv(journal, buffer, sizeof buffer, MSG_DONTWAIT), 0);
    ::close(journal);
}

TEST(JournalLogTest, NoJournalNoLog) {
    TemporaryFolder folder;
    EXPECT_EQ(JournalLog::connect((folder / "nobody-listens").string()), nullptr);
}

TEST(JournalLogTest, StandardErrorIsTheJournalOnlyWhenItsStreamMatches) {
    {
        ScopedEnvironment stream("JOURNAL_STREAM", std::nullopt);
        EXPECT_FALSE(JournalLog::standardErrorIsJournal());
    }
    // JOURNAL_STREAM holds device and inode as "device:inode". The values are taken from the
    // test's own standard error, so the match holds wherever that leads, and an inode one higher
    // must fail.
    struct stat status{};
    ASSERT_EQ(::fstat(STDERR_FILENO, &status), 0);
    {
        ScopedEnvironment stream("JOURNAL_STREAM",
                                 std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino));
        EXPECT_TRUE(JournalLog::standardErrorIsJournal());
    }
    {
        ScopedEnvironment stream("JOURNAL_STREAM", std::to_string(status.st_dev) + ":" +
                                                       std::to_string(status.st_ino + 1));
        EXPECT_FALSE(JournalLog::standardErrorIsJournal());
    }
}

} // namespace
} // namespace fernlow::platform
