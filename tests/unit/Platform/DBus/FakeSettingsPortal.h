#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QVariant>

#include <map>
#include <string>

namespace fernlow::platform::testing {

// The settings portal as a desktop serves it on a test's bus: Read answers the settings it holds, each keyed by
// "namespace key", and the portal's NotFound error for the others; set() changes one and sends SettingChanged.
class FakeSettingsPortal : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QStringLiteral("Read") || message.arguments().size() != 2) return false;
        ++reads;
        const std::string key = message.arguments()[0].toString().toStdString() + " " +
                                message.arguments()[1].toString().toStdString();
        const auto found = settings.find(key);
        if (found == settings.end()) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("Requested setting not found")));
            return true;
        }
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(found->second))))));
        return true;
    }

    // Serves the portal's name and object on the connection.
    bool serveOn(QDBusConnection& connection) {
        return connection.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), this) &&
               connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }

    static void announce(QDBusConnection& connection, const QString& settingsNamespace, const QString& key,
                         const QVariant& value) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << settingsNamespace << key << QVariant::fromValue(QDBusVariant(value));
        connection.send(signal);
    }

    // An "accent-color" value as the portal marshals it: a structure of three doubles.
    static QVariant rgb(double red, double green, double blue) {
        QDBusArgument argument;
        argument.beginStructure();
        argument << red << green << blue;
        argument.endStructure();
        return QVariant::fromValue(argument);
    }

    std::map<std::string, QVariant> settings;
    int reads = 0;
};

} // namespace fernlow::platform::testing
