/*
 * Checks how the application's palette follows the desktop's colour scheme and accent. The first
 * test needs no bus: it passes palettes, a scheme and an optional accent to a static function and
 * looks at the colours that come back. The second puts a fake settings portal and the real
 * follower on two connections of one private bus, so a setting travels from the portal through the
 * follower to a panel that is already open. It changes the application-wide palette, which has to
 * be back once the follower is destroyed.
 */
#include "App/Shell/SystemAppearance.h"

#include "App/Widgets/MeadowStyle.h"
#include "unit/App/AppTestSupport.h"
#include "unit/Platform/DBus/FakeSettingsPortal.h"
#include "unit/Platform/DBus/PrivateBus.h"

#include <QApplication>
#include <QDBusConnection>
#include <QWidget>

#include <gtest/gtest.h>

namespace fernlow::app {
namespace {

using Scheme = platform::PortalAppearance::ColorScheme;
using platform::testing::FakeSettingsPortal;

// Lightness runs from 0 to 255, so the light window colour 0xf4 (244) counts as light and 0x28
// (40) as dark.
bool dark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

TEST(SystemAppearance, ThePaletteTakesTheDesktopsSchemeAndAccent) {
    const QPalette light(QColor(0xef, 0xef, 0xef), QColor(0xf4, 0xf4, 0xf4));
    QPalette darkToolkit(QColor(0x30, 0x30, 0x30), QColor(0x28, 0x28, 0x28));
    darkToolkit.setColor(QPalette::Window, QColor(0x28, 0x28, 0x28));
    struct Case {
        const char* name;
        QPalette toolkit;
        Scheme scheme;
        bool dark;
    };
    const Case cases[] = {
        {"light toolkit, no preference", light, Scheme::noPreference, false},
        {"light toolkit, dark asked", light, Scheme::dark, true},
        {"light toolkit, light asked", light, Scheme::light, false},
        {"dark toolkit, no preference", darkToolkit, Scheme::noPreference, true},
        {"dark toolkit, light asked", darkToolkit, Scheme::light, false},
        {"dark toolkit, dark asked", darkToolkit, Scheme::dark, true},
    };
    for (const Case& c : cases) {
        const QPalette plain = SystemAppearance::paletteFor(c.toolkit, light, c.scheme, std::nullopt);
        EXPECT_EQ(dark(plain), c.dark) << c.name;
        // Text stays legible on the window whichever way the scheme went.
        EXPECT_GT(std::abs(plain.color(QPalette::WindowText).lightness() - plain.color(QPalette::Window).lightness()), 100)
            << c.name;
        // A scheme the toolkit already has keeps the toolkit's own palette.
        if (dark(c.toolkit) == c.dark) {
            // Four rows get here. The two that cross over, a light toolkit asked for dark and a
            // dark one asked for light, have to take their window colour from elsewhere.
            EXPECT_EQ(plain.color(QPalette::Window), c.toolkit.color(QPalette::Window)) << c.name;
        }
    }

    const QColor yellow(0xf5, 0xc2, 0x11);
    const QColor purple(0x91, 0x41, 0xac);
    const QPalette accented = SystemAppearance::paletteFor(light, light, Scheme::light, yellow);
    EXPECT_EQ(accented.color(QPalette::Active, QPalette::Highlight), yellow);
    EXPECT_EQ(accented.color(QPalette::Inactive, QPalette::Highlight), yellow);
    // The text on the accent has to contrast with it: black on the yellow, white on the purple
    // below.
    EXPECT_EQ(accented.color(QPalette::Active, QPalette::HighlightedText), QColor(Qt::black));
    EXPECT_EQ(SystemAppearance::paletteFor(light, light, Scheme::dark, purple).color(QPalette::HighlightedText),
              QColor(Qt::white));
    EXPECT_EQ(SystemAppearance::paletteFor(light, light, Scheme::noPreference, std::nullopt).color(QPalette::Highlight),
              light.color(QPalette::Highlight));
}

TEST(SystemAppearance, AnOpenPanelRestylesWhenTheDesktopSwitches) {
    testing::application();
    platform::testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon";
    const QPalette before = QApplication::palette();
    {
        QDBusConnection desktop = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "app-look-desktop");
        QDBusConnection program = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "app-look-program");
        ASSERT_TRUE(desktop.isConnected() && program.isConnected());
        FakeSettingsPortal portal;
        const bool startsDark = dark(before);
        // In the portal's setting 1 asks for dark and 2 for light. Asking for the opposite of the
        // starting palette makes the change visible on a light and on a dark test machine alike.
        portal.settings["org.freedesktop.appearance color-scheme"] = QVariant(startsDark ? 2u : 1u);
        portal.settings["org.freedesktop.appearance accent-color"] = FakeSettingsPortal::rgb(0.9, 0.3, 0.1);
        ASSERT_TRUE(portal.serveOn(desktop));

        QWidget panel;
        panel.resize(200, 100);
        panel.show();
        // Made after the panel is shown, so the panel can get the new look only by being restyled
        // while open.
        SystemAppearance appearance(program);
        ASSERT_TRUE(testing::runEventsUntil([&] { return appearance.portal().settled(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(MeadowStyle::isDark(panel), !startsDark);
        EXPECT_EQ(panel.palette().color(QPalette::Highlight), QColor::fromRgbF(0.9f, 0.3f, 0.1f));

        // The announcement asks for the starting scheme again, so the panel has to switch a second
        // time, now through the change signal and not the first read.
        FakeSettingsPortal::announce(desktop, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                     QVariant(startsDark ? 1u : 2u));
        EXPECT_TRUE(testing::runEventsUntil([&] { return MeadowStyle::isDark(panel) == startsDark; }));
        desktop.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    // Qt keeps a named connection until it is dropped by name. This comes after the block so that
    // the follower using the connection is gone first.
    QDBusConnection::disconnectFromBus(QStringLiteral("app-look-desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("app-look-program"));
    // The toolkit's palette is back once nobody follows the desktop.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), before.color(QPalette::Window));
}

} // namespace
} // namespace fernlow::app
