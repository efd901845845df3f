/*
 * Checks the autostart entry that starts the program at login: its text, where it lies, and how
 * entries made by others are read. Tests that touch the disk point XDG_CONFIG_HOME at a temporary
 * folder before using an item, which keeps them out of the real autostart folder. Status is worked
 * out from the files found there, so the tests steer it by writing entries by hand. Registering
 * and unregistering are then judged by the status and the files left behind.
 */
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
    // The item is given the program's full path and the argument that marks a start at login; both
    // end up in the Exec line.
    XdgLoginItem item("/opt/fernlow/bin/fernlow", "--login-item");
    EXPECT_EQ(XdgLoginItem::entryPath(), config / "autostart" / "app.wendle.wallpaper.desktop");
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);

    ASSERT_TRUE(item.registerItem());
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    auto text = Files::readText(XdgLoginItem::entryPath(), 4096);
    ASSERT_TRUE(text);
    // The search starts with a newline so that Exec must begin a line. The path is quoted and the
    // argument is not.
    EXPECT_NE(text.value().find("\nExec=\"/opt/fernlow/bin/fernlow\" --login-item\n"), std::string::npos);

    // An entry the user switched off in the session's settings does not start the program.
    std::ofstream(XdgLoginItem::entryPath()) << text.value() << "Hidden=true\n";
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    // An entry for a program elsewhere (an older install) is not this one's.
    EXPECT_EQ(XdgLoginItem("/usr/bin/fernlow", "--login-item").status(), LoginItem::Status::notRegistered);

    // The entry is marked hidden by now, so the status already reads off. Unregistering must still
    // delete the file.
    ASSERT_TRUE(item.unregisterItem());
    EXPECT_FALSE(std::filesystem::exists(XdgLoginItem::entryPath()));
    EXPECT_TRUE(item.unregisterItem()) << "removing what is not there is no failure";
}

TEST(LoginItemTest, ExecQuotesEveryCharacterThatTheEntryFormatGivesAMeaning) {
    // Two layers of escaping add up. Inside the quotes a quote, dollar, backtick or backslash gets
    // a backslash, then the entry format doubles each backslash. So $ ends up with two backslashes
    // before it, and one backslash becomes four. A percent sign is doubled because a single one
    // starts a field code such as %u.
    const std::string entry = XdgLoginItem::entry("/home/a \"b\"/$x`y`/100%/back\\slash/fernlow", "--login-item");
    EXPECT_NE(entry.find("Exec=\"/home/a \\\\\"b\\\\\"/\\\\$x\\\\`y\\\\`/100%%/back\\\\\\\\slash/fernlow\" --login-item\n"),
              std::string::npos)
        << entry;
    // The program must be given by an absolute path, so a bare name and an empty one are refused.
    // A newline is refused because it would end the Exec line early.
    for (const char* refused : {"fernlow", "", "/opt/fern\nlow"}) {
        EXPECT_FALSE(XdgLoginItem(refused, "--login-item").registerItem()) << refused;
    }
}

TEST(LoginItemTest, TheWrittenEntryShowsInTheSessionsStartupList) {
    const std::string entry = XdgLoginItem::entry("/usr/bin/fernlow", "--login-item");
    // The two keys are looked for by name alone, so even a line that sets one of them to false
    // would fail here.
    EXPECT_EQ(entry.find("NoDisplay"), std::string::npos) << "a hidden entry is missing from the startup programs";
    EXPECT_EQ(entry.find("Hidden"), std::string::npos);
}

