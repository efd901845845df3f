#pragma once

// The toolkit side of a benchmark that runs real windows: one Qt application for the whole run, on the session's
// X server when DISPLAY names one (else without a display), the program's run loop over it, and the waits the
// benchmarks measure through. A window manager is started on the server when none runs and `openbox` is installed,
// so that windows are managed as on a user's desktop; it ends with the run.

#include "Platform/Qt/QtRunLoop.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fernlow::bench {

class BenchSession {
public:
    using Clock = std::chrono::steady_clock;

    static double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

    // The run's application, made on first use under the benchmark's name.
    static QGuiApplication& application(const char* name = "FernlowBench") {
        static std::unique_ptr<QGuiApplication> app = [name] {
            setenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen", 1);
            static int argc = 1;
            static std::string kept = name;
            static char* argv[] = {kept.data(), nullptr};
            return std::make_unique<QGuiApplication>(argc, argv);
        }();
        return *app;
    }

    // The program's main run loop, installed as the main one for the rest of the run.
    static platform::QtRunLoop& mainLoop(const char* name = "FernlowBench") {
        application(name);
        static std::unique_ptr<platform::QtRunLoop> loop = [] {
            auto made = std::make_unique<platform::QtRunLoop>();
            platform::RunLoop::setMain(made.get());
            return made;
        }();
        return *loop;
    }

    // Lets the application run until the condition holds or the time is up; answers whether it holds.
    static bool runUntil(const std::function<bool()>& condition, std::chrono::duration<double> limit) {
        if (condition()) return true;
        const auto deadline = Clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(limit);
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (condition() || Clock::now() >= deadline) loop.quit();
        });
        check.start(10);
        loop.exec();
        return condition();
    }

    // Lets the application run for that long.
    static void runFor(std::chrono::duration<double> span) {
        QEventLoop loop;
        QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(span), &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Whether a window manager names itself on the root window of the session's server.
    static bool hasWindowManager() {
        Display* x = XOpenDisplay(nullptr);
        if (!x) return false;
        const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type, &format,
                                              &count, &after, &data) == Success &&
                           count == 1;
        if (data) XFree(data);
        XCloseDisplay(x);
        return found;
    }

    // Starts openbox on the session's server when no manager runs there; true when one runs afterwards. The manager
    // names itself a moment before it takes windows over, so the wait ends a second after it named itself.
    static bool ensureWindowManager() {
        if (!std::getenv("DISPLAY")) return false;
        if (hasWindowManager()) return true;
        static WindowManager manager;
        if (!manager.start()) return false;
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!hasWindowManager() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!hasWindowManager()) return false;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        return true;
    }

private:
    // The manager this run started, ended with the run.
    class WindowManager {
    public:
        ~WindowManager() {
            if (pid_ <= 0) return;
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        bool start() {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
            char program[] = "openbox";
            char flag[] = "--sm-disable";
            char* argv[] = {program, flag, nullptr};
            const int failed = posix_spawnp(&pid_, program, &actions, nullptr, argv, environ);
            posix_spawn_file_actions_destroy(&actions);
            if (failed) pid_ = 0;
            return !failed;
        }

    private:
        pid_t pid_ = 0;
    };
};

} // namespace fernlow::bench
