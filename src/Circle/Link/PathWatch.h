#pragma once

#include "Platform/PathMonitor.h"
#include "Platform/RunLoop.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fernlow::circle {

class LiveLink;

// The one watcher of the network path: when the machine loses its network every live link is shut down at once,
// and when a usable path has held for a moment they are all restarted. Main thread only, but for the monitor's
// own callback, which only hands the path over.
class PathWatch {
public:
    // A new path must hold this long before the links restart, so that a flapping network restarts them once.
    static constexpr double settle = 0.75;

    // The process's watcher, made on first use with the monitor of the installed factory (none: the network
    // counts as online for good). Never released.
    static PathWatch& shared();
    // Installs what makes the process's monitor; call before the first use of shared().
    static void setMonitorFactory(std::function<std::unique_ptr<platform::PathMonitor>()> factory);

    // A watcher of its own (tests). The monitor starts at once; no monitor means no updates.
    explicit PathWatch(std::unique_ptr<platform::PathMonitor> monitor);
    ~PathWatch();
    PathWatch(const PathWatch&) = delete;
    PathWatch& operator=(const PathWatch&) = delete;

    // Absent until the first path; then whether the path is unsatisfied.
    std::optional<bool> offline() const { return offline_; }
    bool isOffline() const { return offline_.value_or(false); }

    void add(const std::weak_ptr<LiveLink>& link);
    void remove(const LiveLink* link);
    std::size_t linkCount() const;

    // A new path, on the main thread.
    void update(const platform::NetworkPath& path);

private:
    std::vector<std::shared_ptr<LiveLink>> liveLinks();

    std::unique_ptr<platform::PathMonitor> monitor_;
    std::optional<bool> offline_;
    std::optional<platform::NetworkPath> last_;
    platform::RunLoop::TimerId pending_ = platform::RunLoop::noTimer;
    std::vector<std::weak_ptr<LiveLink>> links_;
    // Lets an update posted by the monitor's thread find out that the watcher is gone.
    std::shared_ptr<PathWatch*> ticket_;
};

} // namespace fernlow::circle
