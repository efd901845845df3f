/*
 * Points the keychain at a session bus address that leads nowhere and checks that write, read and
 * remove still work through a file, with one warning logged and no secret in the log.
 */
#include "app/AppTestSupport.h"

#include "Platform/CapturedLog.h"
#include "Platform/Secret/SecretServiceKeychain.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fernlow::platform {
namespace {

TEST(SecretServiceKeychain, WithoutASessionBusKeepsTheItemInAPrivateFileAndSaysSo) {
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/fernlow-test-bus", 1);
    app::testing::TemporaryFolder folder;
    CapturedLog log;
    Log::setShared(&log);
    {
        // The keychain lives in an inner scope, so whatever it logs up to its destruction still
        // reaches the captured log.
        SecretServiceKeychain keychain(folder.path());
        const KeychainItem item{"app.wendle.wallpaper.desktop.v1", "fernlow.test"};
        ASSERT_TRUE(keychain.write(item, "{\"token\":\"t\"}"));
        EXPECT_EQ(keychain.read(item).value(), "{\"token\":\"t\"}");
        EXPECT_TRUE(std::filesystem::exists(FileKeychain(folder.path()).pathOf(item)));
        ASSERT_TRUE(keychain.remove(item));
        EXPECT_FALSE(keychain.read(item).value());
    }
    Log::setShared(nullptr);
    int warnings = 0;
    for (const auto& entry : log.entries()) {
        // The comparison adds 1 for a warning and 0 for any other level.
        warnings += entry.level == LogLevel::warning;
        EXPECT_EQ(entry.message.find("token"), std::string::npos) << "the log never carries the secret";
    }
    EXPECT_EQ(warnings, 1) << "one warning, however often the file stands in";
    if (old) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace
} // namespace fernlow::platform
