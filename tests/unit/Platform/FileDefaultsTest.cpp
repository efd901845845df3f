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
#include <fstream>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fernlow::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::ScopedEnvironment;
using testing::TemporaryFolder;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class FileDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override { Log::setShared(&log); }
    void TearDown() override { Log::setShared(nullptr); }

    // The names in the folder that start with the file's name followed by ".corrupt-".
    std::vector<std::string> setAside() const {
        std::vector<std::string> found;
        for (const auto& name : folder.names())
            if (name.rfind("defaults.json.corrupt-", 0) == 0) found.push_back(name);
        return found;
    }

    TemporaryFolder folder;
    fs::path file = folder / "defaults.json";
    CapturedLog log;
};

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
        EXPECT_EQ(back->storage.index(), value.storage.index());
        EXPECT_EQ(*back, value);
    }
    EXPECT_EQ(reopened.integer("top-level int"), std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE(reopened.integer("top-level whole double").has_value());
    EXPECT_EQ(reopened.number("top-level whole double"), 2.0);
    EXPECT_TRUE(std::signbit(*reopened.number("negative zero")));
    EXPECT_EQ(reopened.string("text")->size(), values.at("text").get<std::string>()->size());
    EXPECT_EQ(reopened.keys().size(), values.size() + 2);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(FileDefaultsTest, AMissingFileIsAnEmptyStoreAndIsMadeOnTheFirstChange) {
    fs::path nested = folder / "config" / "app" / "defaults.json";
    FileDefaults store(nested);
    EXPECT_TRUE(store.keys().empty());
    EXPECT_FALSE(fs::exists(nested));
    EXPECT_FALSE(store.movedAside().has_value());

    store.set("welcomed", true);
    EXPECT_TRUE(store.waitUntilWritten());
    EXPECT_TRUE(fs::exists(nested));
    EXPECT_EQ(fs::status(nested).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(folder / "config").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(FileDefaultsTest, EveryChangeReachesTheFileAndLeavesNoTemporaryFiles) {
    FileDefaults store(file);
    store.set("theme", "golden");
    EXPECT_TRUE(store.waitUntilWritten());
    EXPECT_EQ(FileDefaults(file).string("theme"), "golden");
    store.set("theme", "noel");
    store.set("quality", "smooth");
    store.remove("quality");
    EXPECT_TRUE(store.waitUntilWritten());
    FileDefaults reader(file);
    EXPECT_EQ(reader.string("theme"), "noel");
    EXPECT_FALSE(reader.object("quality").has_value());
    EXPECT_FALSE(store.hasUnsavedChanges());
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
    EXPECT_EQ(store.writeCount(), 1u);
    struct stat second{};
    ::stat(file.c_str(), &second);
    // Each write renames a new file into place, so an unchanged inode means no write.
    EXPECT_EQ(first.st_ino, second.st_ino);
}

TEST_F(FileDefaultsTest, ADamagedFileIsMovedAsideIntactAndTheStoreStartsEmpty) {
    std::string good = DefaultsFileFormat::encode({{"theme", DefaultsValue("golden")}, {"paused", DefaultsValue(true)}});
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
        TemporaryFolder here;
        fs::path damaged = here / "defaults.json";
        writeFile(damaged, text);
        log.clear();

        FileDefaults store(damaged);
        EXPECT_TRUE(store.keys().empty());
        ASSERT_TRUE(store.movedAside().has_value());
        EXPECT_EQ(store.movedAside()->parent_path(), here.path());
        EXPECT_EQ(store.movedAside()->filename().string().rfind("defaults.json.corrupt-", 0), 0u);
        EXPECT_EQ(contents(*store.movedAside()), text);
        EXPECT_FALSE(fs::exists(damaged));
        EXPECT_EQ(log.count("moved to", LogLevel::error), 1u);

        // The store works on: the next change makes a good file beside the one set aside.
        store.set("theme", "noel");
        EXPECT_TRUE(store.waitUntilWritten());
        EXPECT_EQ(FileDefaults(damaged).string("theme"), "noel");
        EXPECT_EQ(contents(*store.movedAside()), text);
    }
}

// Size alone is no damage: moving a large file aside would lose every setting in it.
TEST_F(FileDefaultsTest, AFileTooLargeIsLeftAsItIsAndNotOverwritten) {
    const std::string large(FileDefaults::maxFileBytes + 1, ' ');
    writeFile(file, large);
    {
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
    store.set("huge", DefaultsValue(Data(FileDefaults::maxFileBytes, 7)));
    EXPECT_FALSE(store.waitUntilWritten());
    EXPECT_EQ(log.count("larger than 32 MiB", LogLevel::error), 1u);
    FileDefaults reread(file);
    EXPECT_FALSE(reread.movedAside().has_value());
    EXPECT_EQ(reread.string("theme"), "noel") << "the last good file stays";
    EXPECT_FALSE(reread.object("huge"));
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
    std::set<std::string> kept;
    for (const auto& name : names) kept.insert(contents(folder / name));
    EXPECT_EQ(kept, (std::set<std::string>{"broken one", "broken two"}));
}

TEST_F(FileDefaultsTest, WhenTheDamagedFileCannotBeMovedNothingIsEverWritten) {
    // A file where the store's folder should be: the path can be neither read nor renamed.
    writeFile(folder / "blocker", "not a folder");
    fs::path unreachable = folder / "blocker" / "defaults.json";
    FileDefaults store(unreachable);
    EXPECT_FALSE(store.isWritable());
    EXPECT_FALSE(store.movedAside().has_value());
    EXPECT_EQ(log.count("not saved", LogLevel::error), 1u);

    store.set("theme", "noel");
    EXPECT_EQ(store.string("theme"), "noel");
    EXPECT_FALSE(store.waitUntilWritten());
    EXPECT_FALSE(store.save().ok());
    EXPECT_EQ(contents(folder / "blocker"), "not a folder");
}

TEST_F(FileDefaultsTest, AFailedWriteIsLoggedOnceAndTriedAgainLater) {
    fs::path later = folder / "sub" / "defaults.json";
    FileDefaults store(later);
    writeFile(folder / "sub", "in the way");

    store.set("a", 1);
    EXPECT_FALSE(store.waitUntilWritten());
    store.set("b", 2);
    EXPECT_FALSE(store.waitUntilWritten());
    EXPECT_TRUE(store.hasUnsavedChanges());
    EXPECT_EQ(log.count("could not be saved", LogLevel::error), 1u);

    fs::remove(folder / "sub");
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
        EXPECT_FALSE(store.waitUntilWritten());
        fs::remove(folder / "sub");
    }
    EXPECT_EQ(FileDefaults(later).integer("usage.clicks"), 12);
}

TEST_F(FileDefaultsTest, TooDeepAValueIsRefused) {
    DefaultsValue deep = DefaultsValue::Array{};
    for (std::size_t i = 0; i < DefaultsFileFormat::maxDepth; ++i) deep = DefaultsValue::Array{deep};
    FileDefaults store(file);
    store.set("deep", deep);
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
    EXPECT_LE(store.writeCount(), std::size_t{changes / 10});
    EXPECT_EQ(FileDefaults(file).integer("counter"), changes - 1);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"defaults.json"});
}

