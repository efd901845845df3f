/*
 * Checks how a memory reading becomes a headroom figure: first the parsers on bare strings, then
 * read() on proc and cgroup trees written to a temporary folder, and last the machine the test
 * runs on. A test that sets group limits writes its files before it calls system.read(), because
 * the reading takes what is on disk at that moment. meminfo counts in kB while the group files and
 * all expected values are in bytes, so the factors of 1024 in the numbers matter.
 */
#include "Platform/MemoryRoom.h"

#include "unit/Platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fernlow::platform {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

// The 64-bit type carries through products such as 4096 * MiB, which is 2^32 and would not fit 32
// bits.
constexpr std::uint64_t MiB = 1024 * 1024;

// An ofstream does not create folders, so they are made first. The temporary stream closes at the
// end of its statement, so the text is on disk before the next read.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A proc and a cgroup file system of a test's own.
struct FakeSystem {
    // Must stay the first member: members are initialised in order of declaration, and the two
    // paths below are built from it.
    TemporaryFolder folder;
    fs::path proc = folder / "proc";
    fs::path cgroup = folder / "cgroup";

    // The second argument is in meminfo's kB, so 8 * 1024 * 1024 stands for 8 GiB. MemFree is kept
    // tiny so that taking the wrong line would show.
    FakeSystem(const std::string& membership, std::uint64_t availableKiB) {
        write(proc / "self" / "cgroup", membership);
        write(proc / "meminfo", "MemTotal:       32000000 kB\nMemFree:         1000 kB\nMemAvailable:   " +
                                    std::to_string(availableKiB) + " kB\nBuffers:  12 kB\n");
    }
    MemoryRoom read() const { return MemoryRoom::read(proc, cgroup); }
};

