/*
 * Queues a hundred jobs on one worker and checks, once it is destroyed, that all ran in order on
 * another thread.
 */
#include "Platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace fernlow::platform {
namespace {

TEST(SerialQueueTest, RunsJobsInOrderOffTheCallersThreadAndFinishesThemBeforeItGoes) {
    std::vector<int> order;
    std::thread::id ran;
    {
        // The jobs share `order` and `ran` without a lock; that works because this thread reads
        // them only after the worker's destructor.
        SerialQueue worker("test");
        for (int i = 0; i < 100; ++i) {
            worker.async([&order, &ran, i] {
                order.push_back(i);
                ran = std::this_thread::get_id();
            });
        }
    }
    ASSERT_EQ(order.size(), 100u) << "queued jobs run before the worker goes";
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_NE(ran, std::this_thread::get_id());
}

} // namespace
} // namespace fernlow::platform
