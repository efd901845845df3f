/*
 * Turns D-Bus signals and property replies into the sleep, lock, session and power events that
 * SystemEvents delivers. The constructor subscribes on the system and session buses and starts
 * asynchronous reads of the current state, so answers arrive later through the event loop. Signals
 * and replies meet in the same setters, which compare with the last known state and deliver only
 * on a change. The logind session's path has to be known before its signals can be subscribed to,
 * so findSession, findSessionOfUser and watchSession form a chain of replies.
 */
#include "Platform/DBus/SystemEventsDBus.h"

#include "Platform/DBus/LogindSleepInhibitor.h"
#include "Platform/Log.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include <unistd.h>

namespace fernlow::platform {

namespace {

constexpr std::string_view logCategory = "system";

const QString login1Service = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString login1Manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString login1Session = QStringLiteral("org.freedesktop.login1.Session");
const QString login1User = QStringLiteral("org.freedesktop.login1.User");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The interface doubles as the lookup key: powerProfilesChanged gets only an interface name and
// finds the service and path to ask again through it.
struct PowerProfilesName {
    QString service;
    QString path;
    QString interface;
};

// power-profiles-daemon moved under UPower's name in 0.20 and keeps the old one for older clients.
const PowerProfilesName powerProfilesNames[] = {
    {QStringLiteral("org.freedesktop.UPower.PowerProfiles"), QStringLiteral("/org/freedesktop/UPower/PowerProfiles"),
     QStringLiteral("org.freedesktop.UPower.PowerProfiles")},
    {QStringLiteral("net.hadess.PowerProfiles"), QStringLiteral("/net/hadess/PowerProfiles"),
     QStringLiteral("net.hadess.PowerProfiles")},
};

struct ScreenSaverName {
    QString service;
    QString path;
    QString interface;
};

// The first two entries differ only in their object path. A subscription matches one exact path,
// so both are needed to hear the signal from either; a repeat on the second is dropped by
// setLocked.
const ScreenSaverName screenSaverNames[] = {
    {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
     QStringLiteral("org.freedesktop.ScreenSaver")},
    {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/ScreenSaver"),
     QStringLiteral("org.freedesktop.ScreenSaver")},
    {QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver"),
     QStringLiteral("org.gnome.ScreenSaver")},
};

void debug(const QString& message) { logDebug(logCategory, message.toStdString()); }

// Runs the handler with the reply once it comes, unless the context is gone by then.
template <class Handler> void whenAnswered(QDBusConnection bus, const QDBusMessage& call, QObject* context, Handler handler) {
    // The watcher is a child of the context, and the context is also the receiver of the
    // connection. Destroying the context therefore ends both, which is what lets handlers capture
    // this.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, handler]() {
        // Deleted later, not at once, because this runs inside the watcher's own signal and the
        // next line still reads its reply.
        watcher->deleteLater();
        handler(watcher->reply());
    });
}

// Only builds the message; whenAnswered sends it. The message is addressed to the Properties
// interface, while the interface that owns the property travels as the first argument.
QDBusMessage propertyCall(const QString& service, const QString& path, const QString& interface,
                          const QString& name) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Get"));
    call << interface << name;
    return call;
}

// The value of a Properties.Get reply; invalid when the call failed.
QVariant propertyValue(const QDBusMessage& reply) {
    // A failed call comes back as an error message, which has a type of its own. Get wraps its
    // result in a variant, so the value has to be unwrapped once more before its type can be
    // checked.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

} // namespace

SystemEventsDBus::SystemEventsDBus(QObject* parent, std::unique_ptr<SleepInhibitor> inhibitor)
    : QObject(parent), inhibitor_(std::move(inhibitor)) {
    // Has to be settled before the SleepWatch below is built from *inhibitor_. The header declares
    // the watch after the inhibitor, so it is also destroyed first.
    if (!inhibitor_) inhibitor_ = std::make_unique<LogindSleepInhibitor>();
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        // SLOT takes the signature as text: a change to a slot's parameters has to be repeated
        // here, or the connection fails at run time instead of at compile time.
        if (!system.connect(login1Service, login1Path, login1Manager, QStringLiteral("PrepareForSleep"), this,
                            SLOT(prepareForSleep(bool)))) {
            debug(QStringLiteral("cannot listen to logind's PrepareForSleep: %1").arg(system.lastError().message()));
        } else {
            // Made only when the subscription succeeded, since PrepareForSleep is the signal that
            // drives the watch.
            sleepWatch_ = std::make_unique<SleepWatch>(*inhibitor_);
        }
        findSession();
        // Both names are subscribed to and read. Where one daemon answers under both, the second
        // report finds lowPower_ already right and delivers nothing. Subscribing before reading
        // means that a change between the two is still heard.
        for (const PowerProfilesName& name : powerProfilesNames) {
            system.connect(name.service, name.path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                           SLOT(powerProfilesChanged(QString, QVariantMap, QStringList)));
            readPowerProfile(name.service, name.path, name.interface);
        }
    } else {
        debug(QStringLiteral("no system bus: sleep, session and power changes go unnoticed"));
    }

    // Independent of the system bus: without logind, the screen saver alone can still report lock
    // and unlock.
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        for (const ScreenSaverName& name : screenSaverNames) {
            if (!session.connect(name.service, name.path, name.interface, QStringLiteral("ActiveChanged"), this,
                                 SLOT(screenSaverActiveChanged(bool)))) {
                debug(QStringLiteral("cannot listen to %1: %2").arg(name.service, session.lastError().message()));
            }
        }
    } else {
        debug(QStringLiteral("no session bus: the screen saver's lock goes unnoticed"));
    }
}