// Entries in the autostart folder as sessions and users leave them, and whether each one counts as the switch on
// for the program installed at /usr/bin/fernlow.
TEST(LoginItemTest, AnyEntryThatStartsThisProgramCountsAsOn) {
    const std::string written = XdgLoginItem::entry("/usr/bin/fernlow", "--login-item");
    // One autostart file and the expected answer: "what" labels a failure, "file" is the name
    // within the folder, and "on" says whether the switch should read enabled.
    struct Case {
        const char* what;
        const char* file;
        std::string text;
        bool on;
    };
    // A bare "fernlow" counts as this program, while a full path must be the installed one. The
    // name must match whole, so fernlow-relay does not count. Exec counts only in the [Desktop
    // Entry] group, and the file's name must end in .desktop. Lines ending in \r\n are read like
    // the others.
    const Case cases[] = {
        {"the entry as written", "app.wendle.wallpaper.desktop", written, true},
        {"edited in the session's settings", "app.wendle.wallpaper.desktop",
         "[Desktop Entry]\nType=Application\nName=Meadow\nExec=\"/usr/bin/fernlow\" --login-item\n"
         "X-GNOME-Autostart-Delay=10\nX-GNOME-Autostart-enabled=true\n", true},
        {"the program's desktop entry copied in", "fernlow.desktop",
         "[Desktop Entry]\nType=Application\nName=Fernlow\nExec=fernlow %u --login-item\nIcon=fernlow\n", true},
        {"copied in, by its full path", "fernlow.desktop",
         "[Desktop Entry]\r\nType=Application\r\nExec=/usr/bin/fernlow\r\n", true},
        {"turned off", "fernlow.desktop", "[Desktop Entry]\nType=Application\nExec=fernlow\nHidden=true\n", false},
        {"turned off in GNOME", "fernlow.desktop",
         "[Desktop Entry]\nType=Application\nExec=fernlow\nX-GNOME-Autostart-enabled=false\n", false},
        {"another install's program", "old.desktop", "[Desktop Entry]\nType=Application\nExec=/opt/fernlow/bin/fernlow\n",
         false},
        {"another program", "other.desktop", "[Desktop Entry]\nType=Application\nExec=fernlow-relay\n", false},
        {"Exec in another group", "actions.desktop",
         "[Desktop Entry]\nType=Application\nExec=true\n[Desktop Action open]\nExec=fernlow\n", false},
        {"not a desktop entry by its name", "fernlow.desktop.bak", written, false},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps the entry of one case from switching on the next.
        TemporaryFolder config;
        ScopedEnvironment home("XDG_CONFIG_HOME", config.path().string());
        // The stream below creates the file but not its folder.
        std::filesystem::create_directories(config / "autostart");
        std::ofstream(config / "autostart" / c.file) << c.text;
        XdgLoginItem item("/usr/bin/fernlow", "--login-item");
        EXPECT_EQ(item.status() == LoginItem::Status::enabled, c.on) << c.what;
        // Cases that read off have nothing to turn off and end here.
        if (!c.on) continue;
        // Turning the switch off turns off every entry that starts the program, and the switch reads off.
        ASSERT_TRUE(item.unregisterItem()) << c.what;
        EXPECT_EQ(item.status(), LoginItem::Status::notRegistered) << c.what;
    }
}

TEST(LoginItemTest, TurningOffKeepsTheEntryTheUserMade) {
    TemporaryFolder config;
    ScopedEnvironment home("XDG_CONFIG_HOME", config.path().string());
    std::filesystem::create_directories(config / "autostart");
    const auto copy = config / "autostart" / "fernlow.desktop";
    // The file has a name the user gave and a Hidden key in a second group, with a value that is
    // neither true nor false. Both must survive, which shows that the edit stays within the first
    // group.
    std::ofstream(copy) << "[Desktop Entry]\nType=Application\nName=My meadow\nExec=fernlow --login-item\nHidden=false\n"
                           "[Desktop Action x]\nHidden=maybe\n";
    XdgLoginItem item("/usr/bin/fernlow", "--login-item");
    ASSERT_EQ(item.status(), LoginItem::Status::enabled);
    // Already on: switching it on writes no second entry beside the user's.
    ASSERT_TRUE(item.unregisterItem());
    auto text = Files::readText(copy, 4096);
    ASSERT_TRUE(text);
    // Hidden=false becomes Hidden=true in its own place. The file is neither deleted nor given a
    // second Hidden line, and the rest is the same byte for byte.
    EXPECT_EQ(text.value(), "[Desktop Entry]\nType=Application\nName=My meadow\nExec=fernlow --login-item\n"
                            "Hidden=true\n[Desktop Action x]\nHidden=maybe\n");
    // The user's copy now says hidden, and registering must still bring the status back to
    // enabled.
    ASSERT_TRUE(item.registerItem());
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
}

TEST(LoginItemTest, ReadsTheProgramOfAnExecLine) {
    // Each pair is an Exec value as it stands in the file and the program it names. For the
    // fourth, the entry layer turns two backslashes into one, the quoting layer then turns
    // backslash and quote into a plain quote, and %% becomes %. In the fifth, \s is the entry
    // format's escape for a space, so the word ends after "fern".
    const std::pair<const char*, const char*> cases[] = {
        {"fernlow %u", "fernlow"},
        {"  /usr/bin/fernlow --login-item", "/usr/bin/fernlow"},
        {"\"/opt/my apps/fernlow\" --login-item", "/opt/my apps/fernlow"},
        {"\"/home/a \\\\\"b\\\\\"/100%%/fernlow\"", "/home/a \"b\"/100%/fernlow"},
        {"/usr/bin/fern\\slow", "/usr/bin/fern"}, // an escaped space still ends an unquoted word
        {"", ""},
    };
    for (const auto& [exec, program] : cases) EXPECT_EQ(XdgLoginItem::execProgram(exec), program) << exec;
    // What the entry writes is read back as the program it names.
    const std::string odd = "/home/a \"b\"/$x`y`/100%/back\\slash/fernlow";
    const std::string entry = XdgLoginItem::entry(odd, "--login-item");
    // The 5 skips "Exec=" itself, and the line below takes the rest up to the newline. What is
    // left has the form that execProgram expects.
    const auto exec = entry.find("Exec=") + 5;
    EXPECT_EQ(XdgLoginItem::execProgram(entry.substr(exec, entry.find('\n', exec) - exec)), odd);
}

} // namespace
} // namespace fernlow::platform
