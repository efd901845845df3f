/*
 * Checks the file-backed and the in-memory keychain through the same item, login. The file tests
 * look past the interface at names, modes and the number of files on disk. The memory tests cover
 * its switches for refusing calls, its counters, and the asynchronous calls, which need a main run
 * loop installed first and answer only when that loop runs.
 */
#include "Platform/FileKeychain.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryKeychain.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fernlow::platform {
namespace {

const KeychainItem login{"app.wendle.wallpaper.desktop.v1", "fernlow.app"};

// Gives the permission bits alone, or 0 when the path cannot be read, which matches none of the
// modes expected below.
unsigned modeOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

TEST(FileKeychain, KeepsOnePrivateFilePerItemWhoseNameRevealsNothing) {
    testing::TemporaryFolder folder;
    FileKeychain keychain(folder / "keychain");
    // There are two layers: the result says whether the keychain could be asked, the optional
    // inside whether it holds the item. A missing item is a success with an empty optional.
    auto missing = keychain.read(login);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing.value());
    EXPECT_TRUE(keychain.remove(login)) << "a missing item counts as removed";

    ASSERT_TRUE(keychain.write(login, "{\"token\":\"abc\"}"));
    // The 14 counts 5 letters, the zero byte and 8 more characters; a secret may hold any bytes.
    // This second write replaces the first, so one file remains.
    ASSERT_TRUE(keychain.write(login, std::string("bytes\0and more", 14)));
    EXPECT_EQ(keychain.read(login).value(), std::string("bytes\0and more", 14));
    const auto path = keychain.pathOf(login);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(folder / "keychain"), 0700u);
    EXPECT_EQ(path.filename().string().find("fernlow"), std::string::npos);
    EXPECT_EQ(testing::TemporaryFolder::namesIn(folder / "keychain").size(), 1u) << "no temporary file is left";

    // One letter moves from the second part to the first, so both pairs joined end to end read the
    // same. A file name made from the bare joined text would collide here.
    const KeychainItem other{"app.wendle.wallpaper.desktop.v1f", "ernlow.app"};
    EXPECT_NE(keychain.pathOf(other), path) << "names are kept apart";
    EXPECT_FALSE(keychain.read(other).value());

    ASSERT_TRUE(keychain.remove(login));
    EXPECT_FALSE(keychain.read(login).value());
}

TEST(FileKeychain, DoesNotTrustAFileOthersCanRead) {
    testing::TemporaryFolder folder;
    FileKeychain keychain(folder.path());
    ASSERT_TRUE(keychain.write(login, "secret"));
    ::chmod(keychain.pathOf(login).c_str(), 0644);
    // The bytes are intact, but the wider mode alone makes the read fail. Setting 0600 again is
    // enough to make the item readable without a new write.
    EXPECT_FALSE(keychain.read(login));
    ::chmod(keychain.pathOf(login).c_str(), 0600);
    EXPECT_TRUE(keychain.read(login));
    // One byte over the limit is refused before the stored secret is touched, as the next read
    // shows.
    EXPECT_FALSE(keychain.write(login, std::string(FileKeychain::maxBytes + 1, 'x'))) << "an outsized secret is refused";
    EXPECT_EQ(keychain.read(login).value(), "secret");
}

TEST(MemoryKeychain, CountsAndRefuses) {
    MemoryKeychain keychain;
    ASSERT_TRUE(keychain.write(login, "one"));
    keychain.refuseReads = true;
    EXPECT_FALSE(keychain.read(login));
    keychain.refuseRemoves = true;
    EXPECT_FALSE(keychain.remove(login));
    EXPECT_EQ(keychain.items().at(login), "one");
    // One write, one refused read and one refused remove make 3: refused calls are counted too.
    EXPECT_EQ(keychain.reads + keychain.writes + keychain.removes, 3);
}

TEST(MemoryKeychain, AsynchronousCallsAnswerLaterOnTheRunLoop) {
    ManualRunLoop loop;
    // The asynchronous answers are delivered through the main run loop, so it must be installed
    // before the first call.
    RunLoop::setMain(&loop);
    MemoryKeychain keychain;
    std::vector<std::string> answers;
    keychain.writeAsync(login, "token", [&answers](Result<void> r) { answers.push_back(r ? "written" : "refused"); });
    keychain.readAsync(login, [&answers](Result<std::optional<std::string>> r) {
        answers.push_back(r && r.value() ? *r.value() : "nothing");
    });
    keychain.refuseRemoves = true;
    keychain.removeAsync(login, [&answers](Result<void> r) { answers.push_back(r ? "removed" : "refused"); });
    // No callback may run inside the call that takes it. Once the loop runs, the answers come in
    // the order of the calls, a refusal included.
    EXPECT_TRUE(answers.empty());
    loop.runPending();
    EXPECT_EQ(answers, (std::vector<std::string>{"written", "token", "refused"}));
    RunLoop::setMain(nullptr);
}

} // namespace
} // namespace fernlow::platform
