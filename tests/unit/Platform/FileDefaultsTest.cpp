/*
 * Exercises the file-backed settings store on real files in temporary folders. The usual path is
 * to set values, wait with waitUntilWritten() or close the store, then open a second FileDefaults
 * on the same path and read what reached the disk. The fixture installs a captured log and a
 * notice sink, both shared by the whole process, and takes them out again afterwards. Other tests
 * damage the file, block its folder or make writes fail, and check what is kept, set aside, logged
 * and told. First use of the standard store and writing at exit are tested in child processes.
 */
#include "Platform/FileDefaults.h"

#include "Platform/CapturedLog.h"
#include "Platform/DefaultsFileFormat.h"
#include "Platform/Files.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/Paths.h"
#include "unit/Platform/ScopedEnvironment.h"
#include "unit/Platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <set>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fernlow::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::ScopedEnvironment;
using testing::TemporaryFolder;

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an empty
// string, just as an empty file does.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The stream is a temporary, so it is flushed and closed before the
// function returns and a store opened next sees the whole text. The parent folder must already
// exist.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Gives each test its own folder, log and list of notices. Stores are made in the test bodies,
// after SetUp() has installed the log and the sink, so what a store reports while opening is
// captured too.
class FileDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setShared(&log);
        listen();
    }
    void TearDown() override {
        // The sink captures this and the shared log points at a member, so neither may stay in use
        // once the fixture is destroyed.
        StoreNotice::resetForTesting();
        Log::setShared(nullptr);
    }
    // Collects what the user is told from now on, forgetting what was told before.
    void listen() {
        // Without the reset, a notice already told in an earlier round of a loop would be held
        // back in the next one, and the tests that expect exactly one notice per case would see
        // none.
        StoreNotice::resetForTesting();
        told.clear();
        StoreNotice::setSink([this](const StoreNotice& notice) {
            // A notice can come from a thread other than the test's, for instance when a store is
            // opened through std::async, so the list is guarded.
            std::lock_guard lock(toldMutex);
            told.push_back(notice);
        });
    }
    // Returns a copy taken under the lock, so the caller can examine it while further notices
    // arrive.
    std::vector<StoreNotice> toldSoFar() {
        std::lock_guard lock(toldMutex);
        return told;
    }

    // The names in the folder that start with the file's name followed by ".corrupt-".
    std::vector<std::string> setAside() const {
        std::vector<std::string> found;
        for (const auto& name : folder.names())
            if (name.rfind("defaults.json.corrupt-", 0) == 0) found.push_back(name);
        return found;
    }

    TemporaryFolder folder;
    // Initialised from folder, so it has to be declared after it. This is a path alone: no file
    // exists there until a test or a store writes one.
    fs::path file = folder / "defaults.json";
    CapturedLog log;
    std::mutex toldMutex;
    std::vector<StoreNotice> told;
};

// One dictionary with values at the edges of what a JSON file can carry. 2^53 + 1 has no exact
// double and would come back as 9007199254740992 if it passed through one. The text holds a nul
// byte, and its s suffix keeps the part after the nul. 2.0 and 1.0 must not turn into integers,
// and -0.0 must keep its sign.
DefaultsValue everyKind() {
    Data allBytes;
    for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<std::uint8_t>(i));
    return DefaultsValue::Dictionary{
        {"true", DefaultsValue(true)},
        {"false", DefaultsValue(false)},
        {"int64 max", DefaultsValue(std::numeric_limits<std::int64_t>::max())},
        {"int64 min", DefaultsValue(std::numeric_limits<std::int64_t>::min())},
        {"2^53 + 1", DefaultsValue(std::int64_t{9007199254740993})},
        {"zero", DefaultsValue(0)},
        {"whole double", DefaultsValue(2.0)},
        {"double", DefaultsValue(0.1)},
        {"negative zero", DefaultsValue(-0.0)},
        {"text", DefaultsValue("绵羊 🐑 \"quoted\" \\ tab\t line\n nul\0 end"s)},
        {"empty text", DefaultsValue("")},
        {"bytes", DefaultsValue(allBytes)},
        {"no bytes", DefaultsValue(Data{})},
        {"array", DefaultsValue(DefaultsValue::Array{DefaultsValue(1), DefaultsValue(1.0), DefaultsValue("1"),
                                                     DefaultsValue(DefaultsValue::Array{})})},
        {"nested", DefaultsValue(DefaultsValue::Dictionary{
                       {"inner", DefaultsValue(DefaultsValue::Dictionary{{"deep", DefaultsValue(Data{7})}})}})},
        {"", DefaultsValue("an empty key")},
    };
}

