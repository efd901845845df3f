#include "Platform/Qt/GnomeReduceMotionSource.h"

#include "unit/Platform/TemporaryFolder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fernlow::platform {
namespace {

using namespace std::chrono_literals;

// Runs until its parent kills it: starts the settings monitor as the program does, with the test's gsettings first
// on the path.
[[noreturn]] void runWatchingProgram(const std::filesystem::path& tools) {
    ::setenv("PATH", (tools.string() + ":/usr/bin:/bin").c_str(), 1);
    static int argc = 1;
    static char name[] = "child-lifetime-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    GnomeReduceMotionSource source;
    source.watch([] {});
    for (;;) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
}

// Whether the process ended within the time given; the test is the subreaper of what its children leave, so the
// monitor comes to it to be reaped.
bool endsWithin(pid_t pid, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

TEST(ChildLifetimeTest, TheSettingsMonitorDiesWhenTheProgramIsKilled) {
    testing::TemporaryFolder folder;
    const auto pidFile = folder / "monitor.pid";
    {
        std::ofstream tool(folder / "gsettings");
        // exec keeps the process, so the pid written is the monitor's.
        tool << "#!/bin/sh\necho $$ > '" << pidFile.string() << ".part'\nmv '" << pidFile.string() << ".part' '"
             << pidFile.string() << "'\nexec sleep 600\n";
    }
    ::chmod((folder / "gsettings").c_str(), 0755);
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) runWatchingProgram(folder.path());

    pid_t monitor = 0;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (monitor == 0 && std::chrono::steady_clock::now() < until) {
        std::ifstream in(pidFile);
        if (!(in >> monitor)) monitor = 0;
        std::this_thread::sleep_for(20ms);
    }
    ::kill(program, SIGKILL);
    int status = 0;
    ::waitpid(program, &status, 0);
    ASSERT_GT(monitor, 0) << "the program never started its monitor";

    const bool ended = endsWithin(monitor, 5s);
    if (!ended) {
        ::kill(monitor, SIGKILL);
        endsWithin(monitor, 5s);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_TRUE(ended) << "the gsettings monitor outlived the program";
}

} // namespace
} // namespace fernlow::platform
