// The welcome meadow's plate sets that the build bakes and ships: every theme the welcome pages show loads at the
// current plate format, on both composition paths, with what that path's compositor needs.

#include "gl/Render/Bake/BakeTestSupport.h"

#include "App/Welcome/WelcomePlates.h"
#include "Render/Bake/Baker.h"
#include "Render/Bake/PlateCache.h"
#include "Render/Gpu/ResourceBundle.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fernlow::render {
namespace {

// Returns the folder under the first resource root that has it. The error code overload does not
// throw on a path that cannot be examined, so the search just moves on to the next root.
std::optional<std::filesystem::path> shippedFolder() {
    for (const std::filesystem::path& root : ResourceBundle::main().folders) {
        const std::filesystem::path folder = root / app::WelcomePlates::folder;
        std::error_code error;
        if (std::filesystem::is_directory(folder, error)) return folder;
    }
    return std::nullopt;
}

TEST(WelcomeMeadows, EveryShippedSetLoadsAtTheCurrentPlateFormatOnBothPaths) {
    const std::optional<std::filesystem::path> folder = shippedFolder();
    // A build without the sets is a valid one, so the test is skipped and not failed.
    if (!folder) GTEST_SKIP() << "this build bakes no welcome meadows";
    for (const std::shared_ptr<GPU>& gpu : {testing::bakeGpu(), testing::deepBakeGpu()}) {
        ASSERT_TRUE(gpu);
        // A GPU whose bake leaves out the live zone needs a set of the other kind, so this value
        // picks the set's name and what is expected of it below.
        const bool whole = !Baker::leavesLiveZone(*gpu);
        for (const std::string_view id : app::WelcomePlates::themes) {
            const scene::Theme& theme = scene::Theme::named(id);
            SCOPED_TRACE(PlateCache::baseName(app::WelcomePlates::settings(), theme, whole));
            std::optional<Meadow> meadow = PlateCache::load(*gpu, app::WelcomePlates::settings(), theme, *folder);
            // A set that fails to load ends the whole test, and the trace above names it.
            ASSERT_TRUE(meadow) << "missing, or not at plate format " << PlateCache::version;
            EXPECT_EQ(meadow->plate->width(), app::WelcomePlates::width);
            EXPECT_EQ(meadow->plate->height(), app::WelcomePlates::height);
            EXPECT_EQ(meadow->holdsLiveZone, whole);
            if (!whole) {
                EXPECT_TRUE(meadow->blades) << "the deep path's set carries its live blades";
            }
        }
    }
}

} // namespace
} // namespace fernlow::render
