/*
 * Sends a notice as an asynchronous D-Bus call and hands the server's answer to the caller's
 * callback. Both the missing-bus answer and the real one are delivered from the event loop, never
 * from within send. Both are also tied to context_, so destroying it cancels whatever is still
 * outstanding.
 */
#include "Platform/DBus/DesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

namespace fernlow::platform {

DesktopNotifications::DesktopNotifications(QDBusConnection bus)
    : bus_(std::move(bus)), context_(std::make_unique<QObject>()) {}

// Defined here, where QObject is a complete type, as unique_ptr needs in order to delete it.
DesktopNotifications::~DesktopNotifications() = default;

QDBusMessage DesktopNotifications::message(const Notice& notice) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("fernlow"));
    // Argument order and types must give the signature susssasa{sv}i, hence the explicit integer
    // casts. The 0 asks for a new notice instead of replacing an earlier one.
    call << QStringLiteral("Fernlow") << static_cast<std::uint32_t>(0) << QStringLiteral("fernlow")
         << QString::fromStdString(notice.title) << QString::fromStdString(notice.body) << QStringList() << hints
         << static_cast<std::int32_t>(notice.timeoutMs);
    return call;
}

void DesktopNotifications::send(const Notice& notice, Done done) {
    if (!bus_.isConnected()) {
        // Answered on a later turn all the same, so that callers see one order whatever the bus.
        QTimer::singleShot(0, context_.get(), [done = std::move(done)] {
            done(Error("There is no session bus to show notices through"));
        });
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message(notice)), context_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(),
                     [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         // Deletion waits for the event loop, so the watcher can still be read
                         // below.
                         finished->deleteLater();
                         QDBusPendingReply<std::uint32_t> reply = *finished;
                         if (reply.isError()) {
                             done(Error("The desktop's notification server did not take the notice: " +
                                        reply.error().message().toStdString()));
                             return;
                         }
                         done(reply.value());
                     });
}

} // namespace fernlow::platform
