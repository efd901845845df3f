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
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fernlow::platform {

namespace {

// The longest single wait a QTimer takes; longer delays are waited for in several.
constexpr double maxWaitMs = static_cast<double>(INT_MAX);

// A beat this close ahead counts as come: the QTimer waits in whole milliseconds, which may leave it a fraction short.
constexpr double beatSlack = 0.002;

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
    // For a timer on the beat (timer is then null): its interval and the beat it fires on next, in whole seconds.
    std::int64_t beats = 0;
    std::int64_t nextBeat = 0;
};

QtRunLoop::QtRunLoop() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) fatal("a QtRunLoop needs the QCoreApplication to exist");
    if (QThread::currentThread() != app->thread()) fatal("a QtRunLoop must be made on the application's thread");
    context_ = std::make_unique<QObject>();
    epoch_ = clock().uptime();
    beat_ = new QTimer(context_.get());
    beat_->setSingleShot(true);
    beat_->setTimerType(Qt::PreciseTimer);
    QObject::connect(beat_, &QTimer::timeout, context_.get(), [this] { runBeat(); });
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
    if (seconds >= 1 && seconds <= maxWaitMs / 1000.0 && std::floor(seconds) == seconds) {
        entry->beats = static_cast<std::int64_t>(seconds);
        // The first beat at least the interval away.
        entry->nextBeat =
            static_cast<std::int64_t>(std::ceil(clock().uptime() - epoch_ + seconds - beatSlack));
        timers_.emplace(id, std::move(entry));
        armBeat();
        return id;
    }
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

std::int64_t QtRunLoop::beatsNow() const {
    return static_cast<std::int64_t>(std::floor(clock().uptime() - epoch_ + beatSlack));
}

void QtRunLoop::armBeat() {
    std::optional<std::int64_t> earliest;
    for (const auto& [id, entry] : timers_) {
        if (entry->timer) continue;
        if (!earliest || entry->nextBeat < *earliest) earliest = entry->nextBeat;
    }
    if (!earliest) {
        beat_->stop();
        return;
    }
    const double remainingMs = (epoch_ + static_cast<double>(*earliest) - clock().uptime()) * 1000.0;
    beat_->start(static_cast<int>(std::clamp(std::ceil(remainingMs), 0.0, maxWaitMs)));
}

void QtRunLoop::runBeat() {
    const std::int64_t current = beatsNow();
    // Every due timer moves on to its next beat before any runs, so that a task that runs a nested event loop
    // leaves the beat armed; a beat missed while the loop was busy is skipped, not made up.
    std::vector<std::pair<TimerId, std::shared_ptr<std::function<void()>>>> due;
    for (auto& [id, entry] : timers_) {
        if (entry->timer || entry->nextBeat > current) continue;
        due.emplace_back(id, entry->task);
        const std::int64_t missed = (current - entry->nextBeat) / entry->beats;
        entry->nextBeat += (missed + 1) * entry->beats;
    }
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    armBeat();
    for (const auto& [id, task] : due) {
        // An earlier task of the same beat may have cancelled this one.
        if (timers_.contains(id)) (*task)();
    }
}

void QtRunLoop::cancel(TimerId id) {
    requireMainThread("cancel()");
    auto found = timers_.find(id);
    if (found == timers_.end()) return;
    if (!found->second->timer) {
        timers_.erase(found);
        armBeat();
        return;
    }
    found->second->timer->stop();
    // The timer may be the one whose signal is being delivered right now.
    found->second->timer->deleteLater();
    timers_.erase(found);
}

const Clock& QtRunLoop::clock() const { return systemClock(); }

} // namespace fernlow::platform
