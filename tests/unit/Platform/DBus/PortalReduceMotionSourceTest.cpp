/*
 * Checks how PortalReduceMotionSource chooses between the settings portal and a fallback source it
 * is given. The table calls the static reducedBy directly; the bus tests then show that the
 * fallback answers first, that an answering portal replaces it for good, and that without a portal
 * the fallback stays in charge and is watched. Both bus tests keep a raw pointer to the fallback,
 * so that they can change it after handing it over.
 */
#include "Platform/DBus/PortalReduceMotionSource.h"
#include "unit/Platform/DBus/FakeSettingsPortal.h"
#include "unit/Platform/DBus/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace fernlow::platform {
namespace {

// Sends only the signal and leaves the fake's stored settings alone, so a source that read the
// portal again would find the old value.
void changeSetting(QDBusConnection& desktop, const char* settingsNamespace, const char* key, const QVariant& value) {
    testing::FakeSettingsPortal::announce(desktop, QString::fromLatin1(settingsNamespace), QString::fromLatin1(key),
                                          value);
}

TEST(PortalReduceMotionSource, ReadsTheDesktopsSettingsForReducedMotion) {
    struct Case {
        const char* ns;
        const char* key;
        QVariant value;
        std::optional<bool> reduced;
    };
    // The first key is inverted: animations off means reduced motion. A duration factor reduces at
    // 0 and not at 0.5. The text "false" decides nothing, while the factor is also accepted as the
    // text "0". nullopt means the setting says nothing about motion.
    const Case cases[] = {
        {"org.gnome.desktop.interface", "enable-animations", QVariant(false), true},
        {"org.gnome.desktop.interface", "enable-animations", QVariant(true), false},
        {"org.gnome.desktop.interface", "enable-animations", QVariant(QStringLiteral("false")), std::nullopt},
        {"org.kde.kdeglobals.KDE", "AnimationDurationFactor", QVariant(0.0), true},
        {"org.kde.kdeglobals.KDE", "AnimationDurationFactor", QVariant(0.5), false},
        {"org.kde.kdeglobals.KDE", "AnimationDurationFactor", QVariant(QStringLiteral("0")), true},
        {"org.freedesktop.appearance", "color-scheme", QVariant(1u), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PortalReduceMotionSource::reducedBy(c.ns, c.key, c.value), c.reduced) << c.ns << " " << c.key;
        EXPECT_EQ(PortalReduceMotionSource::reducedBy(c.ns, c.key, QVariant::fromValue(QDBusVariant(c.value))), c.reduced)
            << "wrapped " << c.ns;
    }
}

TEST(PortalReduceMotionSource, FollowsThePortalWithoutWatchingTheFallback) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon";
    testing::busApplication();
    {
        QDBusConnection desktop = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "desktop");
        QDBusConnection program = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "program");
        ASSERT_TRUE(desktop.isConnected() && program.isConnected());
        testing::FakeSettingsPortal portal;
        portal.settings["org.gnome.desktop.interface enable-animations"] = QVariant(false);
        ASSERT_TRUE(portal.serveOn(desktop));

        // The fallback starts as false and the portal will say reduced, so reduced() shows which
        // of the two is answering. The raw pointer is good only as long as the source keeps the
        // object.
        auto fallback = std::make_unique<MemoryReduceMotionSource>(false);
        MemoryReduceMotionSource* gsettings = fallback.get();
        PortalReduceMotionSource source(std::move(fallback), program);
        int changes = 0;
        source.watch([&] { ++changes; });
        EXPECT_FALSE(source.reduced()) << "the fallback answers until the portal has";
        // followsPortal() alone could come true after the first answer. The fake counts a read
        // even when it answers NotFound, as it does for all but the one key set here, so 2 means
        // both requests have arrived.
        ASSERT_TRUE(testing::runUntil([&] { return source.followsPortal() && portal.reads == 2; }));
        EXPECT_TRUE(source.reduced());
        EXPECT_EQ(changes, 1);

        // The fallback is not followed once the portal answers.
        gsettings->set(true);
        // This leaves the fallback at false again, the opposite of the portal's answer, so
        // reduced() below would give away a source that still asks it.
        gsettings->set(false);
        EXPECT_EQ(changes, 1);
        EXPECT_TRUE(source.reduced());

        changeSetting(desktop, "org.gnome.desktop.interface", "enable-animations", QVariant(true));
        ASSERT_TRUE(testing::runUntil([&] { return changes == 2; }));
        EXPECT_FALSE(source.reduced());
        // Another setting, and the same value again, change nothing.
        changeSetting(desktop, "org.gnome.desktop.interface", "gtk-theme", QVariant(QStringLiteral("Adwaita")));
        changeSetting(desktop, "org.gnome.desktop.interface", "enable-animations", QVariant(true));
        // Sent last, so its change shows that the two signals before it were handled without one.
        // The two desktops' keys now disagree, animations on against a factor of 0, and motion is
        // reduced.
        changeSetting(desktop, "org.kde.kdeglobals.KDE", "AnimationDurationFactor", QVariant(0.0));
        ASSERT_TRUE(testing::runUntil([&] { return changes == 3; }));
        EXPECT_TRUE(source.reduced());
        desktop.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("program"));
}

TEST(PortalReduceMotionSource, WithoutAPortalTheFallbackAnswersAndIsWatched) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon";
    testing::busApplication();
    {
        QDBusConnection program = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "lonely");
        auto fallback = std::make_unique<MemoryReduceMotionSource>(true);
        MemoryReduceMotionSource* gsettings = fallback.get();
        PortalReduceMotionSource source(std::move(fallback), program);
        int changes = 0;
        source.watch([&] { ++changes; });
        EXPECT_TRUE(source.reduced());
        // The portal's absence is known once both reads have failed; from then on the fallback is followed.
        ASSERT_TRUE(testing::runUntil([&] {
            // The test cannot see when the failed reads are in, so it sets the value again on each
            // turn until a change is reported. The fallback holds false from the first turn,
            // before any event is processed.
            gsettings->set(false);
            return changes > 0;
        }));
        EXPECT_FALSE(source.reduced());
        EXPECT_FALSE(source.followsPortal());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("lonely"));

    // No event loop turns for this one: without a connection the fallback has to answer at once.
    PortalReduceMotionSource offline(std::make_unique<MemoryReduceMotionSource>(true),
                                     QDBusConnection(QStringLiteral("never-connected")));
    EXPECT_TRUE(offline.reduced());
}

} // namespace
} // namespace fernlow::platform
