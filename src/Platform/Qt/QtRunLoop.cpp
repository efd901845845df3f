#include "Platform/Qt/QtRunLoop.h"

#include "Platform/Fatal.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace fernlow::platform {

namespace {

// The longest single wait a QTimer takes; longer delays are waited for in several.
constexpr double maxWaitMs = static_cast<double>(INT_MAX);

void requireDuration(double seconds, const char* what) {
    if (std::isnan(seconds)) fatal(std::string(what) + " was given a duration that is not a number");
}

} // namespace

struct QtRunLoop::Timer {
    QTimer* timer = nullptr; // a child of the loop's context object
    // Shared so that a task that cancels its own timer, or runs a nested event loop in which its timer fires
    // again, still has itself to run.
    std::shared_ptr<std::function<void()>> task;
    double due = 0; // uptime at which a one-shot timer fires
};

QtRunLoop::QtRunLoop() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) fatal("a QtRunLoop needs the QCoreApplication to exist");
    if (QThread::currentThread() != app->thread()) fatal("a QtRunLoop must be made on the application's thread");
    context_ = std::make_unique<QObject>();
}

QtRunLoop::~QtRunLoop() {
    uninstallIfMain();
    // Deleting the context deletes its timers and drops queued calls that have not run yet.
    timers_.clear();
    context_.reset();
}

void QtRunLoop::requireMainThread(const char* what) const {
    if (QThread::currentThread() != context_->thread())
        fatal(std::string(what) + " of the main run loop was called from another thread; only post() may be");
}

void QtRunLoop::post(std::function<void()> task) {
    // A queued call to the context object runs in its thread's event loop, whichever thread queued it.
    QMetaObject::invokeMethod(
        context_.get(), [task = std::move(task)]() { task(); }, Qt::QueuedConnection);
}

void QtRunLoop::arm(TimerId id) {
    Timer& entry = *timers_.at(id);
    double remainingMs = (entry.due - clock().uptime()) * 1000.0;
    // Rounded up: a timer may fire late, never early.
    entry.timer->start(static_cast<int>(std::clamp(std::ceil(remainingMs), 0.0, maxWaitMs)));
}

RunLoop::TimerId QtRunLoop::after(double seconds, std::function<void()> task) {
    requireMainThread("after()");
    requireDuration(seconds, "a timer");
    TimerId id = nextId_++;
    auto entry = std::make_unique<Timer>();
    entry->task = std::make_shared<std::function<void()>>(std::move(task));
    entry->timer = new QTimer(context_.get());
    entry->timer->setSingleShot(true);
    entry->timer->setTimerType(Qt::PreciseTimer);
    entry->due = clock().uptime() + std::max(0.0, seconds);
    QObject::connect(entry->timer, &QTimer::timeout, context_.get(), [this, id] {
        auto found = timers_.find(id);
        if (found == timers_.end()) return;
        // A delay longer than one QTimer wait is waited for in steps.
        if (clock().uptime() < found->second->due && std::isfinite(found->second->due)) {
            arm(id);
            return;
        }
        std::shared_ptr<std::function<void()>> task = found->second->task;
        found->second->timer->deleteLater(); // not delete: we are inside its signal
        timers_.erase(found);
        (*task)();
    });
    timers_.emplace(id, std::move(entry));
    if (std::isfinite(seconds)) arm(id); // an infinite delay never fires, but keeps its id until cancelled
    return id;
}

RunLoop::TimerId QtRunLoop::every(double seconds, std::function<void()> task) {
    requireMainThread("every()");
    requireDuration(seconds, "a repeating timer");
    if (seconds <= 0) fatal("a repeating timer needs an interval of more than 0 seconds");
    TimerId id = nextId_++;
    auto entry = std::make_unique<Timer>();
    entry->task = std::make_shared<std::function<void()>>(std::move(task));
    entry->timer = new QTimer(context_.get());
    entry->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(entry->timer, &QTimer::timeout, context_.get(), [this, id] {
        auto found = timers_.find(id);
        if (found == timers_.end()) return;
        std::shared_ptr<std::function<void()>> task = found->second->task;
        (*task)();
    });
    entry->timer->start(static_cast<int>(std::clamp(std::round(seconds * 1000.0), 1.0, maxWaitMs)));
    timers_.emplace(id, std::move(entry));
    return id;
}

void QtRunLoop::cancel(TimerId id) {
    requireMainThread("cancel()");
    auto found = timers_.find(id);
    if (found == timers_.end()) return;
    found->second->timer->stop();
    // The timer may be the one whose signal is being delivered right now.
    found->second->timer->deleteLater();
    timers_.erase(found);
}

const Clock& QtRunLoop::clock() const { return systemClock(); }

} // namespace fernlow::platform
