/*
 * Checks the system clock against std::time and against itself, and the manual clock against exact
 * values.
 */
#include "Platform/ManualClock.h"
#include "Platform/SystemClock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace fernlow::platform {
namespace {

TEST(SystemClockTest, NowIsTheWallClockAndUptimeNeverGoesBack) {
    double wall = static_cast<double>(std::time(nullptr));
    // std::time drops the fraction and is read a moment earlier, hence the tolerance.
    EXPECT_NEAR(systemClock().now(), wall, 2.0);
    double first = systemClock().uptime();
    double second = systemClock().uptime();
    EXPECT_GT(first, 0.0);
    EXPECT_GE(second, first);
}

TEST(ManualClockTest, MovesOnlyWhenTold) {
    ManualClock clock(1000, 5);
    EXPECT_EQ(clock.now(), 1000.0);
    EXPECT_EQ(clock.uptime(), 5.0);
    // advance moves both readings together, while each setter below moves just its own.
    clock.advance(2.5);
    EXPECT_EQ(clock.now(), 1002.5);
    EXPECT_EQ(clock.uptime(), 7.5);
    clock.setNow(0);
    clock.setUptime(1);
    EXPECT_EQ(clock.now(), 0.0);
    EXPECT_EQ(clock.uptime(), 1.0);
}

} // namespace
} // namespace fernlow::platform