TEST_F(FileDefaultsTest, EveryKindComesBackExactlyFromTheFile) {
    const DefaultsValue::Dictionary values = *everyKind().get<DefaultsValue::Dictionary>();
    {
        // No explicit wait here: closing the store at the end of this scope has to write what is
        // still pending before the file is opened again.
        FileDefaults store(file);
        for (const auto& [key, value] : values) store.set(key, value);
        store.set("top-level int", std::numeric_limits<std::int64_t>::max());
        store.set("top-level whole double", 2.0);
    }
    FileDefaults reopened(file);
    for (const auto& [key, value] : values) {
        SCOPED_TRACE(key);
        auto back = reopened.object(key);
        ASSERT_TRUE(back.has_value());
        // Compares the kind held as well as the value, so a 2.0 that came back as the integer 2
        // would be caught here.
        EXPECT_EQ(back->storage.index(), value.storage.index());
        EXPECT_EQ(*back, value);
    }
    EXPECT_EQ(reopened.integer("top-level int"), std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE(reopened.integer("top-level whole double").has_value());
    EXPECT_EQ(reopened.number("top-level whole double"), 2.0);
    // -0.0 == 0.0 is true, so the equality check above cannot notice a lost sign.
    EXPECT_TRUE(std::signbit(*reopened.number("negative zero")));
    // A text cut at its nul byte would come back shorter.
    EXPECT_EQ(reopened.string("text")->size(), values.at("text").get<std::string>()->size());
    // The two extra keys are the top-level ones set after the loop.
    EXPECT_EQ(reopened.keys().size(), values.size() + 2);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(FileDefaultsTest, AMissingFileIsAnEmptyStoreAndIsMadeOnTheFirstChange) {
    fs::path nested = folder / "config" / "app" / "defaults.json";
    FileDefaults store(nested);
    EXPECT_TRUE(store.keys().empty());
    // Opening alone must create neither the file nor its folders, and a missing file is not
    // damage.
    EXPECT_FALSE(fs::exists(nested));
    EXPECT_FALSE(store.movedAside().has_value());

    store.set("welcomed", true);
    EXPECT_TRUE(store.waitUntilWritten());
    EXPECT_TRUE(fs::exists(nested));
    // The file is readable and writable by its owner alone (0600), and the folder made for it is
    // open to its owner alone (0700).
    EXPECT_EQ(fs::status(nested).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(folder / "config").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(FileDefaultsTest, EveryChangeReachesTheFileAndLeavesNoTemporaryFiles) {
    FileDefaults store(file);
    store.set("theme", "golden");
    EXPECT_TRUE(store.waitUntilWritten());
    // The second store is a temporary that reads the file while the first is still open, so it
    // shows what is on disk and not what the first holds in memory.
    EXPECT_EQ(FileDefaults(file).string("theme"), "golden");
    store.set("theme", "noel");
    store.set("quality", "smooth");
    store.remove("quality");
    EXPECT_TRUE(store.waitUntilWritten());
    FileDefaults reader(file);
    EXPECT_EQ(reader.string("theme"), "noel");
    EXPECT_FALSE(reader.object("quality").has_value());
    EXPECT_FALSE(store.hasUnsavedChanges());
    // The full listing is compared, so a temporary file left behind by a write would show up as an
    // extra name.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"defaults.json"});
}

TEST_F(FileDefaultsTest, SettingAnEqualValueWritesNothing) {
    FileDefaults store(file);
    store.set("paused", false);
    store.waitUntilWritten();
    struct stat first{};
    ::stat(file.c_str(), &first);
    store.set("paused", false);
    store.remove("never-set");
    store.waitUntilWritten();
    // The one write is that of the first set. Neither the equal value nor the removal of an absent
    // key may add another.
    EXPECT_EQ(store.writeCount(), 1u);
    struct stat second{};
    ::stat(file.c_str(), &second);
    // Each write renames a new file into place, so an unchanged inode means no write.
    EXPECT_EQ(first.st_ino, second.st_ino);
}

TEST_F(FileDefaultsTest, ADamagedFileIsMovedAsideIntactAndTheStoreStartsEmpty) {
    std::string good = DefaultsFileFormat::encode({{"theme", DefaultsValue("golden")}, {"paused", DefaultsValue(true)}});
    // An existing but empty file counts as damage, unlike a missing one. Well-formed JSON is set
    // aside as well when it lacks the format marker, holds a value of unknown kind or carries
    // version 9.
    const std::pair<const char*, std::string> cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"cut to nothing", ""},
        {"not JSON", "\x89PNG\r\n\x1a\n garbage"},
        {"another program's JSON", R"({"theme": "golden"})"},
        {"a value of unknown kind", R"({"format": "app.wendle.wallpaper.defaults", "version": 1,
                                        "values": {"theme": {"colour": "red"}}})"},
        {"a later version", R"({"format": "app.wendle.wallpaper.defaults", "version": 9, "values": {}})"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // Each case gets its own folder, so the copies set aside in earlier cases cannot be
        // mistaken for this one's.
        TemporaryFolder here;
        fs::path damaged = here / "defaults.json";
        writeFile(damaged, text);
        log.clear();

        FileDefaults store(damaged);
        EXPECT_TRUE(store.keys().empty());
        ASSERT_TRUE(store.movedAside().has_value());
        EXPECT_EQ(store.movedAside()->parent_path(), here.path());
        EXPECT_EQ(store.movedAside()->filename().string().rfind("defaults.json.corrupt-", 0), 0u);
        // The copy must match byte for byte, so that nothing the user had is lost, and the
        // original path must be free afterwards.
        EXPECT_EQ(contents(*store.movedAside()), text);
        EXPECT_FALSE(fs::exists(damaged));
        EXPECT_EQ(log.count("moved to", LogLevel::error), 1u);

        // The store works on: the next change makes a good file beside the one set aside.
        store.set("theme", "noel");
        EXPECT_TRUE(store.waitUntilWritten());
        EXPECT_EQ(FileDefaults(damaged).string("theme"), "noel");
        // Writing the new file must not touch the copy.
        EXPECT_EQ(contents(*store.movedAside()), text);
    }
}

// Size alone is no damage: moving a large file aside would lose every setting in it.
TEST_F(FileDefaultsTest, AFileTooLargeIsLeftAsItIsAndNotOverwritten) {
    // One byte over the limit, the smallest size that is refused.
    const std::string large(FileDefaults::maxFileBytes + 1, ' ');
    writeFile(file, large);
    {
        // The scope matters: closing the store would normally write the pending "theme", and the
        // size check after it proves that the large file survives that as well.
        FileDefaults store(file);
        EXPECT_FALSE(store.movedAside().has_value());
        EXPECT_TRUE(setAside().empty());
        EXPECT_EQ(log.count("larger than 32 MiB", LogLevel::error), 1u);
        store.set("theme", "noel");
        EXPECT_EQ(store.string("theme"), "noel") << "kept in memory for the session";
    }
    EXPECT_EQ(fs::file_size(file), large.size());
}

TEST_F(FileDefaultsTest, AChangeThatWouldMakeTheFileTooLargeIsNotWritten) {
    FileDefaults store(file);
    store.set("theme", "noel");
    // The payload alone is as long as the whole limit, so there is no room left for the JSON
    // around it.
    store.set("huge", DefaultsValue(Data(FileDefaults::maxFileBytes, 7)));
    EXPECT_FALSE(store.waitUntilWritten());
    EXPECT_EQ(log.count("larger than 32 MiB", LogLevel::error), 1u);
    FileDefaults reread(file);
    EXPECT_FALSE(reread.movedAside().has_value());
    EXPECT_EQ(reread.string("theme"), "noel") << "the last good file stays";
    EXPECT_FALSE(reread.object("huge"));
    // Dropping the large value brings the contents back under the limit, so writing resumes and
    // the recovery is logged once.
    store.remove("huge");
    EXPECT_TRUE(store.waitUntilWritten());
    EXPECT_FALSE(FileDefaults(file).object("huge"));
    EXPECT_EQ(log.count("saved again", LogLevel::info), 1u);
}

TEST_F(FileDefaultsTest, AFolderInPlaceOfTheFileIsSetAside) {
    fs::create_directory(file);
    writeFile(file / "inside", "kept");
    FileDefaults store(file);
    ASSERT_TRUE(store.movedAside().has_value());
    // The folder is moved as a whole, with what is inside it, which frees the path for a regular
    // file.
    EXPECT_EQ(contents(*store.movedAside() / "inside"), "kept");
    store.set("k", 1);
    EXPECT_TRUE(store.waitUntilWritten());
    EXPECT_TRUE(fs::is_regular_file(file));
}

TEST_F(FileDefaultsTest, SecondDamageOfTheSameSecondGetsItsOwnName) {
    writeFile(file, "broken one");
    { FileDefaults store(file); }
    writeFile(file, "broken two");
    { FileDefaults store(file); }
    auto names = setAside();
    ASSERT_EQ(names.size(), 2u);
    // Contents are compared rather than names: had the second copy replaced the first, "broken
    // one" would be missing from the set.
    std::set<std::string> kept;
    for (const auto& name : names) kept.insert(contents(folder / name));
    EXPECT_EQ(kept, (std::set<std::string>{"broken one", "broken two"}));
}

TEST_F(FileDefaultsTest, WhenTheDamagedFileCannotBeMovedNothingIsEverWritten) {
    // A file where the store's folder should be: the path can be neither read nor renamed.
    writeFile(folder / "blocker", "not a folder");
    // The parent is a regular file, so opening fails for another reason than a missing file. The
    // store must not take this for an empty start.
    fs::path unreachable = folder / "blocker" / "defaults.json";
    FileDefaults store(unreachable);
    EXPECT_FALSE(store.isWritable());
    EXPECT_FALSE(store.movedAside().has_value());
    EXPECT_EQ(log.count("not saved", LogLevel::error), 1u);

    store.set("theme", "noel");
    // Changes still work in memory for the session, although both the background writer and an
    // explicit save() report failure.
    EXPECT_EQ(store.string("theme"), "noel");
    EXPECT_FALSE(store.waitUntilWritten());
    EXPECT_FALSE(store.save().ok());
    EXPECT_EQ(contents(folder / "blocker"), "not a folder");
}

TEST_F(FileDefaultsTest, AFailedWriteIsLoggedOnceAndTriedAgainLater) {
    fs::path later = folder / "sub" / "defaults.json";
    FileDefaults store(later);
    // The order matters. The store is opened while "sub" does not exist, so it starts empty and
    // writable; the file put there afterwards then stops the folder from being made. Planted
    // first, it would make the path unreadable at opening, as in the test before.
    writeFile(folder / "sub", "in the way");

    store.set("a", 1);
    EXPECT_FALSE(store.waitUntilWritten());
    store.set("b", 2);
    EXPECT_FALSE(store.waitUntilWritten());
    EXPECT_TRUE(store.hasUnsavedChanges());
    // Two writes have failed by now, but a run of failures is logged once.
    EXPECT_EQ(log.count("could not be saved", LogLevel::error), 1u);

    fs::remove(folder / "sub");
    // The obstacle is gone, and this change sets off a new attempt. Each write carries all the
    // values, so "a" and "b", which failed earlier, reach the file together with "c".
    store.set("c", 3);
    EXPECT_TRUE(store.waitUntilWritten());
    EXPECT_FALSE(store.hasUnsavedChanges());
    EXPECT_EQ(log.count("saved again", LogLevel::info), 1u);
    FileDefaults reader(later);
    EXPECT_EQ(reader.keys(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(FileDefaultsTest, UnsavedChangesAreWrittenWhenTheStoreCloses) {
    fs::path later = folder / "sub" / "defaults.json";
    {
        FileDefaults store(later);
        writeFile(folder / "sub", "in the way");
        store.set("usage.clicks", 12);
        // The failure has to be seen before the obstacle is removed. No further change follows, so
        // closing the store is what writes the value.
        EXPECT_FALSE(store.waitUntilWritten());
        fs::remove(folder / "sub");
    }
    EXPECT_EQ(FileDefaults(later).integer("usage.clicks"), 12);
}

TEST_F(FileDefaultsTest, TooDeepAValueIsRefused) {
    DefaultsValue deep = DefaultsValue::Array{};
    // An empty array has depth 1, and each round wraps it once more, so the result has depth
    // maxDepth + 1, one beyond the limit.
    for (std::size_t i = 0; i < DefaultsFileFormat::maxDepth; ++i) deep = DefaultsValue::Array{deep};
    FileDefaults store(file);
    store.set("deep", deep);
    // A value nested too deeply is not even kept in memory, unlike one that is merely too large
    // for the file.
    EXPECT_FALSE(store.object("deep").has_value());
    EXPECT_EQ(log.count("nests deeper", LogLevel::error), 1u);
    // The file stays readable by the next start.
    store.set("fine", true);
    EXPECT_TRUE(store.waitUntilWritten());
    EXPECT_FALSE(FileDefaults(file).movedAside().has_value());
}

TEST_F(FileDefaultsTest, IllFormedTextIsStoredRepairedSoTheFileStaysReadable) {
    {
        FileDefaults store(file);
        // The byte ff is never valid in UTF-8. Written as it is, it would make the file
        // ill-formed, and the next start would set the file aside.
        store.set("name", "Wooly\xff");
    }
    FileDefaults reopened(file);
    EXPECT_FALSE(reopened.movedAside().has_value());
    EXPECT_EQ(reopened.string("name"), "Wooly\xEF\xBF\xBD");
}

TEST_F(FileDefaultsTest, StoresUsedFromSeveralThreadsLoseNothing) {
    FileDefaults store(file);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&store, t] {
            // Each thread writes ten keys of its own, so the stores never overwrite one another
            // and a lost update shows as fewer than 4 x 10 = 40 keys. t is captured by value
            // because the loop goes on changing it.
            for (int i = 0; i < 10; ++i) store.set("t" + std::to_string(t) + "." + std::to_string(i), i);
        });
    for (auto& thread : threads) thread.join();
    EXPECT_TRUE(store.waitUntilWritten());
    EXPECT_EQ(FileDefaults(file).keys().size(), 40u);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"defaults.json"});
}

TEST_F(FileDefaultsTest, ChangesAreSeenAtOnceAndABurstOfThemIsWrittenFarFewerTimes) {
    FileDefaults store(file);
    // Over a megabyte to encode and write each time, as a large settings file would be.
    store.set("ballast", DefaultsValue(Data(1u << 20, 7)));
    constexpr int changes = 1000;
    for (int i = 0; i < changes; ++i) {
        store.set("counter", i);
        ASSERT_EQ(store.integer("counter"), i) << "readers see a change at once";
    }
    EXPECT_TRUE(store.waitUntilWritten());
    // The 1000 counter changes and the ballast may cause at most 100 writes, so changes made while
    // a write is running have to be gathered into the next one.
    EXPECT_LE(store.writeCount(), std::size_t{changes / 10});
    // Gathering may skip values in between but not the last one, 999.
    EXPECT_EQ(FileDefaults(file).integer("counter"), changes - 1);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"defaults.json"});
}

