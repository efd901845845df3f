#pragma once

#include "Platform/Defaults.h"

#include <mutex>

namespace fernlow::platform {

// A user-defaults store held in memory only, for tests and for programs that must leave the user's file alone.
class MemoryDefaults : public Defaults {
public:
    MemoryDefaults() = default;
    explicit MemoryDefaults(DefaultsValue::Dictionary values);

    std::optional<DefaultsValue> object(std::string_view key) const override;
    void set(std::string_view key, DefaultsValue value) override;
    void remove(std::string_view key) override;
    std::vector<std::string> keys() const override;

    // Everything stored, for a test to compare at once.
    DefaultsValue::Dictionary values() const;
    // How many times set() or remove() changed the store (setting an equal value changes nothing).
    std::size_t changeCount() const;

private:
    mutable std::mutex mutex_;
    DefaultsValue::Dictionary values_;
    std::size_t changes_ = 0;
};

} // namespace fernlow::platform
