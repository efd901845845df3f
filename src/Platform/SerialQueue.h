#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace fernlow::platform {

// One worker thread that runs its tasks in the order they were queued, for work the main thread must not wait on
// (cache writes, which must never interleave; desktop stills; the keyring's D-Bus round trips). Results go back
// through RunLoop::post. Destroying the queue finishes the tasks already queued, so that a write asked for before
// quitting still happens, and then joins the worker.
class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }

    // May be called from any thread.
    void async(std::function<void()> task);

    // Blocks until every task queued before the call has run (for quitting and for tests).
    void waitUntilIdle();

private:
    void run();

    std::string label_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace fernlow::platform
