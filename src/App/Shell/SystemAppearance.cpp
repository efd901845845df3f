#include "App/Shell/SystemAppearance.h"

#include <QApplication>
#include <QStyle>

namespace fernlow::app {

namespace {

bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

// A dark palette of neutral greys, for a desktop that asks for dark while Qt's platform theme gave a light one.
QPalette darkPalette() {
    QPalette p;
    const QColor window(0x2b, 0x2d, 0x30);
    const QColor base(0x1f, 0x21, 0x23);
    const QColor text(0xe8, 0xe8, 0xe6);
    const QColor disabledText(0x7d, 0x7f, 0x82);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x27, 0x29, 0x2b));
    p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3c, 0x40));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x35, 0x37, 0x3b));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xff, 0x6b, 0x6b));
    p.setColor(QPalette::Light, QColor(0x4a, 0x4c, 0x50));
    p.setColor(QPalette::Midlight, QColor(0x3e, 0x40, 0x44));
    p.setColor(QPalette::Mid, QColor(0x24, 0x26, 0x28));
    p.setColor(QPalette::Dark, QColor(0x18, 0x19, 0x1b));
    p.setColor(QPalette::Shadow, QColor(0x0a, 0x0a, 0x0a));
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x8e, 0xd9));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x7c, 0xb8, 0xf0));
    p.setColor(QPalette::LinkVisited, QColor(0xb8, 0x9c, 0xf0));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    return p;
}

} // namespace

SystemAppearance::SystemAppearance(QDBusConnection bus)
    : portal_(std::move(bus)), toolkit_(QApplication::palette()) {
    portal_.watch([this] { apply(); });
}

SystemAppearance::~SystemAppearance() {
    // The palette the toolkit gave is left behind, so that nothing points at a look nobody follows any more.
    if (applied_) QApplication::setPalette(toolkit_);
}

QPalette SystemAppearance::paletteFor(const QPalette& toolkit, const QPalette& light,
                                      platform::PortalAppearance::ColorScheme scheme,
                                      const std::optional<QColor>& accent) {
    using Scheme = platform::PortalAppearance::ColorScheme;
    QPalette result = toolkit;
    switch (scheme) {
    case Scheme::noPreference:
        break;
    case Scheme::dark:
        if (!isDark(toolkit)) result = darkPalette();
        break;
    case Scheme::light:
        if (isDark(toolkit)) result = isDark(light) ? QPalette(Qt::white) : light;
        break;
    }
    if (accent && accent->isValid()) {
        // The text on the accent is black or white by how bright the accent looks (its luma), as the desktops do:
        // a yellow of middling lightness still wants black.
        const double luma = 0.2126 * accent->redF() + 0.7152 * accent->greenF() + 0.0722 * accent->blueF();
        const QColor on = luma > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            result.setColor(group, QPalette::Highlight, *accent);
            result.setColor(group, QPalette::HighlightedText, on);
        }
    }
    return result;
}

void SystemAppearance::apply() {
    const QPalette light = QApplication::style() ? QApplication::style()->standardPalette() : QPalette(Qt::white);
    QApplication::setPalette(paletteFor(toolkit_, light, portal_.colorScheme(), portal_.accent()));
    applied_ = true;
}

} // namespace fernlow::app
