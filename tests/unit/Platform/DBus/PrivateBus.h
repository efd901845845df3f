/*
 * Gives the D-Bus tests a dbus-daemon of their own, an application object and a bounded wait on
 * the event loop. PrivateBus takes the daemon's address from its standard output; an empty address
 * means no bus, and the tests skip.
 */
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace fernlow::platform::testing {

// The one application object of the D-Bus tests that share a process.
inline QCoreApplication& busApplication() {
    // QCoreApplication keeps references to these, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "dbus-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

template <class Predicate> bool runUntil(Predicate done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 5000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A private session bus, started and reaped by the test.
class PrivateBus {
public:
    PrivateBus() {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        // If exec fails, the child's exit closes the last write end and the read returns 0,
        // leaving the address empty.
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') address_.push_back(c);
        ::close(out[0]);
    }
    ~PrivateBus() {
        // A failed fork leaves -1, and kill(-1) would signal every process the user may signal.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

} // namespace fernlow::platform::testing
