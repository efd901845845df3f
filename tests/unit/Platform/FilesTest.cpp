/*
 * Exercises Files against real folders, pipes and devices, judging calls by their result and by
 * what is on disk afterwards. Tests that touch the disk make their own TemporaryFolder, so they
 * share no state and run in any order. Its listing doubles as the check that a write left no
 * temporary file behind. Writes are read back through contents(), and the files for the reading
 * tests are made with std::ofstream, so neither half of Files vouches for the other.
 */
#include "Platform/Files.h"

#include "unit/Platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <future>
#include <unistd.h>
#include <sys/stat.h>
#include <thread>

namespace fernlow::platform {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

// Reads through a plain stream instead of Files::read. A file that cannot be opened gives an empty
// string, so compare with non-empty bytes or check the size.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FilesTest, WriteAtomicallyMakesTheFolderAndReplacesTheFile) {
    TemporaryFolder folder;
    fs::path file = folder / "plates" / "golden" / "sky.bin";
    ASSERT_TRUE(Files::writeAtomically(file, "first").ok());
    EXPECT_EQ(contents(file), "first");
    // The inode number identifies the file itself, so it tells a new file under the old name from
    // the old file with new bytes.
    struct stat before{};
    ::stat(file.c_str(), &before);

    const std::vector<std::uint8_t> bytes = {0, 1, 2, 255};
    ASSERT_TRUE(Files::writeAtomically(file, bytes).ok());
    // The length is spelled out because the bytes start with a zero, where a plain C string would
    // already end.
    EXPECT_EQ(contents(file), std::string("\0\1\2\xff", 4));
    struct stat after{};
    ::stat(file.c_str(), &after);
    // Replaced by a rename, not rewritten in place: a reader holding the old file keeps reading the old bytes.
    EXPECT_NE(before.st_ino, after.st_ino);
    // Both levels are listed, since a leftover could lie beside the file or beside the folder made
    // for it.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"plates"});
    EXPECT_EQ(TemporaryFolder::namesIn(file.parent_path()), std::vector<std::string>{"sky.bin"});
}

TEST(FilesTest, WriteAtomicallyGivesTheModeAsked) {
    TemporaryFolder folder;
    // Without a mode argument the file is for its owner alone, 0600.
    ASSERT_TRUE(Files::writeAtomically(folder / "private", "x").ok());
    ASSERT_TRUE(Files::writeAtomically(folder / "shared", "x", 0644).ok());
    EXPECT_EQ(fs::status(folder / "private").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The umask may take away more, never add.
    EXPECT_EQ(fs::status(folder / "shared").permissions() & (fs::perms::owner_exec | fs::perms::group_write |
                                                             fs::perms::others_write),
              fs::perms::none);
}

TEST(FilesTest, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
    TemporaryFolder folder;
    fs::path target = folder / "target";
    // A folder of the target's name cannot be replaced by a file.
    fs::create_directory(target);
    // The failure comes late, once the target has to give way, so this is where a temporary file
    // could be left. The message must name the target the caller asked for.
    auto written = Files::writeAtomically(target, "bytes");
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().message.find(target.string()), std::string::npos);
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"target"});

    std::ofstream(folder / "file") << "in the way";
    // Here the parent is a regular file, so the folder cannot be made and the write fails before
    // there is a target.
    auto blocked = Files::writeAtomically(folder / "file" / "inside", "bytes");
    ASSERT_FALSE(blocked.ok());
    EXPECT_TRUE(blocked.error().is(std::errc::not_a_directory));
}

TEST(FilesTest, ConcurrentWritersOfOneFileLeaveOneWholeFile) {
    TemporaryFolder folder;
    fs::path file = folder / "shared.bin";
    // Eight writers replace the file 20 times each with 4096 copies of their own letter. Two
    // writers sharing one temporary file would show as mixed letters or a wrong size.
    std::vector<std::thread> writers;
    for (char c : std::string("abcdefgh"))
        writers.emplace_back([&file, c] {
            for (int i = 0; i < 20; ++i) (void)Files::writeAtomically(file, std::string(4096, c));
        });
    for (auto& writer : writers) writer.join();
    std::string result = contents(file);
    ASSERT_EQ(result.size(), 4096u);
    // Which writer comes last is open, so the first byte decides which letter the rest must be.
    EXPECT_EQ(result, std::string(4096, result[0]));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"shared.bin"});
}

