#pragma once

#include <cstddef>
#include <vector>

namespace fernlow::wallpaper {

class ScreenHost;

// The one line of screen hosts waiting for their meadow bakes: only the first one bakes, so that several large
// bakes never starve the GPU and the live frames of the other screens at once. The primary screen's host goes right
// behind the bake that runs, never ahead of it, so the screen the user looks at first is ready first. Main thread
// only; hosts leave it when they are torn down.
class BakeQueue {
public:
    BakeQueue() = default;
    BakeQueue(const BakeQueue&) = delete;
    BakeQueue& operator=(const BakeQueue&) = delete;

    // Appends the host, or for the primary screen puts it at index 1 (index 0 when the queue is empty). Does not
    // start its bake: the host begins when it finds itself first.
    void join(ScreenHost& host, bool primary);
    // Removes every occurrence of the host; when it was the one baking, the new first host begins its bake.
    void leave(ScreenHost& host);

    bool isFirst(const ScreenHost& host) const { return !hosts_.empty() && hosts_.front() == &host; }
    bool contains(const ScreenHost& host) const;
    std::size_t size() const { return hosts_.size(); }
    const std::vector<ScreenHost*>& hosts() const { return hosts_; }

private:
    std::vector<ScreenHost*> hosts_;
};

} // namespace fernlow::wallpaper