TEST(MemoryRoomTest, ParsesLimitsOfBothHierarchiesAndTheAvailableMemory) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> limit;
    };
    const Case cases[] = {
        {"max\n", std::nullopt},
        {"1073741824\n", 1073741824},
        {"9223372036854771712\n", std::nullopt}, // the old hierarchy's "unlimited"
        {"", std::nullopt},
        {"12x\n", std::nullopt},
        {"-1\n", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(MemoryRoom::parseLimit(c.text), c.limit) << c.text;

    // 2048 kB times 1024 is 2 MiB in bytes.
    EXPECT_EQ(MemoryRoom::parseAvailable("MemTotal: 8 kB\nMemAvailable:    2048 kB\n"), 2 * MiB);
    EXPECT_EQ(MemoryRoom::parseAvailable("MemTotal: 8 kB\n"), std::nullopt);
    EXPECT_EQ(MemoryRoom::parseAvailable("MemAvailable: lots\n"), std::nullopt);
    // The name has to match from the start of the line, not somewhere inside it.
    EXPECT_EQ(MemoryRoom::parseAvailable("XMemAvailable: 5 kB\n"), std::nullopt);
}

TEST(MemoryRoomTest, TheUnifiedGroupsLimitLessItsUseIsTheHeadroom) {
    FakeSystem system("0::/user.slice/app-fernlow.scope\n", 8 * 1024 * 1024);
    const fs::path group = system.cgroup / "user.slice" / "app-fernlow.scope";
    // This file at the root marks a unified hierarchy. The hybrid test below leaves it out and
    // puts its groups under "unified" instead.
    write(system.cgroup / "cgroup.controllers", "cpu memory\n");
    write(group / "memory.max", std::to_string(1024 * MiB) + "\n");
    write(group / "memory.current", std::to_string(300 * MiB) + "\n");
    // Page cache the kernel takes back before it kills anything.
    write(group / "memory.stat", "anon 1000\nfile 99\ninactive_file " + std::to_string(100 * MiB) + "\nactive_file 3\n");

    const MemoryRoom room = system.read();
    EXPECT_EQ(room.groupLimit, 1024 * MiB);
    // 300 MiB in use less 100 MiB of inactive_file. Counting the neighbouring file or active_file
    // lines as well would put the result off by a few bytes.
    EXPECT_EQ(room.groupUsage, 200 * MiB);
    EXPECT_EQ(room.available, 8 * 1024 * MiB);
    // 1024 - 200 = 824 MiB, which is less than the 8 GiB the system has available, so the group
    // decides.
    EXPECT_EQ(room.headroom(), 824 * MiB);
}

TEST(MemoryRoomTest, AParentsTighterLimitBindsAndAHybridSystemIsReadUnderUnified) {
    FakeSystem system("0::/user.slice/user-1000.slice/app.scope\n", 8 * 1024 * 1024);
    const fs::path slice = system.cgroup / "unified" / "user.slice" / "user-1000.slice";
    // The process's own group sets no limit, so the answer has to come from a group further up.
    write(slice / "app.scope" / "memory.max", "max\n");
    write(slice / "memory.max", std::to_string(700 * MiB) + "\n");
    write(slice / "memory.current", std::to_string(600 * MiB) + "\n");
    write(slice.parent_path() / "memory.max", std::to_string(2048 * MiB) + "\n");
    write(slice.parent_path() / "memory.current", std::to_string(600 * MiB) + "\n");

    const MemoryRoom room = system.read();
    EXPECT_EQ(room.groupLimit, 700 * MiB);
    // The slice leaves 700 - 600 = 100 MiB and its parent 2048 - 600 = 1448 MiB; the smaller one
    // binds.
    EXPECT_EQ(room.headroom(), 100 * MiB);
}

TEST(MemoryRoomTest, TheOldMemoryControllerAndTheSystemsAvailableMemoryBothCount) {
    // The line naming the memory controller gives the group /box; the "0::/" line must not win
    // over it. 512 * 1024 kB is 512 MiB, below the group's 4096 - 1024 = 3072 MiB.
    FakeSystem system("4:memory:/box\n3:cpu,cpuacct:/box\n0::/\n", 512 * 1024);
    write(system.cgroup / "memory" / "box" / "memory.limit_in_bytes", std::to_string(4096 * MiB) + "\n");
    write(system.cgroup / "memory" / "box" / "memory.usage_in_bytes", std::to_string(1024 * MiB) + "\n");

    const MemoryRoom room = system.read();
    EXPECT_EQ(room.groupLimit, 4096 * MiB);
    // The system has less to give than the group allows.
    EXPECT_EQ(room.headroom(), 512 * MiB);
}

TEST(MemoryRoomTest, NothingReadableHoldsNothingBackAndAnOverdrawnGroupHasNoRoom) {
    TemporaryFolder empty;
    // Neither folder exists. No value means unknown, which is different from a headroom of zero.
    EXPECT_EQ(MemoryRoom::read(empty / "proc", empty / "cgroup").headroom(), std::nullopt);

    FakeSystem system("0::/../../etc\n", 1024);
    EXPECT_EQ(system.read().groupLimit, std::nullopt);

    // 150 MiB used of 100 MiB: an unsigned subtraction would wrap to a huge number, so the result
    // has to stop at zero.
    MemoryRoom overdrawn{100 * MiB, 150 * MiB, 4096 * MiB};
    EXPECT_EQ(overdrawn.headroom(), 0u);
}

TEST(MemoryRoomTest, ThisProcessCanBeRead) {
    // Whatever this machine's groups are, the reading neither fails nor invents a limit below what is in use.
    const MemoryRoom room = SystemMemoryRoom().read();
    // Usage moves while the files are read, so 64 MiB of slack is allowed. It is added to the
    // limit rather than subtracted from the usage, which could wrap below zero.
    if (room.groupLimit && room.groupUsage) {
        EXPECT_GE(*room.groupLimit + 64 * MiB, *room.groupUsage);
    }
    EXPECT_TRUE(room.available.has_value());
}

} // namespace
} // namespace fernlow::platform