TEST(FilesTest, ReadReturnsTheBytesWithinTheLimit) {
    TemporaryFolder folder;
    fs::path file = folder / "f";
    std::ofstream(file, std::ios::binary) << std::string("\0abc", 4);
    // The limit is inclusive: 4 bytes pass a limit of 4. With a limit of 3 the read fails and does
    // not hand back a shortened file.
    auto bytes = Files::read(file, 4);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(bytes.value(), (std::vector<std::uint8_t>{0, 'a', 'b', 'c'}));
    EXPECT_EQ(Files::readText(file, 100).value(), std::string("\0abc", 4));

    auto tooLarge = Files::read(file, 3);
    ASSERT_FALSE(tooLarge.ok());
    EXPECT_TRUE(tooLarge.error().is(std::errc::file_too_large));

    // The unnamed stream creates the file and closes it at once. Zero bytes fit even a limit of 0.
    std::ofstream(folder / "empty");
    EXPECT_TRUE(Files::read(folder / "empty", 0).value().empty());
}

TEST(FilesTest, ReadTellsMissingFromUnreadable) {
    TemporaryFolder folder;
    auto missing = Files::read(folder / "missing", 10);
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().is(std::errc::no_such_file_or_directory));

    auto folderRead = Files::read(folder.path(), 10);
    ASSERT_FALSE(folderRead.ok());
    EXPECT_TRUE(folderRead.error().is(std::errc::is_a_directory));
}

TEST(FilesTest, ReadRefusesWhatIsNoRegularFileWithoutWaitingOrReading) {
    TemporaryFolder folder;
    // A pipe with no writer would block a plain open for ever; /dev/zero would be read up to the limit.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder / "zeros");
    // The link is listed beside the device it leads to, so the refusal has to look at what the
    // path resolves to.
    for (const fs::path& path : {folder / "pipe", folder / "zeros", fs::path("/dev/zero"), fs::path("/dev/null")}) {
        SCOPED_TRACE(path.string());
        // The outcome as plain values: what the read said, and whether it gave bytes.
        auto read = std::async(std::launch::async, [path] {
            // The limit of 1 GiB keeps file_too_large from ending an endless read early. A read
            // that succeeds becomes an Error with the text "read", which the failed check below
            // then prints.
            auto result = Files::read(path, 1u << 30);
            return result.ok() ? Error("read") : result.error();
        });
        // A reader stuck in opening the pipe has to be released before FAIL returns: the future of
        // std::async waits for its thread when destroyed, so the test would hang. Opening the
        // other end for writing lets the reader's open finish.
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
            FAIL() << "the read waited";
        }
        const Error refused = read.get();
        EXPECT_TRUE(refused.is(std::errc::not_supported)) << refused.message;
    }
    // A link to a regular file is still read.
    std::ofstream(folder / "real") << "abc";
    fs::create_symlink(folder / "real", folder / "link");
    EXPECT_EQ(Files::readText(folder / "link", 10).value(), "abc");
}

TEST(FilesTest, TemporaryNamesAreRecognised) {
    // A temporary name is a dot, the target's name and a ".tmp-" ending with numbers. The checks
    // below drop one part at a time: the dot and ending, the ending alone, and the matching target
    // name.
    EXPECT_TRUE(Files::isTemporaryFor(".defaults.json.tmp-123-4", "defaults.json"));
    EXPECT_FALSE(Files::isTemporaryFor("defaults.json", "defaults.json"));
    EXPECT_FALSE(Files::isTemporaryFor(".defaults.json", "defaults.json"));
    EXPECT_FALSE(Files::isTemporaryFor(".other.json.tmp-1-1", "defaults.json"));
}

TEST(FilesTest, CreateDirectoriesMakesPrivateFolders) {
    TemporaryFolder folder;
    fs::path deep = folder / "a" / "b" / "c";
    ASSERT_TRUE(Files::createDirectories(deep).ok());
    // The second call finds the whole path in place and must still succeed.
    ASSERT_TRUE(Files::createDirectories(deep).ok());
    EXPECT_TRUE(fs::is_directory(deep));
    // "a" is only a step on the way to "c", so the private mode has to reach the parents made
    // along the way too.
    EXPECT_EQ(fs::status(folder / "a").permissions() & fs::perms::all, fs::perms::owner_all);
}

} // namespace
} // namespace fernlow::platform
