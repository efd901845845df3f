#pragma once

#include "Platform/DBus/PortalAppearance.h"

#include <QColor>
#include <QDBusConnection>
#include <QPalette>

#include <optional>

namespace fernlow::app {

// The application's palette follows the desktop's light or dark preference and its accent colour as the settings
// portal tells them, at start and on every change, so that the panels (which read light or dark from the palette's
// window colour, and the system accent from its highlight) restyle while they are open. Where the portal says
// nothing, the palette the toolkit's platform theme gave at start stands, which is what a desktop without the
// portal has configured for Qt. Made after the QApplication; main thread only.
class SystemAppearance {
public:
    explicit SystemAppearance(QDBusConnection bus = QDBusConnection::sessionBus());
    ~SystemAppearance();
    SystemAppearance(const SystemAppearance&) = delete;
    SystemAppearance& operator=(const SystemAppearance&) = delete;

    // The palette for a scheme and an accent over the one the toolkit gave: its own for no preference, the
    // style's light palette or a dark palette of our own when the toolkit's is the other kind, and the accent as
    // the highlight with a legible text on it.
    static QPalette paletteFor(const QPalette& toolkit, const QPalette& light,
                               platform::PortalAppearance::ColorScheme scheme, const std::optional<QColor>& accent);
    const platform::PortalAppearance& portal() const { return portal_; }

private:
    void apply();

    platform::PortalAppearance portal_;
    QPalette toolkit_;
    bool applied_ = false;
};

} // namespace fernlow::app
