/*
 * Stores log entries in a vector behind one mutex, which every method touching the vector takes,
 * so threads may log while a test reads.
 */
#include "Platform/CapturedLog.h"

namespace fernlow::platform {

CapturedLog::~CapturedLog() {
    // Only uninstalls itself: a log installed later stays in place.
    if (&Log::shared() == this) Log::setShared(nullptr);
}

void CapturedLog::write(LogLevel level, std::string_view subsystem, std::string_view category,
                        std::string_view message) {
    std::lock_guard lock(mutex_);
    entries_.push_back({level, std::string(subsystem), std::string(category), std::string(message)});
}

std::vector<CapturedLog::Entry> CapturedLog::entries() const {
    std::lock_guard lock(mutex_);
    // The copy is made under the lock, so callers can walk it while others write.
    return entries_;
}

std::size_t CapturedLog::count(std::string_view text, std::optional<LogLevel> level) const {
    std::lock_guard lock(mutex_);
    std::size_t found = 0;
    for (const Entry& entry : entries_)
        if ((!level || entry.level == *level) && entry.message.find(text) != std::string::npos) ++found;
    return found;
}

void CapturedLog::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

} // namespace fernlow::platform
