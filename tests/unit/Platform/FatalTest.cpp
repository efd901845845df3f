/*
 * Checks that fatal() aborts with a message naming its caller, and that Result holds either a
 * value or an error and aborts when the wrong side is read.
 */
#include "Platform/Fatal.h"
#include "Platform/Result.h"

#include <gtest/gtest.h>

#include <string>

namespace fernlow::platform {
namespace {

TEST(FatalDeathTest, NamesTheFileAndLineAndAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The call to fatal() must stay on the line directly after this one, or the expected number no
    // longer matches.
    const int line = __LINE__ + 1;
    EXPECT_DEATH(fatal("the flock has no sheep"),
                 "^Fatal error in tests/unit/Platform/FatalTest\\.cpp:" + std::to_string(line) +
                     ": the flock has no sheep\n$");
    EXPECT_EXIT(fatal("x"), ::testing::KilledBySignal(SIGABRT), "");
}

TEST(ResultTest, HoldsAValueOrAnError) {
    Result<int> good = 3;
    Result<int> bad = Error("no meadow", std::make_error_code(std::errc::no_such_file_or_directory));
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good.value(), 3);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "no meadow");
    EXPECT_TRUE(bad.error().is(std::errc::no_such_file_or_directory));
    EXPECT_EQ(bad.valueOr(7), 7);

    Result<void> done;
    Result<void> failed = Error::system("could not open x", ENOENT);
    EXPECT_TRUE(done.ok());
    EXPECT_FALSE(failed.ok());
    // rfind from position 0 tests the prefix alone, since the system's own wording follows it and
    // can differ.
    EXPECT_EQ(failed.error().message.rfind("could not open x: ", 0), 0u);
    EXPECT_TRUE(failed.error().is(std::errc::no_such_file_or_directory));
}

TEST(ResultDeathTest, ReadingTheWrongSideStopsTheProgramNamingTheCaller) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Result<int> bad = Error("gone");
    // The pattern names this file, so the location reported must be that of the caller and not of
    // the Result header.
    EXPECT_DEATH((void)bad.value(), "FatalTest\\.cpp:[0-9]+: the value of a failed result was read: gone");
    Result<void> done;
    EXPECT_DEATH((void)done.error(), "the error of a successful result was read");
}

} // namespace
} // namespace fernlow::platform
