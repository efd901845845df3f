#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fernlow::platform {

// The machine's way to the network, as the path monitor sees it.
struct NetworkPath {
    enum class Status { satisfied, unsatisfied, requiresConnection };

    Status status = Status::unsatisfied;
    // The interfaces (and their addresses) that carry the default routes, so that a switch from one network to
    // another is a different path.
    std::vector<std::string> interfaces;

    friend bool operator==(const NetworkPath&, const NetworkPath&) = default;
};

// Watches the network path. The handler may be called on a thread of the monitor's own; the first call reports
// the path as it is at start.
class PathMonitor {
public:
    virtual ~PathMonitor() = default;
    virtual void start(std::function<void(NetworkPath)> onUpdate) = 0;
    // No handler call begins after this returns.
    virtual void cancel() = 0;
};

// A path monitor the test drives: update() calls the handler at once, on the caller's thread.
class ManualPathMonitor : public PathMonitor {
public:
    void start(std::function<void(NetworkPath)> onUpdate) override { handler_ = std::move(onUpdate); }
    void cancel() override { handler_ = nullptr; }

    bool started() const { return static_cast<bool>(handler_); }
    void update(const NetworkPath& path) {
        if (handler_) handler_(path);
    }

private:
    std::function<void(NetworkPath)> handler_;
};

} // namespace fernlow::platform
