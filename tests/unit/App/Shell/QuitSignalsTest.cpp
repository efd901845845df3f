/*
 * Raises the handled signals one by one and checks that the callback hears them through the event
 * loop, then that SIGTERM has its default action again once the watcher is destroyed.
 */
#include "unit/App/AppTestSupport.h"

#include "App/Shell/QuitSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace fernlow::app {
namespace {

TEST(QuitSignals, EachQuitSignalReachesTheMainLoopInsteadOfEndingTheProcess) {
    testing::application();
    std::vector<int> heard;
    {
        QuitSignals watching([&](int number) { heard.push_back(number); });
        for (int number : QuitSignals::handled) {
            ASSERT_EQ(::raise(number), 0);
            // Waiting here before the next raise is what fixes the order compared below.
            ASSERT_TRUE(testing::runEventsUntil([&] { return !heard.empty() && heard.back() == number; }))
                << "signal " << number;
        }
    }
    EXPECT_EQ(heard, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));

    // Gone with the object: the handlers before it are back.
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

} // namespace
} // namespace fernlow::app
