/*
 * Tasks enter a deque under lock_, and one worker takes them from the front and runs each with
 * lock_ released, so a task may itself queue more. wake_ rouses the worker; idle_ rouses those
 * waiting for the queue to drain.
 */
#include "Platform/SerialQueue.h"

#include <pthread.h>

namespace fernlow::platform {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
    // Started in the body, once every member that run() uses has been constructed.
    worker_ = std::thread([this] { run(); });
    // Thread names are limited to 15 bytes; the label shows in debuggers and top.
    pthread_setname_np(worker_.native_handle(), label_.substr(0, 15).c_str());
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void SerialQueue::async(std::function<void()> task) {
    {
        std::lock_guard guard(lock_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void SerialQueue::waitUntilIdle() {
    std::unique_lock guard(lock_);
    idle_.wait(guard, [this] { return tasks_.empty() && !busy_; });
}

void SerialQueue::run() {
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) return; // stopping, and nothing left to finish
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        // The deque may already be empty while its last task still runs; without this flag
        // waitUntilIdle() would return too early.
        busy_ = true;
        guard.unlock();
        task();
        guard.lock();
        busy_ = false;
        if (tasks_.empty()) idle_.notify_all();
    }
}

} // namespace fernlow::platform
