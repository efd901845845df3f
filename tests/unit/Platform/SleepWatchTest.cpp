#include "Platform/ScriptedSleepInhibitor.h"
#include "Platform/SleepWatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernlow::platform {
namespace {

// The goodbye must run while the hold keeps the machine awake, and the hold must be back before the next sleep.
TEST(SleepWatchTest, TheHoldIsLetGoOnlyAfterTheGoodbyeAndTakenAgainOnWaking) {
    ScriptedSleepInhibitor inhibitor;
    std::vector<std::string> order;
    inhibitor.onRelease = [&] { order.push_back("released"); };
    SleepWatch watch(inhibitor);
    EXPECT_TRUE(inhibitor.held()) << "held from the start, before any sleep is announced";

    watch.preparing(true, [&] {
        EXPECT_TRUE(inhibitor.held()) << "the goodbye runs while the machine waits";
        order.push_back("goodbye");
    });
    EXPECT_EQ(order, (std::vector<std::string>{"goodbye", "released"}));
    EXPECT_FALSE(inhibitor.held());

    watch.preparing(false, [&] { order.push_back("woke"); });
    EXPECT_TRUE(inhibitor.held());
    EXPECT_EQ(inhibitor.calls, (std::vector<std::string>{"take", "release", "take"}));
    EXPECT_EQ(order.back(), "woke");
}

} // namespace
} // namespace fernlow::platform
