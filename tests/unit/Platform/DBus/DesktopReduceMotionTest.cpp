/*
 * Checks how the "reduce motion" preference is found: from the settings portal on D-Bus if it
 * answers, otherwise from KDE's kdeglobals files. The parser is tested on text alone first. The
 * other tests build a source from a fallback and a bus connection, call watch, and turn the event
 * loop until the portal has answered or a file change is noticed. Each uses a private bus and a
 * temporary folder, which keeps the real desktop's settings out of the result.
 */
#include "Platform/DBus/PortalReduceMotionSource.h"
#include "Platform/Qt/KdeGlobalsReduceMotionSource.h"
#include "unit/Platform/DBus/FakeSettingsPortal.h"
#include "unit/Platform/DBus/PrivateBus.h"
#include "unit/Platform/TemporaryFolder.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace fernlow::platform {
namespace {

void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    // KDE writes a new file and renames it over the old one.
    const std::filesystem::path fresh = file.string() + ".new";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the rename. The rename then swaps in a complete file, and a reader does not meet a
    // half-written one.
    std::ofstream(fresh) << text;
    std::filesystem::rename(fresh, file);
}

TEST(KdeGlobalsReduceMotionSource, ReadsTheFactorOfTheKdeGroup) {
    struct Case {
        const char* text;
        // An empty optional means the text says nothing on the matter, which differs from false:
        // it lets the next file in line answer.
        std::optional<bool> reduced;
    };
    // Zero in any spelling shown means reduced, and other numbers do not. Spaces, a carriage
    // return and a [$i] mark on the key are tolerated. The key counts in the [KDE] group alone,
    // not in [General] or the nested [KDE][Other], and a comment, a word or a blank value gives no
    // answer. When the key is repeated the last one wins, so 0 followed by 1 gives false.
    const Case cases[] = {
        {"[KDE]\nAnimationDurationFactor=0\n", true},
        {"[KDE]\nAnimationDurationFactor=0.0\n", true},
        {"[KDE]\nAnimationDurationFactor=0.5\n", false},
        {"[KDE]\nAnimationDurationFactor=1\n", false},
        {"[General]\nColorScheme=BreezeDark\n\n[KDE]\r\n  AnimationDurationFactor = 0 \r\nSingleClick=false\n", true},
        {"[KDE]\nAnimationDurationFactor[$i]=0\n", true},
        {"[General]\nAnimationDurationFactor=0\n", std::nullopt},
        {"[KDE][Other]\nAnimationDurationFactor=0\n", std::nullopt},
        {"[KDE]\n# AnimationDurationFactor=0\n", std::nullopt},
        {"[KDE]\nAnimationDurationFactor=fast\n", std::nullopt},
        {"[KDE]\nAnimationDurationFactor=\n", std::nullopt},
        {"[KDE]\nAnimationDurationFactor=0\nAnimationDurationFactor=1\n", false},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(KdeGlobalsReduceMotionSource::reducedBy(c.text), c.reduced) << c.text;
}

// Each desktop's way of saying "reduce motion", with and without the settings portal: the portal's word wins where
// it has one, and otherwise the running desktop's own settings answer.
TEST(DesktopReduceMotion, EachDesktopsSettingIsHeardWithAndWithoutThePortal) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon";
    testing::busApplication();
    struct Case {
        const char* name;
        // May be a colon-separated list, as in "ubuntu:KDE", where KDE counts although it is not
        // first.
        const char* desktop;
        std::map<std::string, QVariant> portal;  // empty: no portal on the bus
        const char* userGlobals;                 // nullptr: no file
        const char* systemGlobals;
        bool reduced;
    };
    // GNOME's key has the opposite sense to the result: enable-animations false means reduced. In
    // "KDE portal over kdeglobals" the two disagree, 1.0 against 0, which shows that the portal
    // wins.
    const Case cases[] = {
        {"GNOME portal, animations off", "GNOME", {{"org.gnome.desktop.interface enable-animations", QVariant(false)}}, nullptr, nullptr, true},
        {"GNOME portal, animations on", "GNOME", {{"org.gnome.desktop.interface enable-animations", QVariant(true)}}, nullptr, nullptr, false},
        {"KDE portal, factor 0", "KDE", {{"org.kde.kdeglobals.KDE AnimationDurationFactor", QVariant(0.0)}}, nullptr, nullptr, true},
        {"KDE portal over kdeglobals", "KDE", {{"org.kde.kdeglobals.KDE AnimationDurationFactor", QVariant(1.0)}},
         "[KDE]\nAnimationDurationFactor=0\n", nullptr, false},
        {"KDE without portal, factor 0", "KDE", {}, "[KDE]\nAnimationDurationFactor=0\n", nullptr, true},
        {"KDE without portal, listed after another", "ubuntu:KDE", {}, "[KDE]\nAnimationDurationFactor=0\n", nullptr, true},
        {"KDE without portal, user over system", "KDE", {}, "[KDE]\nAnimationDurationFactor=1\n",
         "[KDE]\nAnimationDurationFactor=0\n", false},
        {"KDE without portal, system default", "KDE", {}, "[General]\nName=x\n", "[KDE]\nAnimationDurationFactor=0\n", true},
        {"KDE without portal or file", "KDE", {}, nullptr, nullptr, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Qt hands back the existing connection when a name is reused, so each case needs a name
        // of its own.
        const std::string connectionName = "motion-case-" + std::to_string(index++);
        testing::TemporaryFolder folder;
        const std::filesystem::path user = folder / "home/.config/kdeglobals";
        const std::filesystem::path system = folder / "etc/xdg/kdeglobals";
        if (c.userGlobals) write(user, c.userGlobals);
        if (c.systemGlobals) write(system, c.systemGlobals);
        {
            QDBusConnection desktop = QDBusConnection::connectToBus(QString::fromStdString(bus.address()),
                                                                    QString::fromStdString(connectionName + "-desktop"));
            QDBusConnection program = QDBusConnection::connectToBus(QString::fromStdString(bus.address()),
                                                                    QString::fromStdString(connectionName));
            testing::FakeSettingsPortal portal;
            portal.settings = c.portal;
            // With no settings to serve, the service stays off the bus and the fallback has to
            // answer.
            if (!c.portal.empty()) {
                ASSERT_TRUE(portal.serveOn(desktop)) << c.name;
            }
            // The order of the files is their precedence. A user file with [KDE] factor 1 hides a
            // system factor of 0, but one holding nothing but [General] lets the system file
            // decide.
            PortalReduceMotionSource source(PortalReduceMotionSource::fallbackFor(c.desktop, {user, system}), program);
            source.watch([] {});
            // Without a portal the fallback answers at once; with one, once it has answered.
            ASSERT_TRUE(testing::runUntil([&] { return c.portal.empty() || portal.reads == 2; })) << c.name;
            // A read counted on the portal's side does not mean that its reply has reached the
            // source, hence this second wait.
            ASSERT_TRUE(testing::runUntil([&] { return c.portal.empty() || source.followsPortal(); })) << c.name;
            // Without a portal both waits pass at once, so these extra turns give late events a
            // chance to spoil the value before it is checked.
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            EXPECT_EQ(source.reduced(), c.reduced) << c.name;
            // The cases share one bus, so the name is given up here for a later case that expects
            // no portal.
            if (!c.portal.empty()) desktop.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        }
        QDBusConnection::disconnectFromBus(QString::fromStdString(connectionName + "-desktop"));
        QDBusConnection::disconnectFromBus(QString::fromStdString(connectionName));
    }
}

TEST(DesktopReduceMotion, KdeWithoutAPortalFollowsKdeglobalsAsKdeRewritesIt) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon";
    testing::busApplication();
    testing::TemporaryFolder folder;
    const std::filesystem::path user = folder / "config/kdeglobals";
    write(user, "[KDE]\nAnimationDurationFactor=1\n");
    {
        QDBusConnection program = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "motion-kde-follow");
        PortalReduceMotionSource source(PortalReduceMotionSource::fallbackFor("KDE", {user}), program);
        int changes = 0;
        source.watch([&] { ++changes; });
        // The starting value comes from the file as first written, factor 1, without waiting for
        // the portal's absence to be settled.
        EXPECT_FALSE(source.reduced());
        // The portal's absence takes two failed reads; then the file's folder is watched.
        ASSERT_TRUE(testing::runUntil([&] {
            // The test cannot see when the watching begins, and a single write made before then
            // could be missed. The file is therefore rewritten on each check until a change is
            // reported.
            write(user, "[KDE]\nAnimationDurationFactor=0\n");
            return changes > 0;
        }));
        EXPECT_TRUE(source.reduced());
    }
    // Runs after the block has destroyed the source and its connection handle, so the connection
    // can really close.
    QDBusConnection::disconnectFromBus(QStringLiteral("motion-kde-follow"));
}

} // namespace
} // namespace fernlow::platform
