#pragma once

#include "Platform/Log.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::platform {

// Keeps every entry in memory, for tests. Installing it is up to the test (Log::setShared); when it is destroyed
// while installed, the system's log comes back.
class CapturedLog : public Log {
public:
    struct Entry {
        LogLevel level;
        std::string subsystem;
        std::string category;
        std::string message;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    CapturedLog() = default;
    ~CapturedLog() override;
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    void write(LogLevel level, std::string_view subsystem, std::string_view category,
               std::string_view message) override;

    std::vector<Entry> entries() const;
    // How many entries of the level (of any level when none) contain the text in their message.
    std::size_t count(std::string_view text, std::optional<LogLevel> level = std::nullopt) const;
    bool contains(std::string_view text) const { return count(text) > 0; }
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

} // namespace fernlow::platform
