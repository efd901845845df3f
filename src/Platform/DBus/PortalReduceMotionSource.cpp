/*
 * Tells whether motion should be reduced, preferring the settings portal over a fallback chosen
 * for the desktop. Construction asks the portal for a GNOME and a KDE setting. The first usable
 * answer makes the portal's value win from then on and subscribes to its change signal. If neither
 * read gives one, the fallback is watched instead, as soon as there is a listener to tell.
 */
#include "Platform/DBus/PortalReduceMotionSource.h"

#include "Platform/Qt/GnomeReduceMotionSource.h"
#include "Platform/Qt/KdeGlobalsReduceMotionSource.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>

#include <cstdlib>

namespace fernlow::platform {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
constexpr const char* gnomeNamespace = "org.gnome.desktop.interface";
constexpr const char* gnomeKey = "enable-animations";
constexpr const char* kdeNamespace = "org.kde.kdeglobals.KDE";
constexpr const char* kdeKey = "AnimationDurationFactor";

// The portal's Read answers a variant holding the value's variant; its signal carries the value's variant.
QVariant unwrapped(QVariant value) {
    for (int depth = 0; depth < 4 && value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>();
         ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

PortalReduceMotionSource::PortalReduceMotionSource(std::unique_ptr<ReduceMotionSource> fallback, QDBusConnection bus)
    : fallback_(std::move(fallback)), bus_(std::move(bus)), context_(std::make_unique<QObject>()) {
    // No listener is registered yet, so portalMissing returns without effect here; the first call
    // to watch attaches the fallback.
    if (!bus_.isConnected()) {
        portalMissing();
        return;
    }
    read(gnomeNamespace, gnomeKey);
    read(kdeNamespace, kdeKey);
}

PortalReduceMotionSource::~PortalReduceMotionSource() = default;

// Walks the colon-separated desktop names in order. "ubuntu:GNOME" yields "ubuntu", then "GNOME",
// finds no KDE and ends with the GNOME source, as an empty string does. The comparison is exact
// and case-sensitive.
std::unique_ptr<ReduceMotionSource> PortalReduceMotionSource::fallbackFor(std::string_view currentDesktop,
                                                                          std::vector<std::filesystem::path> kdeGlobals) {
    while (!currentDesktop.empty()) {
        const auto colon = currentDesktop.find(':');
        if (currentDesktop.substr(0, colon) == "KDE")
            return std::make_unique<KdeGlobalsReduceMotionSource>(std::move(kdeGlobals));
        if (colon == std::string_view::npos) break;
        currentDesktop.remove_prefix(colon + 1);
    }
    return std::make_unique<GnomeReduceMotionSource>();
}

std::unique_ptr<PortalReduceMotionSource> PortalReduceMotionSource::forThisDesktop() {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    return std::make_unique<PortalReduceMotionSource>(fallbackFor(desktop ? desktop : ""));
}

// The two settings run opposite to the result: animations enabled means not reduced, and a
// duration factor of 0 means reduced while 0.5 does not. No value means the setting is another one
// or has an unusable type, which callers must keep apart from false.
std::optional<bool> PortalReduceMotionSource::reducedBy(const std::string& settingsNamespace, const std::string& key,
                                                        const QVariant& value) {
    const QVariant plain = unwrapped(value);
    if (settingsNamespace == gnomeNamespace && key == gnomeKey && plain.typeId() == QMetaType::Bool)
        return !plain.toBool();
    if (settingsNamespace == kdeNamespace && key == kdeKey) {
        bool isNumber = false;
        const double factor = plain.toDouble(&isNumber);
        if (isNumber) return factor <= 0;
    }
    return std::nullopt;
}

bool PortalReduceMotionSource::reduced() const {
    if (portalValue_) return *portalValue_;
    return fallback_ && fallback_->reduced();
}

void PortalReduceMotionSource::watch(std::function<void()> changed) {
    changed_ = std::move(changed);
    // While reads are pending the fallback is left alone, and portalMissing returns here if they
    // fail. The flag keeps it to a single attachment; a later listener needs no new one, because
    // the lambda looks up changed_ when it runs.
    if (pendingReads_ == 0 && !portalValue_ && fallback_ && !fallbackWatched_) {
        fallbackWatched_ = true;
        fallback_->watch([this] {
            // Once the portal has given a value, reduced() no longer consults the fallback, so its
            // changes are not passed on.
            if (!portalValue_ && changed_) changed_();
        });
    }
}

void PortalReduceMotionSource::read(const char* settingsNamespace, const char* key) {
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << QString::fromLatin1(settingsNamespace) << QString::fromLatin1(key);
    ++pendingReads_;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), context_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(),
                     [this, ns = std::string(settingsNamespace), k = std::string(key)](QDBusPendingCallWatcher* done) {
                         done->deleteLater();
                         --pendingReads_;
                         const QDBusMessage reply = done->reply();
                         std::optional<bool> value;
                         if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                             value = reducedBy(ns, k, reply.arguments().front());
                         // One failed read decides nothing while the other is pending. Only when
                         // the last one fails, and no earlier one gave a value, does the fallback
                         // take over.
                         if (value) take(*value);
                         else if (pendingReads_ == 0 && !portalValue_) portalMissing();
                     });
}

void PortalReduceMotionSource::take(bool reduced) {
    // Must be read before portalValue_ is set, as it may still come from the fallback. If the
    // fallback said true and the portal answers true, the source changes but the listener is not
    // called. If both reads are usable, the later answer stands.
    const bool before = this->reduced();
    const bool first = !portalValue_;
    portalValue_ = reduced;
    if (first) {
        // From the first answer on the portal is followed; its signal tells every later change.
        bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(settingChanged(QString, QString, QDBusVariant)));
    }
    if (before != reduced && changed_) changed_();
}

void PortalReduceMotionSource::settingChanged(const QString& settingsNamespace, const QString& key,
                                              const QDBusVariant& value) {
    const std::optional<bool> reduced = reducedBy(settingsNamespace.toStdString(), key.toStdString(), value.variant());
    // An unusable value leaves the last one in force, and a repeated one is not announced.
    if (!reduced || reduced == portalValue_) return;
    portalValue_ = reduced;
    if (changed_) changed_();
}

void PortalReduceMotionSource::portalMissing() {
    // Without a listener there is nobody to tell, and a later watch call attaches the fallback
    // itself.
    if (!changed_ || !fallback_ || fallbackWatched_) return;
    // Moves the callback out and lets watch store it again, which keeps the attaching in one
    // place. No read is pending and no portal value is set by now, so watch does attach.
    watch(std::move(changed_));
    // The fallback may have learnt its value while nobody listened to it; whoever read it before reads it again.
    if (changed_) changed_();
}

} // namespace fernlow::platform
