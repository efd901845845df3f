#include "Platform/Qt/QtRunLoop.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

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
