/*
 * Checks the typed settings laid over a key-value store: what each getter answers for a missing or
 * unusable value, and that what the setters write survives reopening the file. Settings holds no
 * copies, so each getter reads the store at the moment of the call and two objects over one store
 * agree. The raw keys used here are part of the stored format, so renaming one would lose users'
 * values.
 */
#include "Scene/Settings/Settings.h"

#include "Platform/FileDefaults.h"
#include "Platform/MemoryDefaults.h"
#include "unit/Platform/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace fernlow::scene {
namespace {

TEST(Settings, DefaultsOfAnEmptyStore) {
    platform::MemoryDefaults store;
    const Settings settings(store);
    EXPECT_EQ(settings.sheepLook(), std::nullopt);
    EXPECT_EQ(settings.quality(), Quality::balanced);
    EXPECT_TRUE(settings.interactive());
    EXPECT_FALSE(settings.paused());
    EXPECT_EQ(settings.themeID(), Theme::standard().id);
    EXPECT_FALSE(settings.hasShownTip(Theme::noel()));
    EXPECT_TRUE(settings.needsWelcome());
    EXPECT_FALSE(settings.awaitingApply());
}

// A value of the wrong type is not converted: integer 0 does not switch interactive off, and
// integer 1 does not count as welcomed. An unknown name such as "turbo" falls back like a missing
// one.
TEST(Settings, UnreadableValuesReadAsTheirDefaults) {
    platform::MemoryDefaults store;
    store.set("quality", "turbo");
    store.set("interactive", 0);
    store.set("paused", "yes");
    store.set("theme", 4);
    store.set("welcomed", 1);
    store.set("sheepLook.v1", platform::DefaultsValue(platform::Data{'{', '}'}));
    const Settings settings(store);
    EXPECT_EQ(settings.quality(), Quality::balanced);
    EXPECT_TRUE(settings.interactive());
    EXPECT_FALSE(settings.paused());
    EXPECT_EQ(settings.themeID(), "golden");
    EXPECT_TRUE(settings.needsWelcome());
    EXPECT_EQ(settings.sheepLook(), std::nullopt);
    // Here the type is wrong rather than the content. The settings object built earlier sees the
    // change because it reads the store anew.
    store.set("sheepLook.v1", "not data");
    EXPECT_EQ(settings.sheepLook(), std::nullopt);
}

TEST(Settings, EveryPropertyPersistsThroughTheFileStore) {
    platform::testing::TemporaryFolder folder;
    const auto file = folder / "defaults.json";
    const SheepLook look(SheepLook::Wool::caramel, FlowerKind::chamomile, true, std::nullopt, 0x3DAEA4);
    {
        platform::FileDefaults store(file);
        Settings settings(store);
        settings.setSheepLook(look);
        // The values chosen from here on differ from the defaults, so a setting that was not saved
        // would show up as its default.
        settings.setQuality(Quality::smooth);
        settings.setInteractive(false);
        settings.setPaused(true);
        settings.setThemeID("snow-dusk");
        settings.markTipShown(Theme::noel());
        settings.setWelcomed(true);
        settings.setAwaitingApply(true);
        // A second object over the same store agrees at once: nothing is cached.
        const Settings other(store);
        EXPECT_EQ(other.quality(), Quality::smooth);
    }
    platform::FileDefaults reopened(file);
    Settings settings(reopened);
    EXPECT_EQ(settings.sheepLook(), look);
    EXPECT_EQ(settings.quality(), Quality::smooth);
    EXPECT_FALSE(settings.interactive());
    EXPECT_TRUE(settings.paused());
    EXPECT_EQ(settings.themeID(), "snow-dusk");
    EXPECT_TRUE(settings.hasShownTip(Theme::noel()));
    // Tips are remembered per theme, under a key such as "tip.noel", so marking one leaves the
    // others unshown.
    EXPECT_FALSE(settings.hasShownTip(Theme::golden()));
    EXPECT_FALSE(settings.needsWelcome());
    EXPECT_TRUE(settings.awaitingApply());
    EXPECT_EQ(reopened.string("quality"), "smooth");
    EXPECT_TRUE(reopened.boolean("tip.noel"));

    // Setting no look removes the key rather than storing an empty value, which brings back the
    // state of a new store.
    settings.setSheepLook(std::nullopt);
    EXPECT_FALSE(reopened.object("sheepLook.v1"));
}

} // namespace
} // namespace fernlow::scene
