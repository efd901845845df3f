#pragma once

#include "Platform/ReduceMotionSource.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QVariant;

namespace fernlow::platform {

// The desktop's reduce-motion preference through the settings portal (org.freedesktop.portal.Settings), which GNOME
// and KDE both serve on the session bus: GNOME's org.gnome.desktop.interface enable-animations (false: reduced) and
// KDE's org.kde.kdeglobals.KDE AnimationDurationFactor (0: reduced). It is read once without waiting and followed
// through the portal's SettingChanged signal, so no settings tool runs. Until the portal answers, and where there is
// none, the fallback source answers, and only then is the fallback watched. Main thread only.
class PortalReduceMotionSource final : public QObject, public ReduceMotionSource {
    Q_OBJECT
public:
    explicit PortalReduceMotionSource(std::unique_ptr<ReduceMotionSource> fallback,
                                      QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalReduceMotionSource() override;
    PortalReduceMotionSource(const PortalReduceMotionSource&) = delete;
    PortalReduceMotionSource& operator=(const PortalReduceMotionSource&) = delete;

    bool reduced() const override;
    void watch(std::function<void()> changed) override;

    // What a setting of the portal says about reduced motion; none for a setting that says nothing about it.
    static std::optional<bool> reducedBy(const std::string& settingsNamespace, const std::string& key,
                                         const QVariant& value);
    // The source that answers where there is no portal, by the running desktop ($XDG_CURRENT_DESKTOP, a list
    // split by colons): kdeglobals on KDE (the given files, else the environment's), GNOME's settings elsewhere.
    static std::unique_ptr<ReduceMotionSource> fallbackFor(std::string_view currentDesktop,
                                                           std::vector<std::filesystem::path> kdeGlobals = {});
    // The portal over the fallback of the desktop this process runs in.
    static std::unique_ptr<PortalReduceMotionSource> forThisDesktop();
    // Whether the portal has answered with a setting of its own.
    bool followsPortal() const { return portalValue_.has_value(); }

private slots:
    // The portal's SettingChanged signal.
    void settingChanged(const QString& settingsNamespace, const QString& key, const QDBusVariant& value);

private:
    void read(const char* settingsNamespace, const char* key);
    void take(bool reduced);
    void portalMissing();

    std::unique_ptr<ReduceMotionSource> fallback_;
    QDBusConnection bus_;
    std::unique_ptr<QObject> context_;
    std::optional<bool> portalValue_;
    std::function<void()> changed_;
    int pendingReads_ = 0;
    bool fallbackWatched_ = false;
};

} // namespace fernlow::platform
