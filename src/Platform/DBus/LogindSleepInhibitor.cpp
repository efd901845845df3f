/*
 * Holds a logind delay lock by keeping the descriptor that an asynchronous Inhibit call returns. A
 * generation counter ties each answer to the period between releases in which it was asked for, so
 * a late answer cannot bring back a lock already given up.
 */
#include "Platform/DBus/LogindSleepInhibitor.h"

#include "Platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace fernlow::platform {

LogindSleepInhibitor::LogindSleepInhibitor(QObject* parent) : QObject(parent) {}

LogindSleepInhibitor::~LogindSleepInhibitor() = default;

void LogindSleepInhibitor::take() {
    if (held() || asking_) return;
    QDBusConnection system = QDBusConnection::systemBus();
    if (!system.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Fernlow")
         << QStringLiteral("Telling friends the pasture goes to sleep") << QStringLiteral("delay");
    // Blocks a second ask while this one is under way, since held() stays false until the answer
    // arrives.
    asking_ = true;
    const std::uint64_t asked = generation_;
    auto* watcher = new QDBusPendingCallWatcher(system.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, asked] {
        watcher->deleteLater();
        // Asked at generation 0 and released to 1, an answer is dropped here. The test comes
        // before asking_ is cleared, so that a stale answer leaves a newer ask marked as running.
        if (asked != generation_) return;
        asking_ = false;
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        if (reply.isError()) {
            logDebug("system", "no sleep delay from logind: " + reply.error().message().toStdString());
            return;
        }
        lock_ = reply.value();
    });
}

void LogindSleepInhibitor::release() {
    generation_ += 1;
    asking_ = false;
    // The descriptor closes with the last copy, which lets logind go on.
    lock_ = QDBusUnixFileDescriptor();
}

} // namespace fernlow::platform
