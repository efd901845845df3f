/*
 * Checks that PortalAppearance reads the colour scheme and accent from the settings portal,
 * follows SettingChanged, and reports no preference and no accent when no portal answers. The
 * scheme table calls the static schemeFrom directly; the tests with a portal put the fake on one
 * connection of a private bus and the object under test on another. The fake needs its settings
 * and its place on the bus before the object is built, because the constructor starts the reads.
 */
#include "Platform/DBus/PortalAppearance.h"
#include "unit/Platform/DBus/FakeSettingsPortal.h"
#include "unit/Platform/DBus/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fernlow::platform {
namespace {

using Scheme = PortalAppearance::ColorScheme;
using testing::FakeSettingsPortal;

TEST(PortalAppearance, ReadsTheSchemeAndTheAccentAsThePortalMarshalsThem) {
    struct SchemeCase {
        QVariant value;
        Scheme scheme;
    };
    // Only an unsigned 1 or 2 names a scheme. The text "1" and true would both convert to the
    // number 1, so they show that the variant's type counts as well as its value.
    const SchemeCase schemes[] = {
        {QVariant(0u), Scheme::noPreference}, {QVariant(1u), Scheme::dark},
        {QVariant(2u), Scheme::light},        {QVariant(7u), Scheme::noPreference},
        {QVariant(QStringLiteral("1")), Scheme::noPreference},
        {QVariant(true), Scheme::noPreference},
    };
    for (const SchemeCase& c : schemes) {
        EXPECT_EQ(PortalAppearance::schemeFrom(c.value), c.scheme) << c.value.toString().toStdString();
        // The fake's Read reply nests a value in two QDBusVariants and SettingChanged in one, so a
        // wrapper must not hide it.
        EXPECT_EQ(PortalAppearance::schemeFrom(QVariant::fromValue(QDBusVariant(c.value))), c.scheme) << "wrapped";
    }
}

// The accent arrives as a structure that only a bus can demarshal, so its table is read through the fake portal.
TEST(PortalAppearance, TakesOnlyAnAccentOfThreeChannelsInRange) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon";
    testing::busApplication();
    // NaN compares false with everything, so a test for below 0 or above 1 would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct AccentCase {
        QVariant value;
        std::optional<QColor> accent;
    };
    // QColor keeps 16 bits a channel: 1.0 and 255 both become 65535, so the first case can be
    // compared with QColor(255, 0, 0).
    const AccentCase accents[] = {
        {FakeSettingsPortal::rgb(1.0, 0.0, 0.0), QColor(255, 0, 0)},
        {FakeSettingsPortal::rgb(0.2, 0.4, 0.6), QColor::fromRgbF(0.2f, 0.4f, 0.6f)},
        // Out of range is the portal's "no accent".
        {FakeSettingsPortal::rgb(-1.0, -1.0, -1.0), std::nullopt},
        {FakeSettingsPortal::rgb(0.5, 1.5, 0.5), std::nullopt},
        {FakeSettingsPortal::rgb(nan, 0.5, 0.5), std::nullopt},
        {QVariant(QStringLiteral("#ff0000")), std::nullopt},
        {QVariant(0.5), std::nullopt},
    };
    {
        // Two connections make the fake and the reader separate peers whose messages pass through
        // the daemon. The names must differ, since connectToBus hands back the existing connection
        // for a name already in use.
        QDBusConnection desktop = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "accent-desktop");
        QDBusConnection program = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "accent-program");
        ASSERT_TRUE(desktop.isConnected() && program.isConnected());
        FakeSettingsPortal portal;
        ASSERT_TRUE(portal.serveOn(desktop));
        int index = 0;
        for (const AccentCase& c : accents) {
            // Set before the object is built, as its reads start there. The scheme is left out, so
            // that read gets NotFound, and settled() must come true all the same.
            portal.settings["org.freedesktop.appearance accent-color"] = c.value;
            PortalAppearance appearance(program);
            ASSERT_TRUE(testing::runUntil([&] { return appearance.settled(); }));
            EXPECT_EQ(appearance.accent(), c.accent) << "case " << index++;
        }
        desktop.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    // Done after the block, when the local copies are gone: Qt keeps a connection open while a
    // QDBusConnection still refers to it.
    QDBusConnection::disconnectFromBus(QStringLiteral("accent-desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("accent-program"));
}

TEST(PortalAppearance, ReadsAtStartWithoutWaitingAndFollowsChanges) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon";
    testing::busApplication();
    {
        QDBusConnection desktop = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "look-desktop");
        QDBusConnection program = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "look-program");
        ASSERT_TRUE(desktop.isConnected() && program.isConnected());
        FakeSettingsPortal portal;
        portal.settings["org.freedesktop.appearance color-scheme"] = QVariant(1u);
        portal.settings["org.freedesktop.appearance accent-color"] = FakeSettingsPortal::rgb(0.2, 0.4, 0.6);
        ASSERT_TRUE(portal.serveOn(desktop));

        PortalAppearance appearance(program);
        int changes = 0;
        // Replies are delivered by the event loop, which has not turned since the constructor, so
        // this callback misses none.
        appearance.watch([&] { ++changes; });
        // Nothing is known before the portal answers: the constructor has not waited for it.
        EXPECT_EQ(appearance.colorScheme(), Scheme::noPreference);
        EXPECT_FALSE(appearance.settled());
        ASSERT_TRUE(testing::runUntil([&] { return appearance.settled(); }));
        EXPECT_EQ(appearance.colorScheme(), Scheme::dark);
        EXPECT_EQ(appearance.accent(), QColor::fromRgbF(0.2f, 0.4f, 0.6f));
        // One change for each answer: noPreference to dark, and no accent to a colour.
        EXPECT_EQ(changes, 2);

        const QString ns = QStringLiteral("org.freedesktop.appearance");
        // This sends only the signal; portal.settings still holds 1. Arriving at light shows that
        // the signal's own value is used.
        FakeSettingsPortal::announce(desktop, ns, QStringLiteral("color-scheme"), QVariant(2u));
        ASSERT_TRUE(testing::runUntil([&] { return changes == 3; }));
        EXPECT_EQ(appearance.colorScheme(), Scheme::light);

        // Another namespace's key of the same name, another key and the same value again change nothing; an accent
        // taken away does.
        FakeSettingsPortal::announce(desktop, QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"),
                                     QVariant(QStringLiteral("prefer-dark")));
        FakeSettingsPortal::announce(desktop, ns, QStringLiteral("contrast"), QVariant(1u));
        FakeSettingsPortal::announce(desktop, ns, QStringLiteral("color-scheme"), QVariant(2u));
        FakeSettingsPortal::announce(desktop, ns, QStringLiteral("accent-color"), FakeSettingsPortal::rgb(-1, -1, -1));
        // The bus keeps one sender's messages in order, so the accent's change comes after the
        // three signals before it. Had one of those counted, the wait could end with the accent
        // still set, or miss 4.
        ASSERT_TRUE(testing::runUntil([&] { return changes == 4; }));
        EXPECT_EQ(appearance.colorScheme(), Scheme::light);
        EXPECT_FALSE(appearance.accent());
        desktop.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("look-desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("look-program"));
}

TEST(PortalAppearance, WithoutAPortalNothingIsKnownAndNothingChanges) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon";
    testing::busApplication();
    {
        QDBusConnection program = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "look-lonely");
        PortalAppearance appearance(program);
        int changes = 0;
        appearance.watch([&] { ++changes; });
        ASSERT_TRUE(testing::runUntil([&] { return appearance.settled(); }));
        EXPECT_EQ(appearance.colorScheme(), Scheme::noPreference);
        EXPECT_FALSE(appearance.accent());
        EXPECT_EQ(changes, 0);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("look-lonely"));

    // No event loop turns from here on, so with an unconnected bus the object must be settled when
    // its constructor returns.
    PortalAppearance offline(QDBusConnection(QStringLiteral("never-connected")));
    EXPECT_TRUE(offline.settled());
    EXPECT_EQ(offline.colorScheme(), Scheme::noPreference);
}

} // namespace
} // namespace fernlow::platform