SystemEventsDBus::~SystemEventsDBus() = default;

void SystemEventsDBus::findSession() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(login1Service, login1Path, login1Manager, QStringLiteral("GetSessionByPID"));
    // The method takes an unsigned 32-bit number. pid_t is signed, and streaming it as it is would
    // give the argument another D-Bus type than the method expects.
    call << static_cast<quint32>(::getpid());
    whenAnswered(QDBusConnection::systemBus(), call, this, [this](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            QString path = reply.arguments().constFirst().value<QDBusObjectPath>().path();
            if (!path.isEmpty()) {
                watchSession(path);
                return;
            }
        }
        // Started outside any session (by the user's service manager, say): the user's graphical session is the one.
        debug(QStringLiteral("this process is in no logind session (%1); using the user's display session")
                  .arg(reply.errorMessage()));
        findSessionOfUser();
    });
}

void SystemEventsDBus::findSessionOfUser() {
    // The path ending in "self" is logind's alias for the user who makes the call, so no user id
    // has to be looked up.
    QDBusMessage call = propertyCall(login1Service, QStringLiteral("/org/freedesktop/login1/user/self"), login1User,
                                     QStringLiteral("Display"));
    whenAnswered(QDBusConnection::systemBus(), call, this, [this](const QDBusMessage& reply) {
        QVariant value = propertyValue(reply);
        // A structure arrives still marshalled, as a QDBusArgument. A failed call gives an invalid
        // QVariant, which cannot convert either, so both cases end here.
        if (!value.canConvert<QDBusArgument>()) {
            debug(QStringLiteral("no logind session found: lock and session changes come from the screen saver only"));
            return;
        }
        // Display is a (session id, session path) pair; an empty id means the user has no display session.
        const QDBusArgument argument = value.value<QDBusArgument>();
        QString id;
        QDBusObjectPath path;
        // The argument must be const: the const overloads of beginStructure and endStructure read,
        // the others write. The fields have to be taken in the order in which they were sent, id
        // before path.
        argument.beginStructure();
        argument >> id >> path;
        argument.endStructure();
        // An object path on the bus cannot be empty, so "/" is how a missing session is written.
        if (id.isEmpty() || path.path().isEmpty() || path.path() == QStringLiteral("/")) {
            debug(QStringLiteral("the user has no display session"));
            return;
        }
        watchSession(path.path());
    });
}

