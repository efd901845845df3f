#include "Platform/DBus/LogindSleepInhibitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace fernlow::platform {
namespace {

QCoreApplication& inhibitorApplication() {
    static int argc = 1;
    static char name[] = "logind-inhibitor-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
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

// logind's manager as far as the inhibitor uses it: Inhibit answers with the write end of a pipe, so the test sees
// the lock let go when every copy of that end is closed.
class FakeLogind : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QStringLiteral("org.freedesktop.login1.Manager") ||
            message.member() != QStringLiteral("Inhibit")) {
            return false;
        }
        for (const QVariant& argument : message.arguments()) arguments.push_back(argument.toString().toStdString());
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return false;
        readEnd = ends[0];
        QDBusUnixFileDescriptor lock(ends[1]); // keeps a copy of its own
        ::close(ends[1]);
        connection.send(message.createReply(QVariant::fromValue(lock)));
        return true;
    }

    // True once the read end sees the end of the pipe: nobody holds the lock any more.
    bool letGo() const {
        pollfd p{readEnd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return false;
        char byte;
        return ::read(readEnd, &byte, 1) == 0;
    }

    std::vector<std::string> arguments;
    int readEnd = -1;
};

TEST(LogindSleepInhibitorTest, TakesADelayLockAndLetsItGo) {
    // A private bus, started and reaped by the test, stands in for the system bus.
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    std::string bus;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') bus.push_back(c);
    ::close(out[0]);
    const auto stopDaemon = [pid] {
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    };
    if (bus.empty()) {
        stopDaemon();
        GTEST_SKIP() << "no dbus-daemon";
    }
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.c_str(), 1);
    inhibitorApplication();

    {
        QDBusConnection service = QDBusConnection::connectToBus(QString::fromStdString(bus), QStringLiteral("logind"));
        ASSERT_TRUE(service.isConnected());
        FakeLogind logind;
        ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), &logind));
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.login1")));

        LogindSleepInhibitor inhibitor;
        inhibitor.take();
        EXPECT_FALSE(inhibitor.held()) << "the call does not wait";
        ASSERT_TRUE(runUntil([&] { return inhibitor.held(); }));
        ASSERT_EQ(logind.arguments.size(), 4u);
        EXPECT_EQ(logind.arguments[0], "sleep");
        EXPECT_EQ(logind.arguments[1], "Fernlow");
        EXPECT_EQ(logind.arguments[3], "delay");
        inhibitor.take();
        EXPECT_EQ(logind.arguments.size(), 4u) << "asked once while held";

        QElapsedTimer settle; // let the reply's own copies of the descriptor go
        settle.start();
        while (settle.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(logind.letGo()) << "held while awake";
        inhibitor.release();
        EXPECT_FALSE(inhibitor.held());
        EXPECT_TRUE(runUntil([&] { return logind.letGo(); })) << "logind may go on once the lock is closed";
        ::close(logind.readEnd);
        service.unregisterService(QStringLiteral("org.freedesktop.login1"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
    stopDaemon();
}

} // namespace
} // namespace fernlow::platform
