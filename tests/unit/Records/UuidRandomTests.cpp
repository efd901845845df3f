#include "Records/Uuid.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace fernlow::circle {
namespace {

// A generator seeded once per thread hands a forked child the parent's state, so both sides would make the same
// "random" secrets; the system's generator never repeats across a fork.
TEST(UuidRandom, ForkedChildDrawsOtherIdsThanItsParent) {
    (void)Uuid::random(); // any per-thread state is set up before the fork
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const Uuid drawn = Uuid::random();
        const bool written = write(pipeEnds[1], drawn.bytes.data(), drawn.bytes.size()) == 16;
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    const Uuid ours = Uuid::random();
    Uuid theirs;
    const ssize_t got = read(pipeEnds[0], theirs.bytes.data(), theirs.bytes.size());
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(got, 16);
    EXPECT_NE(ours, theirs);
    // Both are still version 4, variant 1.
    EXPECT_EQ(theirs.bytes[6] >> 4, 4);
    EXPECT_EQ(theirs.bytes[8] >> 6, 2);
}

} // namespace
} // namespace fernlow::circle
