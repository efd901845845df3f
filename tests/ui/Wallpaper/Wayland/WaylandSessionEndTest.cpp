// The program itself, started as a Wayland session starts it, with its meadow on a headless Sway's bottom layer:
// when the compositor ends (swaymsg exit, a logout) it ends too, with exit code 0 and not a line of error.

#include "ui/App/Shell/RunningProgram.h"
#include "ui/Wallpaper/Wayland/HeadlessSway.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fernlow::wallpaper {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using app::testing::RunningProgram;
using testing::HeadlessSway;

TEST(WaylandSessionEnd, TheProgramEndsWithTheCompositorWithExitCodeZeroAndNoErrorLine) {
    if (!HeadlessSway::installed()) GTEST_SKIP() << "sway is not installed (scripts/setup installs it)";
    ASSERT_TRUE(fs::exists(RunningProgram::program())) << RunningProgram::program();
    HeadlessSway sway;
    std::string why;
    ASSERT_TRUE(sway.start(1, {"output HEADLESS-1 mode 320x200 position 0 0"}, why)) << why;

    // Folders of its own, so that it starts as a returning user with nothing of the tester's.
    char pattern[] = "/tmp/fernlow-session-end-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    for (const char* name : {"config", "cache", "data", "runtime"}) {
        fs::create_directories(folder / name);
        fs::permissions(folder / name, fs::perms::owner_all);
    }
    fs::create_directories(folder / "config" / "app.wendle.wallpaper");
    std::ofstream(folder / "config" / "app.wendle.wallpaper" / "defaults.json")
        << R"({"format": "app.wendle.wallpaper.defaults", "version": 1, "values": {"welcomed": {"bool": true}}})";
    const std::map<std::string, std::string> environment = {
        {"WAYLAND_DISPLAY", sway.socket()},
        {"XDG_CONFIG_HOME", (folder / "config").string()},
        {"XDG_CACHE_HOME", (folder / "cache").string()},
        {"XDG_DATA_HOME", (folder / "data").string()},
        {"XDG_RUNTIME_DIR", (folder / "runtime").string()},
        // Its own windows need no X server here; the meadow is the compositor's.
        {"QT_QPA_PLATFORM", "offscreen"},
        {"DISPLAY", ""},
        {"DBUS_SESSION_BUS_ADDRESS", ""},
    };
    {
        RunningProgram program(RunningProgram::program(), {"--no-welcome"}, environment, folder / "fernlow.log");
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.waitForLog("the meadow runs on it", 120s)) << program.log();
        ASSERT_TRUE(program.waitForLog("The pasture hub started", 120s)) << program.log();

        sway.message({"exit"});
        const std::optional<int> code = program.waitForExit(30s);
        ASSERT_TRUE(program.hasEnded()) << "still running 30 s after the compositor ended\n" << program.log();
        EXPECT_EQ(code, 0) << program.log();
        const std::string said = "\n" + program.log();
        EXPECT_EQ(said.find("\nerror ["), std::string::npos) << said;
        EXPECT_NE(said.find("The Wayland compositor ended"), std::string::npos) << said;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace
} // namespace fernlow::wallpaper
