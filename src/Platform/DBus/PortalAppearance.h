#pragma once

#include <QColor>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QVariant;

namespace fernlow::platform {

// The desktop's own look as the settings portal (org.freedesktop.portal.Settings) tells it under
// org.freedesktop.appearance: "color-scheme" (the user prefers dark, light, or says nothing) and "accent-color"
// (the user's chosen highlight colour, when the desktop has one). Both are read once without waiting and followed
// through the portal's SettingChanged signal. Until the portal answers, and where there is none, nothing is known
// and the toolkit's own palette stands. Main thread only.
class PortalAppearance final : public QObject {
    Q_OBJECT
public:
    enum class ColorScheme { noPreference, dark, light };

    explicit PortalAppearance(QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalAppearance() override;
    PortalAppearance(const PortalAppearance&) = delete;
    PortalAppearance& operator=(const PortalAppearance&) = delete;

    // The scheme the desktop asks for; no preference until the portal has said otherwise.
    ColorScheme colorScheme() const { return scheme_; }
    // The desktop's accent; none until the portal names one in range.
    std::optional<QColor> accent() const { return accent_; }
    // Whether both reads have been answered (with a value or an error), so that what is known now is all there is.
    bool settled() const { return pendingReads_ == 0; }
    // Calls `changed` on the main loop whenever the scheme or the accent changes, for the life of the object.
    void watch(std::function<void()> changed);

    // The portal's "color-scheme" value: 1 dark, 2 light; anything else says nothing.
    static ColorScheme schemeFrom(const QVariant& value);
    // The portal's "accent-color" value, an (ddd) of sRGB channels in [0, 1]; a channel outside that range (the
    // portal's way of saying there is none) or a value of another shape gives none.
    static std::optional<QColor> accentFrom(const QVariant& value);

private slots:
    void settingChanged(const QString& settingsNamespace, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& key);
    void take(const QString& key, const QVariant& value);

    QDBusConnection bus_;
    std::unique_ptr<QObject> context_;
    ColorScheme scheme_ = ColorScheme::noPreference;
    std::optional<QColor> accent_;
    std::function<void()> changed_;
    int pendingReads_ = 0;
    bool listening_ = false;
};

} // namespace fernlow::platform
