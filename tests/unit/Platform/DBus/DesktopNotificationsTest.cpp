#include "Platform/DBus/DesktopNotifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace fernlow::platform {
namespace {

QCoreApplication& notificationsApplication() {
    static int argc = 1;
    static char name[] = "notifications-test";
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

// The notification server as far as a Notify call goes: it keeps the call's arguments and answers with an id.
class FakeServer : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QStringLiteral("Notify")) return false;
        arguments = message.arguments();
        signature = message.signature().toStdString();
        connection.send(message.createReply(QVariant::fromValue(static_cast<std::uint32_t>(41))));
        return true;
    }
    QVariantList arguments;
    std::string signature;
};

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
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') address_.push_back(c);
        ::close(out[0]);
    }
    ~PrivateBus() {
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

TEST(DesktopNotifications, TheServerGetsTheNoticeAndTheIdComesBack) {
    PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon";
    notificationsApplication();
    {
        QDBusConnection server = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "server");
        QDBusConnection client = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "client");
        ASSERT_TRUE(server.isConnected() && client.isConnected());
        DesktopNotifications notifications(client);

        // No server yet: the notice is refused, and the caller is told.
        std::optional<Result<std::uint32_t>> missing;
        notifications.send({"Title", "Body", 15000}, [&](Result<std::uint32_t> r) { missing.emplace(std::move(r)); });
        ASSERT_TRUE(runUntil([&] { return missing.has_value(); }));
        EXPECT_FALSE(*missing);

        FakeServer fake;
        ASSERT_TRUE(server.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &fake));
        ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
        std::optional<Result<std::uint32_t>> sent;
        notifications.send({"草地 Meadow", "Needs the X11 session", 15000},
                           [&](Result<std::uint32_t> r) { sent.emplace(std::move(r)); });
        EXPECT_FALSE(sent) << "the call does not wait";
        ASSERT_TRUE(runUntil([&] { return sent.has_value(); }));
        ASSERT_TRUE(*sent) << sent->error().message;
        EXPECT_EQ(sent->value(), 41u);
        EXPECT_EQ(fake.signature, "susssasa{sv}i");
        ASSERT_EQ(fake.arguments.size(), 8);
        EXPECT_EQ(fake.arguments[0].toString(), QStringLiteral("Fernlow"));
        EXPECT_EQ(fake.arguments[3].toString(), QStringLiteral("草地 Meadow"));
        EXPECT_EQ(fake.arguments[4].toString(), QStringLiteral("Needs the X11 session"));
        EXPECT_EQ(fake.arguments[7].toInt(), 15000);
        server.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("server"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
}

TEST(DesktopNotifications, WithoutABusTheCallerIsToldOnALaterTurn) {
    notificationsApplication();
    DesktopNotifications notifications(QDBusConnection(QStringLiteral("never-connected")));
    std::optional<Result<std::uint32_t>> sent;
    notifications.send({"Title", "Body"}, [&](Result<std::uint32_t> r) { sent.emplace(std::move(r)); });
    EXPECT_FALSE(sent);
    ASSERT_TRUE(runUntil([&] { return sent.has_value(); }));
    EXPECT_FALSE(*sent);
}

} // namespace
} // namespace fernlow::platform
