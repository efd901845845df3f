/*
 * Sends desktop notices over a private bus and checks both the Notify call that reaches the server
 * and the result handed back to the caller. A fake server on one connection records the call and
 * replies with a fixed id, while the sender uses a second connection. Results arrive through a
 * callback once the event loop runs, so each test turns the loop until its optional is filled.
 */
#include "Platform/DBus/DesktopNotifications.h"
#include "unit/Platform/DBus/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QVariantMap>

#include <gtest/gtest.h>


#include <optional>
#include <string>

namespace fernlow::platform {
namespace {

// The notification server as far as a Notify call goes: it keeps the call's arguments and answers with an id.
class FakeServer : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // False tells Qt that the call was not handled here, so other methods get no made-up
        // reply.
        if (message.member() != QStringLiteral("Notify")) return false;
        arguments = message.arguments();
        signature = message.signature().toStdString();
        // The cast fixes the D-Bus type of the reply as an unsigned 32-bit integer, the type the
        // sender's result carries.
        connection.send(message.createReply(QVariant::fromValue(static_cast<std::uint32_t>(41))));
        return true;
    }
    QVariantList arguments;
    std::string signature;
};

TEST(DesktopNotifications, TheServerGetsTheNoticeAndTheIdComesBack) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon";
    testing::busApplication();
    {
        // The connections live in an inner block so that these handles are gone before the names
        // are disconnected below; Qt keeps a connection open while a handle to it remains.
        QDBusConnection server = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "server");
        QDBusConnection client = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "client");
        ASSERT_TRUE(server.isConnected() && client.isConnected());
        DesktopNotifications notifications(client);

        // No server yet: the notice is refused, and the caller is told.
        std::optional<Result<std::uint32_t>> missing;
        notifications.send({"Title", "Body", 15000}, [&](Result<std::uint32_t> r) { missing.emplace(std::move(r)); });
        ASSERT_TRUE(testing::runUntil([&] { return missing.has_value(); }));
        EXPECT_FALSE(*missing);

        FakeServer fake;
        // The object is registered before the service name, so the name does not appear on the bus
        // with nothing behind it.
        ASSERT_TRUE(server.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &fake));
        ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
        std::optional<Result<std::uint32_t>> sent;
        notifications.send({"草地 Meadow", "Needs the X11 session", 15000},
                           [&](Result<std::uint32_t> r) { sent.emplace(std::move(r)); });
        EXPECT_FALSE(sent) << "the call does not wait";
        ASSERT_TRUE(testing::runUntil([&] { return sent.has_value(); }));
        ASSERT_TRUE(*sent) << sent->error().message;
        EXPECT_EQ(sent->value(), 41u);
        // Splits into s, u, s, s, s, as, a{sv} and i, which makes the eight arguments counted
        // below. Checking the signature catches a wrong integer type or a wrongly typed empty
        // list, which the converted values would hide.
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
    testing::busApplication();
    // No connection was ever opened under this name, so Qt gives back a disconnected one.
    DesktopNotifications notifications(QDBusConnection(QStringLiteral("never-connected")));
    std::optional<Result<std::uint32_t>> sent;
    notifications.send({"Title", "Body"}, [&](Result<std::uint32_t> r) { sent.emplace(std::move(r)); });
    // Even a failure known at once must not run the callback inside send, so callers can rely on
    // the same order of events in both outcomes.
    EXPECT_FALSE(sent);
    ASSERT_TRUE(testing::runUntil([&] { return sent.has_value(); }));
    EXPECT_FALSE(*sent);
}

} // namespace
} // namespace fernlow::platform
