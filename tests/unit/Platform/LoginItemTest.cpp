#include "Platform/LoginItem.h"

#include "Platform/Files.h"
#include "ScopedEnvironment.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fernlow::platform {
namespace {

using testing::ScopedEnvironment;
using testing::TemporaryFolder;

TEST(LoginItemTest, TheAutostartEntryStartsThisProgramAtLoginUntilItIsRemoved) {
    TemporaryFolder config;
    ScopedEnvironment home("XDG_CONFIG_HOME", config.path().string());
    XdgLoginItem item("/opt/fernlow/bin/fernlow", "--login-item");
    EXPECT_EQ(XdgLoginItem::entryPath(), config / "autostart" / "app.wendle.wallpaper.desktop");
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);

    ASSERT_TRUE(item.registerItem());
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    auto text = Files::readText(XdgLoginItem::entryPath(), 4096);
    ASSERT_TRUE(text);
    EXPECT_NE(text.value().find("\nExec=\"/opt/fernlow/bin/fernlow\" --login-item\n"), std::string::npos);

    // An entry the user switched off in the session's settings does not start the program.
    std::ofstream(XdgLoginItem::entryPath()) << text.value() << "Hidden=true\n";
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    // An entry for a program elsewhere (an older install) is not this one's.
    EXPECT_EQ(XdgLoginItem("/usr/bin/fernlow", "--login-item").status(), LoginItem::Status::notRegistered);

    ASSERT_TRUE(item.unregisterItem());
    EXPECT_FALSE(std::filesystem::exists(XdgLoginItem::entryPath()));
    EXPECT_TRUE(item.unregisterItem()) << "removing what is not there is no failure";
}

TEST(LoginItemTest, ExecQuotesEveryCharacterThatTheEntryFormatGivesAMeaning) {
    const std::string entry = XdgLoginItem::entry("/home/a \"b\"/$x`y`/100%/back\\slash/fernlow", "--login-item");
    EXPECT_NE(entry.find("Exec=\"/home/a \\\\\"b\\\\\"/\\\\$x\\\\`y\\\\`/100%%/back\\\\\\\\slash/fernlow\" --login-item\n"),
              std::string::npos)
        << entry;
    for (const char* refused : {"fernlow", "", "/opt/fern\nlow"}) {
        EXPECT_FALSE(XdgLoginItem(refused, "--login-item").registerItem()) << refused;
    }
}

} // namespace
} // namespace fernlow::platform
