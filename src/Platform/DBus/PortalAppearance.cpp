/*
 * Keeps the desktop's colour scheme and accent as last told by the settings portal. Construction
 * sends one read per key, and the first answer of either kind also subscribes to the change
 * signal. Answers and signals meet in one method, which converts the value, stores it if it
 * differs and then calls the watcher. Everything after construction is driven by the event loop,
 * so the defaults stand until it runs.
 */
#include "Platform/DBus/PortalAppearance.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariant>

#include <array>

namespace fernlow::platform {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString schemeKey = QStringLiteral("color-scheme");
const QString accentKey = QStringLiteral("accent-color");

// Read answers the value's variant inside a variant; the signal carries the value's variant. A peer may nest
// deeper, which is unwrapped only a few levels.
QVariant unwrapped(QVariant value) {
    // Read's double wrapping takes two turns. A value still wrapped after four is returned as it
    // is, and both converters then treat it as saying nothing.
    for (int depth = 0; depth < 4 && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

// Without a bus no read is counted, so settled() is true from the start. Otherwise both are
// counted before the event loop can deliver an answer, so it cannot turn true between them.
PortalAppearance::PortalAppearance(QDBusConnection bus) : bus_(std::move(bus)), context_(std::make_unique<QObject>()) {
    if (!bus_.isConnected()) return;
    read(schemeKey);
    read(accentKey);
}

PortalAppearance::~PortalAppearance() {
    if (listening_)
        bus_.disconnect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                        SLOT(settingChanged(QString, QString, QDBusVariant)));
}

void PortalAppearance::watch(std::function<void()> changed) { changed_ = std::move(changed); }

PortalAppearance::ColorScheme PortalAppearance::schemeFrom(const QVariant& value) {
    const QVariant plain = unwrapped(value);
    // Any of these integer widths is accepted, not just one. A 3, a string or a bool ends as
    // noPreference.
    switch (plain.typeId()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const qlonglong number = plain.toLongLong();
        if (number == 1) return ColorScheme::dark;
        if (number == 2) return ColorScheme::light;
        return ColorScheme::noPreference;
    }
    }
    return ColorScheme::noPreference;
}

std::optional<QColor> PortalAppearance::accentFrom(const QVariant& value) {
    const QVariant plain = unwrapped(value);
    // Qt delivers a structure it has no registered type for as a QDBusArgument still to be read.
    // The signature is checked before extraction, which relies on finding three doubles.
    if (plain.userType() != qMetaTypeId<QDBusArgument>()) return std::nullopt;
    const QDBusArgument argument = plain.value<QDBusArgument>();
    if (argument.currentSignature() != QStringLiteral("(ddd)")) return std::nullopt;
    std::array<double, 3> channels{};
    argument.beginStructure();
    for (double& channel : channels) argument >> channel;
    argument.endStructure();
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too. 1.0
    // passes; one channel of -1.0 discards the whole colour.
    for (const double channel : channels)
        if (!(channel >= 0.0 && channel <= 1.0)) return std::nullopt;
    return QColor::fromRgbF(static_cast<float>(channels[0]), static_cast<float>(channels[1]),
                            static_cast<float>(channels[2]));
}

void PortalAppearance::read(const QString& key) {
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << appearanceNamespace << key;
    ++pendingReads_;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), context_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(), [this, key](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        // Counted down before take, so that a watcher called for the last answer already sees
        // settled() as true.
        --pendingReads_;
        const QDBusMessage reply = done->reply();
        // Once the bus has answered, the portal's changes are followed (only from whoever owns its name); a portal
        // that is there but lacks a key may still announce it later.
        if (!listening_) {
            listening_ = true;
            bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                         SLOT(settingChanged(QString, QString, QDBusVariant)));
        }
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) take(key, reply.arguments().front());
    });
}

// Only a real change reaches the watcher: a read giving 2 followed by a signal carrying 2 calls it
// once. An accent that cannot be used clears the earlier one, which counts as a change.
void PortalAppearance::take(const QString& key, const QVariant& value) {
    if (key == schemeKey) {
        const ColorScheme scheme = schemeFrom(value);
        if (scheme == scheme_) return;
        scheme_ = scheme;
    } else if (key == accentKey) {
        const std::optional<QColor> accent = accentFrom(value);
        if (accent == accent_) return;
        accent_ = accent;
    } else {
        return;
    }
    if (changed_) changed_();
}

void PortalAppearance::settingChanged(const QString& settingsNamespace, const QString& key, const QDBusVariant& value) {
    // The subscription is not limited to one namespace, so other settings arrive here too; take
    // ignores the remaining unknown keys.
    if (settingsNamespace != appearanceNamespace) return;
    take(key, value.variant());
}

} // namespace fernlow::platform