TEST_F(FileDefaultsTest, SavingAndClosingWriteWhatIsWaitingOnTheCallersThread) {
    {
        FileDefaults store(file);
        store.set("theme", "noel");
        // save() has written the file by the time it returns, so no waitUntilWritten() is needed
        // before reading it back.
        ASSERT_TRUE(store.save().ok());
        EXPECT_FALSE(store.hasUnsavedChanges());
        EXPECT_EQ(FileDefaults(file).string("theme"), "noel");
        // Leaves changes pending on purpose: the scope ends without a wait, so the destructor has
        // to write the last value.
        for (int i = 0; i < 100; ++i) store.set("counter", i);
    }
    FileDefaults reopened(file);
    EXPECT_EQ(reopened.integer("counter"), 99) << "the last value of a burst is on disk once the store closes";
    EXPECT_EQ(reopened.string("theme"), "noel");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"defaults.json"});
    EXPECT_TRUE(log.entries().empty());
}

TEST(FileDefaultsStandardTest, TheStandardLocationIsInTheConfigFolder) {
    TemporaryFolder folder;
    ScopedEnvironment config("XDG_CONFIG_HOME", folder.path().string());
    // The settings follow XDG_CONFIG_HOME and the touch ledger follows XDG_DATA_HOME. Both
    // variables point to the same folder here, and the two files still differ by name.
    EXPECT_EQ(FileDefaults::standardLocation(), folder / "app.wendle.wallpaper" / "defaults.json");
    ScopedEnvironment data("XDG_DATA_HOME", folder.path().string());
    EXPECT_EQ(FileDefaults::touchesLocation(), folder / "app.wendle.wallpaper" / "touches.json");
}

