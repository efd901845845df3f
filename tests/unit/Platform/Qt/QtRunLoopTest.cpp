#include "Platform/Qt/QtRunLoop.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using fernlow::platform::QtRunLoop;

namespace {

// One application object for the whole program: Qt allows only one, and the loop needs it on this thread.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "qt-run-loop-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop until the predicate holds, or fails after a generous real-time bound.
template <class Predicate> bool runUntil(Predicate done) {
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(5000);
    while (!done() && guard.isActive()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return done();
}

} // namespace

TEST(QtRunLoop, TimersFireInDueOrderAndCancelledOnesNever) {
    application();
    QtRunLoop loop;
    std::vector<int> order;
    loop.after(0.03, [&] { order.push_back(3); });
    loop.after(0.01, [&] { order.push_back(1); });
    auto cancelled = loop.after(0.02, [&] { order.push_back(99); });
    loop.after(0.02, [&] { order.push_back(2); });
    loop.cancel(cancelled);
    ASSERT_TRUE(runUntil([&] { return order.size() >= 3; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(QtRunLoop, RepeatingTimerStopsWhenItCancelsItself) {
    application();
    QtRunLoop loop;
    int fired = 0;
    QtRunLoop::TimerId id = 0;
    id = loop.every(0.005, [&] {
        if (++fired == 3) loop.cancel(id);
    });
    ASSERT_TRUE(runUntil([&] { return fired >= 3; }));
    bool later = false;
    loop.after(0.03, [&] { later = true; });
    ASSERT_TRUE(runUntil([&] { return later; }));
    EXPECT_EQ(fired, 3);
}

TEST(QtRunLoop, TasksPostedFromAnotherThreadRunOnTheMainThread) {
    application();
    QtRunLoop loop;
    const auto mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    bool ran = false;
    std::thread worker([&] {
        loop.post([&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        });
    });
    worker.join();
    ASSERT_TRUE(runUntil([&] { return ran; }));
    EXPECT_EQ(ranOn, mainThread);
}

// A covered desktop is woken by the controller's one-second evaluation; a slower repeating timer of whole seconds,
// like the pasture hub's heartbeat, must fire in one of those wakeups rather than in one of its own, even when it was
// made between two of them.
TEST(QtRunLoop, RepeatingTimersOfWholeSecondsFireTogether) {
    application();
    QtRunLoop loop;
    std::vector<double> seconds;
    std::vector<double> slow;
    double slowMade = 0;
    QtRunLoop::TimerId fast = loop.every(1, [&] { seconds.push_back(loop.clock().uptime()); });
    loop.after(0.4, [&] {
        slowMade = loop.clock().uptime();
        loop.every(2, [&] { slow.push_back(loop.clock().uptime()); });
    });
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(9000);
    while (slow.size() < 2 && guard.isActive()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(slow.size(), 2u);
    EXPECT_GE(slow.front() - slowMade, 2.0 - 0.003) << "a timer fires no earlier than its interval";
    for (double at : slow) {
        bool together = false;
        for (double tick : seconds) together = together || std::abs(at - tick) < 0.001;
        EXPECT_TRUE(together) << "the slow timer fired " << at << " in a wakeup of its own";
    }
    EXPECT_NEAR(slow[1] - slow[0], 2.0, 0.5);
    loop.cancel(fast);
}

// Both timers fall due on the same beat; the first one's task cancels the second, which must then not run.
TEST(QtRunLoop, TimerCancelledByAnotherOnTheSameBeatDoesNotFire) {
    application();
    QtRunLoop loop;
    int second = 0;
    bool first = false;
    QtRunLoop::TimerId later = 0;
    QtRunLoop::TimerId earlier = loop.every(1, [&] {
        first = true;
        loop.cancel(later);
    });
    later = loop.every(1, [&] { ++second; });
    ASSERT_TRUE(runUntil([&] { return first; }));
    loop.cancel(earlier);
    bool waited = false;
    loop.after(1.5, [&] { waited = true; });
    ASSERT_TRUE(runUntil([&] { return waited; }));
    EXPECT_EQ(second, 0);
}