void SystemEventsDBus::watchSession(const QString& path) {
    // Stored first, because readSessionProperty returns at once while the path is empty. The
    // subscriptions come before the reads, so a change that falls between them arrives as a
    // signal.
    sessionPath_ = path;
    QDBusConnection system = QDBusConnection::systemBus();
    system.connect(login1Service, path, login1Session, QStringLiteral("Lock"), this, SLOT(sessionLocked()));
    system.connect(login1Service, path, login1Session, QStringLiteral("Unlock"), this, SLOT(sessionUnlocked()));
    system.connect(login1Service, path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                   SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
    debug(QStringLiteral("watching logind session %1").arg(path));
    // A program started into a locked or switched-out session hears so now.
    readSessionProperty(QStringLiteral("Active"));
    readSessionProperty(QStringLiteral("LockedHint"));
}

void SystemEventsDBus::readSessionProperty(const QString& name) {
    if (sessionPath_.isEmpty()) return;
    QDBusMessage call = propertyCall(login1Service, sessionPath_, login1Session, name);
    // The name is captured by value, since the reply arrives after this method has returned and
    // the caller's string may be gone.
    whenAnswered(QDBusConnection::systemBus(), call, this, [this, name](const QDBusMessage& reply) {
        QVariant value = propertyValue(reply);
        if (!value.isValid()) {
            debug(QStringLiteral("cannot read the session's %1: %2").arg(name, reply.errorMessage()));
            return;
        }
        applySessionProperty(name, value);
    });
}

void SystemEventsDBus::applySessionProperty(const QString& name, const QVariant& value) {
    // Strict on purpose of type: a value that is not a bool is ignored, not converted. Names other
    // than the two below fall through without effect, so sessionPropertiesChanged can pass on
    // whatever changed.
    if (value.typeId() != QMetaType::Bool) return;
    if (name == QStringLiteral("Active")) setSessionActive(value.toBool());
    if (name == QStringLiteral("LockedHint")) setLocked(value.toBool());
}

void SystemEventsDBus::readPowerProfile(const QString& service, const QString& path, const QString& interface) {
    QDBusMessage call = propertyCall(service, path, interface, QStringLiteral("ActiveProfile"));
    // A service that is not there answers with an error, which is only logged and leaves lowPower_
    // as it was.
    whenAnswered(QDBusConnection::systemBus(), call, this, [this, service](const QDBusMessage& reply) {
        QVariant value = propertyValue(reply);
        if (!value.isValid()) {
            debug(QStringLiteral("no power profile from %1: %2").arg(service, reply.errorMessage()));
            return;
        }
        if (value.typeId() == QMetaType::QString) applyPowerProfile(value.toString());
    });
}

void SystemEventsDBus::applyPowerProfile(const QString& profile) {
    // Only the step into or out of "power-saver" counts. From "balanced" to "performance" saving
    // stays false and nothing is delivered; from "balanced" to "power-saver" it flips and one
    // event goes out. The field is set before deliver, so an observer that calls lowPowerMode()
    // sees the new value.
    bool saving = profile == QStringLiteral("power-saver");
    if (saving == lowPower_) return;
    lowPower_ = saving;
    deliver(Event::powerChanged);
}

void SystemEventsDBus::prepareForSleep(bool start) {
    if (!sleepWatch_) {
        setSleeping(start);
        return;
    }
    // The change of state goes along as a callback, so that the watch can place it in relation to
    // the sleep hold. start is true before sleep and false after waking.
    sleepWatch_->preparing(start, [this, start] { setSleeping(start); });
}

void SystemEventsDBus::sessionLocked() { setLocked(true); }

void SystemEventsDBus::sessionUnlocked() { setLocked(false); }

void SystemEventsDBus::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                const QStringList& invalidated) {
    // The signal names the interface whose properties changed, and an object can have several, so
    // a property of the same name elsewhere must not be taken for the session's.
    if (interface != login1Session) return;
    for (auto it = changed.constBegin(); it != changed.constEnd(); ++it) applySessionProperty(it.key(), it.value());
    // Invalidated properties are announced without their new value, so the two that matter here
    // are asked for again.
    for (const QString& name : invalidated) {
        if (name == QStringLiteral("Active") || name == QStringLiteral("LockedHint")) readSessionProperty(name);
    }
}

void SystemEventsDBus::screenSaverActiveChanged(bool active) { setLocked(active); }

void SystemEventsDBus::powerProfilesChanged(const QString& interface, const QVariantMap& changed,
                                            const QStringList& invalidated) {
    const PowerProfilesName* name = nullptr;
    for (const PowerProfilesName& candidate : powerProfilesNames) {
        if (candidate.interface == interface) name = &candidate;
    }
    if (!name) return;
    // A value sent along is used directly; a new read is made only when the profile was merely
    // invalidated.
    if (auto it = changed.constFind(QStringLiteral("ActiveProfile")); it != changed.constEnd()) {
        if (it.value().typeId() == QMetaType::QString) applyPowerProfile(it.value().toString());
    } else if (invalidated.contains(QStringLiteral("ActiveProfile"))) {
        readPowerProfile(name->service, name->path, name->interface);
    }
}

void SystemEventsDBus::setSleeping(bool sleeping) {
    // Starts as awake, so a wake report with no sleep before it delivers nothing.
    if (sleeping == sleeping_) return;
    sleeping_ = sleeping;
    debug(sleeping ? QStringLiteral("the machine goes to sleep") : QStringLiteral("the machine woke up"));
    deliver(sleeping ? Event::sleep : Event::wake);
}

void SystemEventsDBus::setLocked(bool locked) {
    // All lock sources share this one flag, and the latest report decides. If the Lock signal,
    // LockedHint and the screen saver tell of the same lock, the first delivers Event::lock and
    // the other two return here.
    if (locked == locked_) return;
    locked_ = locked;
    debug(locked ? QStringLiteral("the screen was locked") : QStringLiteral("the screen was unlocked"));
    deliver(locked ? Event::lock : Event::unlock);
}

void SystemEventsDBus::setSessionActive(bool active) {
    // Starts as true, so the first read of Active is silent in a session that has the console and
    // delivers sessionInactive in one that is switched out.
    if (active == sessionActive_) return;
    sessionActive_ = active;
    debug(active ? QStringLiteral("this login took the console") : QStringLiteral("another login took the console"));
    deliver(active ? Event::sessionActive : Event::sessionInactive);
}

} // namespace fernlow::platform
