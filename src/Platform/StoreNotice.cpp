/*
 * Passes notices from any thread to one sink through a shared, mutex-guarded channel. Repeats are
 * dropped first; what is left goes to the sink, or waits in held until setSink() supplies one.
 */
#include "Platform/StoreNotice.h"

#include <cerrno>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

namespace fernlow::platform {

namespace {

struct Channel {
    std::mutex mutex;
    StoreNotice::Sink sink;
    std::vector<StoreNotice> held;
    // The file is not part of the key: a second file with the same store, kind and cause is not
    // told.
    std::set<std::tuple<StoreNotice::Store, StoreNotice::Kind, StoreNotice::Cause>> told;
};

Channel& channel() {
    // Never deleted, so that publishing still works while static objects are destroyed at exit.
    static Channel* shared = new Channel;
    return *shared;
}

} // namespace

void StoreNotice::publish(StoreNotice notice) {
    Channel& c = channel();
    StoreNotice::Sink sink;
    {
        std::lock_guard lock(c.mutex);
        if (!c.told.emplace(notice.store, notice.kind, notice.cause).second) return;
        if (!c.sink) {
            c.held.push_back(std::move(notice));
            return;
        }
        sink = c.sink;
    }
    // Called on a copy with the mutex released, so the sink may itself publish or change the sink
    // without deadlock.
    sink(notice);
}

void StoreNotice::setSink(Sink sink) {
    Channel& c = channel();
    std::vector<StoreNotice> held;
    {
        std::lock_guard lock(c.mutex);
        c.sink = sink;
        if (!sink) return;
        held.swap(c.held);
    }
    for (const StoreNotice& notice : held) sink(notice);
}

void StoreNotice::resetForTesting() {
    Channel& c = channel();
    std::lock_guard lock(c.mutex);
    c.sink = nullptr;
    c.held.clear();
    c.told.clear();
}

StoreNotice::Cause StoreNotice::causeOf(const std::error_code& code) {
    // Only in these categories are the values errno numbers.
    if (code.category() != std::generic_category() && code.category() != std::system_category()) return Cause::other;
    switch (code.value()) {
    case EACCES:
    case EPERM:
    case EROFS:
        return Cause::readOnly;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return Cause::full;
    }
    return Cause::other;
}

} // namespace fernlow::platform