TEST(FileDefaultsStandardTest, TheTouchStoreIsTheInstalledOneElseAnInstalledStandardOne) {
    MemoryDefaults settings;
    MemoryDefaults ledger;
    Defaults::setStandard(&settings);
    EXPECT_EQ(&Defaults::touches(), &settings) << "a test's settings in memory keep the ledger too";
    // Once a touch store is installed it takes precedence for touches(), while standard() goes on
    // returning the settings.
    Defaults::setTouches(&ledger);
    EXPECT_EQ(&Defaults::touches(), &ledger);
    EXPECT_EQ(&Defaults::standard(), &settings);
    // Both stores are locals, so neither may stay installed when the test returns.
    Defaults::setTouches(nullptr);
    Defaults::setStandard(nullptr);
}

// The writer threads end with the process: what they have not written yet is written by the exiting thread.
TEST(FileDefaultsStandardTest, WhatTheUserFilesStillOweIsWrittenAtExit) {
    // In this style the test binary is started anew and runs this test up to the death statement,
    // so the folder and the variables are set up again in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TemporaryFolder folder;
    ScopedEnvironment config("XDG_CONFIG_HOME", (folder / "config").string());
    ScopedEnvironment data("XDG_DATA_HOME", (folder / "data").string());
    // Two processes take part. The inner child makes 100 changes to both standard stores and exits
    // without waiting for the writer threads; its parent waits for it, reopens both files and
    // expects 99 in each. The outcome is passed on as the exit code, 0 for success.
    EXPECT_EXIT(
        {
            Defaults::setStandard(nullptr);
            Defaults::setTouches(nullptr);
            const pid_t child = ::fork();
            if (child == 0) {
                for (int i = 0; i < 100; ++i) {
                    Defaults::standard().set("counter", i);
                    Defaults::touches().set("counter", i);
                }
                // std::exit runs the exit handlers and the destructors of static objects, which
                // _exit would skip, so work left for the end of the process still gets its turn.
                std::exit(0);
            }
            int status = 0;
            const bool ended = ::waitpid(child, &status, 0) == child && WIFEXITED(status);
            const bool written =
                FileDefaults(FileDefaults::standardLocation()).integer("counter") == 99 &&
                FileDefaults(FileDefaults::touchesLocation()).integer("counter") == 99 &&
                FileDefaults::touchesLocation() == folder / "data" / "app.wendle.wallpaper" / "touches.json";
            std::exit(ended && written ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Runs in a child process of its own, where nothing has touched the standard store yet.
TEST(FileDefaultsStandardTest, TheStandardStoreOpensTheUserFileOnFirstUseOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TemporaryFolder folder;
    ScopedEnvironment config("XDG_CONFIG_HOME", folder.path().string());
    // Eight threads race for the first use, and all of them must receive the same store. The value
    // set through it must then be in the user's file, and the cast confirms that the store is a
    // file-backed one.
    EXPECT_EXIT(
        {
            Defaults::setStandard(nullptr);
            Defaults* seen[8] = {};
            std::vector<std::thread> threads;
            for (auto& slot : seen) threads.emplace_back([&slot] { slot = &Defaults::standard(); });
            for (auto& thread : threads) thread.join();
            bool same = true;
            for (auto* store : seen) same = same && store == seen[0];
            seen[0]->set("welcomed", true);
            seen[0]->waitUntilWritten();
            bool written = FileDefaults(folder / "app.wendle.wallpaper" / "defaults.json").boolean("welcomed") == true;
            std::exit(same && written && dynamic_cast<FileDefaults*>(seen[0]) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace damage {

// The kinds of thing that can occupy the stored path. plant() creates each one, and only text
// carries contents that can be compared afterwards.
enum class Form { fifo, socket, device, deviceLink, folder, text };

// What the user's file at a stored path may have become, and what the store keeps of it and tells.
struct Case {
    // Shown in the trace of a failing case.
    const char* name;
    Form form;
    std::string text; // for Form::text
    // The keys that still read afterwards.
    std::set<std::string> kept;
    // True: set aside and told where; false: left as it is and told that changes are not saved.
    bool setAside = true;
};

// Wraps the given entries in a valid header, so that damage lies in the values and not in the
// format marker or the version.
std::string frame(const std::string& values) {
    return R"({"format": "app.wendle.wallpaper.defaults", "version": 1, "values": {)" + values + "}}";
}

std::vector<Case> cases() {
    const std::string good = frame(R"("theme": {"string": "golden"}, "paused": {"bool": true})");
    std::string random;
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Takes the top byte, because the low bits of such a generator repeat after a short
        // period.
        random.push_back(static_cast<char>(seed >> 24));
    }
    // Rows without a last member are expected to be set aside. In the two rows that keep "theme",
    // one unreadable entry costs only itself: "yes" is not a boolean and "colour" is not a known
    // kind, so "paused" is dropped and "theme" survives.
    return {
        {"a pipe", Form::fifo, "", {}},
        {"a socket", Form::socket, "", {}},
        {"a device", Form::device, "", {}},
        {"a link to a device that never ends", Form::deviceLink, "", {}},
        {"a folder", Form::folder, "", {}},
        {"empty", Form::text, "", {}},
        {"truncated", Form::text, good.substr(0, good.size() / 2), {}},
        {"random bytes", Form::text, random, {}},
        {"JSON of the wrong shape", Form::text, R"([{"theme": "golden"}])", {}},
        {"one bad value", Form::text, frame(R"("theme": {"string": "golden"}, "paused": {"bool": "yes"})"), {"theme"}},
        {"a value of an unknown kind", Form::text,
         frame(R"("theme": {"string": "golden"}, "paused": {"colour": "red"})"), {"theme"}},
        {"larger than the store reads", Form::text, std::string(FileDefaults::maxFileBytes + 1, ' '), {}, false},
    };
}

// Makes the damage at path; false when this machine does not allow it (a device node needs privileges).
bool plant(const Case& c, const fs::path& path) {
    switch (c.form) {
    case Form::fifo:
        // A plain open of a pipe for reading waits until a writer appears, so a careless store
        // would hang on this one.
        return ::mkfifo(path.c_str(), 0600) == 0;
    case Form::socket: {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path is a fixed array that also needs room for the closing nul, so a path of exactly
        // its size is already too long.
        if (path.string().size() >= sizeof address.sun_path) return false;
        std::strcpy(address.sun_path, path.c_str());
        // Binding creates the socket's name in the file system, and closing the descriptor does
        // not remove it, so the path stays occupied.
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    }
    case Form::device:
        return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0; // a copy of /dev/zero
    case Form::deviceLink:
        // The link looks harmless by name, but reading through it never reaches an end.
        return ::symlink("/dev/zero", path.c_str()) == 0;
    case Form::folder:
        return fs::create_directory(path);
    case Form::text:
        writeFile(path, c.text);
        return true;
    }
    return false;
}

} // namespace damage

// Both of the user's files that the store keeps: the settings and the touch ledger.
TEST_F(FileDefaultsTest, EveryKindOfDamageIsSetAsideKeepingWhatReadsAndTheUserIsToldOnce) {
    // Each kind of store is paired with the words that its log messages must use for the file.
    const std::pair<StoreNotice::Store, const char*> stores[] = {
        {StoreNotice::Store::settings, "settings file"},
        {StoreNotice::Store::touchLedger, "touch ledger"},
    };
    for (const auto& [kind, named] : stores) {
        for (const damage::Case& c : damage::cases()) {
            SCOPED_TRACE(std::string(named) + ": " + c.name);
            // The same cases run once for each kind of store, so every round needs a folder that
            // holds no earlier copy.
            TemporaryFolder here;
            const fs::path path = here / "stored.json";
            if (!damage::plant(c, path)) {
                ADD_FAILURE() << "could not make the damage here";
                continue;
            }
            log.clear();
            listen();

            // A store that waits on the path would hang the program: it must open at once.
            auto opening = std::async(std::launch::async, [&] { return std::make_unique<FileDefaults>(path, kind); });
            // The opening runs on a thread of its own, so this wait can time out while the open is
            // stuck. Opening the write end of a pipe releases a blocked reader, and O_NONBLOCK
            // keeps this thread from getting stuck as well.
            if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
                // Lets the hung open go, so that the failure is reported rather than the test hanging.
                ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
                ADD_FAILURE() << "opening the store hung";
                // The future's destructor would wait for the thread anyway, so the stuck open has
                // to be released before the loop moves on.
                opening.wait();
                continue;
            }
            std::unique_ptr<FileDefaults> store = opening.get();

            const auto keys = store->keys();
            // What could be rescued is available in memory at once, before the new file is
            // written.
            EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), c.kept);
            const auto notices = toldSoFar();
            ASSERT_EQ(notices.size(), 1u) << "told once";
            EXPECT_EQ(notices[0].store, kind);
            EXPECT_TRUE(log.contains(std::string("The ") + named)) << "the log names the file it is about";
            if (c.setAside) {
                ASSERT_TRUE(store->movedAside().has_value());
                EXPECT_EQ(notices[0].kind, StoreNotice::Kind::setAside);
                EXPECT_EQ(notices[0].keptCopy, store->movedAside()) << "the user learns where the kept copy is";
                // The other forms have no bytes of their own to compare with.
                if (c.form == damage::Form::text) {
                    EXPECT_EQ(contents(*store->movedAside()), c.text);
                }
                EXPECT_TRUE(store->waitUntilWritten());
                // What still read is in the new file, beside the copy.
                if (!c.kept.empty()) {
                    // The rescued values must have been written as a well-formed file, so
                    // reopening it finds no damage and moves nothing.
                    FileDefaults again(path, kind);
                    EXPECT_EQ(again.string("theme"), "golden");
                    EXPECT_FALSE(again.movedAside().has_value());
                }
            } else {
                EXPECT_FALSE(store->movedAside().has_value());
                EXPECT_EQ(notices[0].kind, StoreNotice::Kind::notSaved);
                EXPECT_EQ(notices[0].cause, StoreNotice::Cause::tooLarge);
                // The contents are all spaces, so the unchanged size stands for an untouched file.
                EXPECT_EQ(fs::file_size(path), c.text.size()) << "left as it is";
            }
            // A second store of the same kind meeting the same damage is not told again.
            store.reset();
            if (c.form == damage::Form::text && c.setAside) {
                writeFile(path, c.text);
                FileDefaults second(path, kind);
                // listen() is not called again in between, so the count still includes the first
                // notice. A second one would make it 2.
                EXPECT_EQ(toldSoFar().size(), 1u);
            }
        }
    }
}

TEST_F(FileDefaultsTest, TemporaryFilesOfDeadWritersAreRemovedAtStart) {
    // A child that exits leaves a pid that no process has any longer.
    const pid_t gone = ::fork();
    // _exit leaves at once, without running exit handlers or flushing buffers that the child
    // merely inherited from the test process.
    if (gone == 0) ::_exit(0);
    // The wait that follows is needed to reap the child: until then its pid still belongs to a
    // zombie process and would count as taken.
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    // The names carry the target file's name, the writer's pid and a number. Only the first has
    // both the right file name and a dead pid; the second belongs to this running process, and the
    // third to another file.
    const std::string stale = ".defaults.json.tmp-" + std::to_string(gone) + "-3";
    const std::string live = ".defaults.json.tmp-" + std::to_string(::getpid()) + "-99";
    const std::string other = ".other.json.tmp-" + std::to_string(gone) + "-1";
    for (const auto& name : {stale, live, other}) writeFile(folder / name, "half");
    FileDefaults store(file);
    EXPECT_FALSE(fs::exists(folder / stale));
    EXPECT_TRUE(fs::exists(folder / live)) << "a live writer's file stays";
    EXPECT_TRUE(fs::exists(folder / other)) << "another file's temporaries stay";
}

// A store whose writes keep failing says so once per cause, however many writes fail, whatever the temporary file.
TEST_F(FileDefaultsTest, WritesThatCannotBeSavedAreToldOncePerCause) {
    // begin() brings the failure about and returns false if it could not, and end() undoes it.
    // Both receive the folder that holds the store's file.
    struct Failure {
        const char* name;
        StoreNotice::Cause cause;
        std::function<bool(const fs::path& folder)> begin;
        std::function<void(const fs::path& folder)> end;
    };
    // The limit applies to the whole process, so the old one is saved here and put back by the
    // "full" row's end().
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    const Failure failures[] = {
        {"full", StoreNotice::Cause::full,
         [](const fs::path&) {
             // No file may grow beyond a few bytes: the disk is as good as full.
             std::signal(SIGXFSZ, SIG_IGN);
             // Lowers the soft limit alone; the hard one stays unlimited. A write beyond 8 bytes
             // then fails with an error, because SIGXFSZ, which would otherwise end the process,
             // is ignored.
             rlimit small{8, RLIM_INFINITY};
             small.rlim_max = RLIM_INFINITY;
             return ::setrlimit(RLIMIT_FSIZE, &small) == 0;
         },
         [before](const fs::path&) { ::setrlimit(RLIMIT_FSIZE, &before); }},
        {"read-only", StoreNotice::Cause::readOnly,
         [](const fs::path& where) {
             // Without write permission on the folder no new file can be created in it, and each
             // save needs one to rename into place.
             if (::geteuid() != 0) return ::chmod(where.c_str(), 0500) == 0;
             // Permissions do not stop the superuser; a read-only mount does.
             return ::mount("fernlow-test", where.c_str(), "tmpfs", MS_RDONLY, nullptr) == 0;
         },
         [](const fs::path& where) {
             if (::geteuid() != 0) ::chmod(where.c_str(), 0700);
             else ::umount(where.c_str());
         }},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        TemporaryFolder here;
        const fs::path where = here / "config";
        fs::create_directory(where);
        log.clear();
        listen();
        // Opened while the folder still works, so the store starts out writable and the failure
        // strikes its later writes.
        FileDefaults store(where / "defaults.json");
        if (!failure.begin(where)) {
            ADD_FAILURE() << "could not make the failure here";
            continue;
        }
        for (int i = 0; i < 4; ++i) {
            // The value differs in each round, 100 to 103, because setting an equal value would
            // cause no write and so no failure.
            store.set("clicks", i + 100);
            EXPECT_FALSE(store.waitUntilWritten());
        }
        // Undone before the checks, because a failing ASSERT leaves the test at once and would
        // otherwise leave the size limit or the locked folder in place.
        failure.end(where);
        EXPECT_EQ(log.count("could not be saved", LogLevel::error), 1u);
        const auto notices = toldSoFar();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].kind, StoreNotice::Kind::notSaved);
        // Four failed writes with the same cause lead to one log entry and one notice, and the
        // notice names that cause.
        EXPECT_EQ(notices[0].cause, failure.cause);
        // With the failure lifted, the same store must recover by itself and write its next
        // change.
        store.set("clicks", 7);
        EXPECT_TRUE(store.waitUntilWritten());
        EXPECT_EQ(FileDefaults(where / "defaults.json").integer("clicks"), 7);
    }
}

} // namespace
} // namespace fernlow::platform
