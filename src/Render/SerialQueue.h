#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace fernlow::render {

// One worker thread that runs its tasks in the order they were queued, so that two cache writes never interleave.
// Destroying the queue finishes the tasks already queued and then joins the worker.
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

} // namespace fernlow::render
