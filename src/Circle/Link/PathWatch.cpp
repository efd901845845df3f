/*
 * Turns network path changes into calls on the registered links. The monitor's callback posts each
 * path to the main run loop, where update drops repeats, suspends the links when the path is
 * unsatisfied, and otherwise restarts them after the settle delay. Links are held weakly, so
 * registering one does not keep it alive.
 */
#include "Circle/Link/PathWatch.h"

#include "Circle/Link/LiveLink.h"

#include <algorithm>

namespace fernlow::circle {

namespace {

std::function<std::unique_ptr<platform::PathMonitor>()>& factory() {
    static std::function<std::unique_ptr<platform::PathMonitor>()> make;
    return make;
}

} // namespace

PathWatch& PathWatch::shared() {
    static PathWatch* watch = new PathWatch(factory() ? factory()() : nullptr);
    return *watch;
}

void PathWatch::setMonitorFactory(std::function<std::unique_ptr<platform::PathMonitor>()> make) {
    factory() = std::move(make);
}

PathWatch::PathWatch(std::unique_ptr<platform::PathMonitor> monitor)
    : monitor_(std::move(monitor)), ticket_(std::make_shared<PathWatch*>(this)) {
    if (!monitor_) return;
    // The callback and the timer hold this ticket weakly instead of the watcher itself; it is
    // locked only on the main loop, so a task that runs after destruction finds it expired and
    // does nothing.
    std::weak_ptr<PathWatch*> ticket = ticket_;
    monitor_->start([ticket](platform::NetworkPath path) {
        // The process's watcher outlives the run loop; a change seen at exit goes nowhere.
        if (!platform::RunLoop::hasMain()) return;
        platform::RunLoop::main().post([ticket, path = std::move(path)] {
            if (auto watch = ticket.lock()) (*watch)->update(path);
        });
    });
}

PathWatch::~PathWatch() {
    if (monitor_) monitor_->cancel();
    ticket_.reset();
    if (pending_ != platform::RunLoop::noTimer && platform::RunLoop::hasMain()) {
        platform::RunLoop::main().cancel(pending_);
    }
}

void PathWatch::add(const std::weak_ptr<LiveLink>& link) {
    // Removing first keeps a link from being listed twice, and sweeps out expired entries.
    remove(link.lock().get());
    links_.push_back(link);
}

void PathWatch::remove(const LiveLink* link) {
    std::erase_if(links_, [&](const std::weak_ptr<LiveLink>& held) {
        auto alive = held.lock();
        return !alive || alive.get() == link;
    });
}

std::size_t PathWatch::linkCount() const {
    return static_cast<std::size_t>(
        std::count_if(links_.begin(), links_.end(), [](const auto& held) { return !held.expired(); }));
}

std::vector<std::shared_ptr<LiveLink>> PathWatch::liveLinks() {
    std::vector<std::shared_ptr<LiveLink>> alive;
    // Callers loop over these strong copies, so links_ may change while they run.
    for (const auto& held : links_) {
        if (auto link = held.lock()) alive.push_back(std::move(link));
    }
    std::erase_if(links_, [](const auto& held) { return held.expired(); });
    return alive;
}

void PathWatch::update(const platform::NetworkPath& path) {
    if (last_ && *last_ == path) return;
    const bool first = !last_;
    last_ = path;
    offline_ = path.status == platform::NetworkPath::Status::unsatisfied;
    auto& loop = platform::RunLoop::main();
    // A differing path voids the waiting restart: after an outage, usable paths at 0 and 0.5 s
    // give one restart, at 1.25 s.
    if (pending_ != platform::RunLoop::noTimer) {
        loop.cancel(pending_);
        pending_ = platform::RunLoop::noTimer;
    }
    if (*offline_) {
        for (const auto& link : liveLinks()) link->suspendPath();
        return;
    }
    // A first path that is usable follows no outage, so nothing needs restarting.
    if (first) return;
    std::weak_ptr<PathWatch*> ticket = ticket_;
    pending_ = loop.after(settle, [ticket] {
        auto watch = ticket.lock();
        if (!watch) return;
        (*watch)->pending_ = platform::RunLoop::noTimer;
        for (const auto& link : (*watch)->liveLinks()) link->restart();
    });
}

} // namespace fernlow::circle
