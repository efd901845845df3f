/*
 * Checks which folders Paths gives for different environments: XDG variables first, then HOME,
 * then the password database. The ScopedEnvironment objects have to stay alive while Paths is
 * called, because the folders are looked up under the variables they set.
 */
#include "Platform/Paths.h"

#include "unit/Platform/ScopedEnvironment.h"
#include "unit/Platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace fernlow::platform {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;

TEST(PathsTest, XdgVariablesChooseTheFolders) {
    ScopedEnvironment config("XDG_CONFIG_HOME", "/x/config");
    ScopedEnvironment cache("XDG_CACHE_HOME", "/x/cache");
    ScopedEnvironment data("XDG_DATA_HOME", "/x/data");
    EXPECT_EQ(Paths::config(), fs::path("/x/config/app.wendle.wallpaper"));
    EXPECT_EQ(Paths::cache(), fs::path("/x/cache/app.wendle.wallpaper"));
    EXPECT_EQ(Paths::data(), fs::path("/x/data/app.wendle.wallpaper"));
}

TEST(PathsTest, UnsetEmptyOrRelativeVariablesFallBackUnderHome) {
    ScopedEnvironment home("HOME", "/home/ewe");
    // The XDG rules accept only absolute paths, so a relative value counts as unset. Each value is
    // tried on all three variables at once.
    const std::optional<std::string> ignored[] = {std::nullopt, "", "relative/config", "./config"};
    for (const auto& value : ignored) {
        // Names the value in a failure message, since all rounds share the same lines.
        SCOPED_TRACE(value.value_or("(unset)"));
        ScopedEnvironment config("XDG_CONFIG_HOME", value);
        ScopedEnvironment cache("XDG_CACHE_HOME", value);
        ScopedEnvironment data("XDG_DATA_HOME", value);
        EXPECT_EQ(Paths::config(), fs::path("/home/ewe/.config/app.wendle.wallpaper"));
        EXPECT_EQ(Paths::cache(), fs::path("/home/ewe/.cache/app.wendle.wallpaper"));
        EXPECT_EQ(Paths::data(), fs::path("/home/ewe/.local/share/app.wendle.wallpaper"));
    }
}

TEST(PathsTest, HomeComesFromThePasswordDatabaseWithoutAUsableHomeVariable) {
    passwd* entry = ::getpwuid(::getuid());
    if (!entry || !entry->pw_dir || entry->pw_dir[0] != '/') GTEST_SKIP() << "this user has no password entry";
    // getpwuid returns storage that a later lookup may overwrite, so the folder is copied before
    // Paths is called.
    const fs::path expected = entry->pw_dir;
    // An unset HOME and a relative one must both lead to the password entry. XDG_CONFIG_HOME is
    // unset as well, or it would decide config() before HOME mattered.
    for (const std::optional<std::string>& value : {std::optional<std::string>{}, std::optional<std::string>{"rel"}}) {
        ScopedEnvironment home("HOME", value);
        ScopedEnvironment config("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(Paths::home(), expected);
        EXPECT_EQ(Paths::config(), expected / ".config" / "app.wendle.wallpaper");
    }
}

TEST(PathsTest, ATestProgramOfTheBuildTreeReadsTheSourceTreesResources) {
    // FERNLOW_TEST_DATA is <source>/tests/data.
    fs::path sourceRoot = fs::path(FERNLOW_TEST_DATA).parent_path().parent_path();
    // The two parent steps above take <source>/tests/data to <source>; a trailing slash in the
    // macro would use up one of them.
    EXPECT_EQ(Paths::resources(), sourceRoot / "resources");
}

} // namespace
} // namespace fernlow::platform
