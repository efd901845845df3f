#pragma once

#include "Platform/DesktopProbe.h"

#include <set>

namespace fernlow::platform {

// A desktop made of the windows a test lays out, for the rules that read the probe. The point queries walk the same
// windows front to back by their bounds; the window list leaves out the desktop's own windows (negative layers), as
// the window system does.
class ScriptedDesktopProbe : public DesktopProbe {
public:
    // The windows from front to back.
    void setWindows(std::vector<Window> frontToBack) { windows_ = std::move(frontToBack); }
    void setScreens(std::vector<Screen> screens) { screens_ = std::move(screens); }
    void setIdleSeconds(std::optional<double> seconds) { idle_ = seconds; }
    void setProcessId(std::int64_t pid) { pid_ = pid; }
    // The window list as a whole cannot be read.
    void setListUnreadable(bool unreadable) { listUnreadable_ = unreadable; }
    // The window is still found at its points, but its record cannot be read.
    void setRecordUnreadable(WindowId id) { unreadable_.insert(id); }
    // The point queries fail outright.
    void setPointQueriesFail(bool fail) { pointQueriesFail_ = fail; }

    int windowListReads() const { return listReads_; }
    int recordReads() const { return recordReads_; }
    int pointQueries() const { return pointQueries_; }
    // How often the probe was told to take in the window system's notices while nothing was asked of it.
    int noticeTakes() const { return noticeTakes_; }

    std::optional<std::vector<Window>> windows() override;
    std::optional<Window> window(WindowId id) override;
    Hit windowAt(Point point, std::optional<WindowId> below) override;
    std::vector<Screen> screens() override { return screens_; }
    std::optional<double> idleSeconds() override { return idle_; }
    std::int64_t processId() const override { return pid_; }
    void takeNotices() override { ++noticeTakes_; }

private:
    std::vector<Window> windows_;
    std::vector<Screen> screens_;
    std::optional<double> idle_;
    std::int64_t pid_ = 1000;
    bool listUnreadable_ = false;
    bool pointQueriesFail_ = false;
    std::set<WindowId> unreadable_;
    int listReads_ = 0;
    int recordReads_ = 0;
    int pointQueries_ = 0;
    int noticeTakes_ = 0;
};

} // namespace fernlow::platform
