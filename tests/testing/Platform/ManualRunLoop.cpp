/*
 * Runs posted tasks and timers on a virtual clock. after() and every() go through schedule(),
 * which enters a timer in timers_ by id and in queue_ by due time; the two must change together,
 * because advance() relies on each queued id being in timers_. advance() takes timers from the
 * front of the queue, sets the clock to each due time, runs the task and then drains the posted
 * tasks. The mutex guards only the posted tasks.
 */
#include "Platform/ManualRunLoop.h"

#include "Platform/Fatal.h"

#include <cmath>
#include <limits>

namespace fernlow::platform {

namespace {

// A timer due at this tick stays in the queue, but advance() does not fire it and nextDue() does
// not report it.
constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();
constexpr double ticksPerSecond = 1e9;

// Seconds to whole nanoseconds; delays too long to reach in any test saturate to "never".
std::int64_t toTicks(double seconds, const char* what) {
    if (std::isnan(seconds)) fatal(std::string(what) + " was given a duration that is not a number");
    if (seconds <= 0) return 0;
    // 9e9 s are 9e18 ns, just below the 64-bit limit of about 9.22e18, so the rounding below
    // cannot overflow. Infinity ends here too.
    if (seconds >= 9e9) return never;
    return std::llround(seconds * ticksPerSecond);
}

// Adds without overflow: comparing with never - from avoids computing a sum that is too large.
// This needs a from of 0 or more, which ticks and due times are.
std::int64_t later(std::int64_t from, std::int64_t delay) {
    return delay >= never - from ? never : from + delay;
}

// Marks the loop busy while tasks run, also when one throws, so that a test can catch it and go on.
class Running {
public:
    explicit Running(bool& flag) : flag_(flag) { flag_ = true; }
    ~Running() { flag_ = false; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    bool& flag_;
};

} // namespace

double ManualRunLoop::VirtualClock::now() const {
    return wallOrigin.load(std::memory_order_relaxed) + uptime();
}

double ManualRunLoop::VirtualClock::uptime() const {
    return static_cast<double>(ticks.load(std::memory_order_relaxed)) / ticksPerSecond;
}

ManualRunLoop::ManualRunLoop(double wallClockOrigin) { clock_.wallOrigin.store(wallClockOrigin); }

ManualRunLoop::~ManualRunLoop() { uninstallIfMain(); }

void ManualRunLoop::post(std::function<void()> task) {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(task));
}

RunLoop::TimerId ManualRunLoop::schedule(double seconds, std::int64_t interval, std::function<void()> task) {
    TimerId id = nextId_++;
    // Counted from the current tick, which inside a timer's task is that timer's due time:
    // after(0.5) called from a task due at 1 s falls due at 1.5 s.
    std::int64_t due = later(ticks(), toTicks(seconds, "a timer"));
    timers_.emplace(id, Timer{due, interval, std::make_shared<std::function<void()>>(std::move(task))});
    queue_.emplace(due, id);
    return id;
}

RunLoop::TimerId ManualRunLoop::after(double seconds, std::function<void()> task) {
    return schedule(seconds, 0, std::move(task));
}

RunLoop::TimerId ManualRunLoop::every(double seconds, std::function<void()> task) {
    std::int64_t interval = toTicks(seconds, "a repeating timer");
    // An interval that rounds to nothing would make advance() spin forever.
    if (interval <= 0) fatal("a repeating timer needs an interval of more than 0 seconds");
    return schedule(seconds, interval, std::move(task));
}

void ManualRunLoop::cancel(TimerId id) {
    auto found = timers_.find(id);
    // An id that has already fired or been cancelled is ignored.
    if (found == timers_.end()) return;
    queue_.erase({found->second.due, id});
    timers_.erase(found);
}

const Clock& ManualRunLoop::clock() const { return clock_; }

void ManualRunLoop::runPosted() {
    // A task that keeps posting itself would otherwise hang the test without a word.
    constexpr int maxRounds = 100000;
    for (int round = 0;; ++round) {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(postedMutex_);
            // Swapping the queue out lets the tasks run without the lock, which post() takes as
            // well; whatever they post waits for the next round.
            batch.swap(posted_);
        }
        if (batch.empty()) return;
        if (round == maxRounds) fatal("posted tasks kept posting more tasks without end");
        for (auto& task : batch) task();
    }
}

void ManualRunLoop::runPending() {
    if (running_) fatal("runPending() was called from a task of the same loop");
    Running running(running_);
    runPosted();
}

void ManualRunLoop::advance(double seconds) {
    if (running_) fatal("advance() was called from a task of the same loop");
    if (std::isnan(seconds) || seconds < 0) fatal("advance() needs a duration of 0 seconds or more");
    Running running(running_);
    std::int64_t target = later(ticks(), toTicks(seconds, "advance()"));
    runPosted();
    while (!queue_.empty() && queue_.begin()->first <= target && queue_.begin()->first != never) {
        auto [due, id] = *queue_.begin();
        queue_.erase(queue_.begin());
        auto found = timers_.find(id);
        // Holds the function while it runs, since a one-shot timer is erased before its task is
        // called.
        std::shared_ptr<std::function<void()>> task = found->second.task;
        if (found->second.interval > 0) {
            // Put back before it runs, so that the task may cancel its own timer.
            found->second.due = later(due, found->second.interval);
            queue_.emplace(found->second.due, id);
        } else {
            timers_.erase(found);
        }
        clock_.ticks.store(due, std::memory_order_relaxed);
        (*task)();
        runPosted();
    }
    // Covers the rest of the way after the last timer, or all of it when none fell due.
    clock_.ticks.store(target, std::memory_order_relaxed);
    runPosted();
}

double ManualRunLoop::time() const { return clock_.uptime(); }

void ManualRunLoop::setWallClock(double secondsSince1970) {
    // now() adds the uptime back: setting 1000 at an uptime of 5 stores 995.
    clock_.wallOrigin.store(secondsSince1970 - clock_.uptime(), std::memory_order_relaxed);
}

std::size_t ManualRunLoop::pendingCount() const {
    std::lock_guard lock(postedMutex_);
    return posted_.size();
}

std::optional<double> ManualRunLoop::nextDue() const {
    if (queue_.empty() || queue_.begin()->first == never) return std::nullopt;
    return static_cast<double>(queue_.begin()->first) / ticksPerSecond;
}

} // namespace fernlow::platform