TEST_F(FileDefaultsTest, SavingAndClosingWriteWhatIsWaitingOnTheCallersThread) {
    {
        FileDefaults store(file);
        store.set("theme", "noel");
        ASSERT_TRUE(store.save().ok());
        EXPECT_FALSE(store.hasUnsavedChanges());
        EXPECT_EQ(FileDefaults(file).string("theme"), "noel");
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
    EXPECT_EQ(FileDefaults::standardLocation(), folder / "app.wendle.wallpaper" / "defaults.json");
    ScopedEnvironment data("XDG_DATA_HOME", folder.path().string());
    EXPECT_EQ(FileDefaults::touchesLocation(), folder / "app.wendle.wallpaper" / "touches.json");
}

TEST(FileDefaultsStandardTest, TheTouchStoreIsTheInstalledOneElseAnInstalledStandardOne) {
    MemoryDefaults settings;
    MemoryDefaults ledger;
    Defaults::setStandard(&settings);
    EXPECT_EQ(&Defaults::touches(), &settings) << "a test's settings in memory keep the ledger too";
    Defaults::setTouches(&ledger);
    EXPECT_EQ(&Defaults::touches(), &ledger);
    EXPECT_EQ(&Defaults::standard(), &settings);
    Defaults::setTouches(nullptr);
    Defaults::setStandard(nullptr);
}

// The writer threads end with the process: what they have not written yet is written by the exiting thread.
TEST(FileDefaultsStandardTest, WhatTheUserFilesStillOweIsWrittenAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TemporaryFolder folder;
    ScopedEnvironment config("XDG_CONFIG_HOME", (folder / "config").string());
    ScopedEnvironment data("XDG_DATA_HOME", (folder / "data").string());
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

} // namespace
} // namespace fernlow::platform
