/*
 * Holds defaults in a map guarded by one mutex. Keys and values have their text repaired to valid
 * UTF-8 on the way in, and look-ups repair the key the same way, so both sides meet on one
 * spelling. Readers hand out copies, so nothing they return depends on the lock.
 */
#include "Platform/MemoryDefaults.h"

#include "Platform/Utf8.h"

namespace fernlow::platform {

MemoryDefaults::MemoryDefaults(DefaultsValue::Dictionary values) {
    // Going through set() gives the initial values the same repair as later ones. The count then
    // starts over, so a test sees only changes made after construction.
    for (auto& [key, value] : values) set(key, std::move(value));
    changes_ = 0;
}

std::optional<DefaultsValue> MemoryDefaults::object(std::string_view key) const {
    std::string valid = Utf8::repaired(key);
    std::lock_guard lock(mutex_);
    auto found = values_.find(valid);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void MemoryDefaults::set(std::string_view key, DefaultsValue value) {
    std::string valid = Utf8::repaired(key);
    // Repaired before the comparison below, because only repaired values are ever stored.
    DefaultsValue stored = value.withRepairedText();
    std::lock_guard lock(mutex_);
    auto found = values_.find(valid);
    if (found != values_.end() && found->second == stored) return;
    values_.insert_or_assign(std::move(valid), std::move(stored));
    ++changes_;
}

void MemoryDefaults::remove(std::string_view key) {
    std::string valid = Utf8::repaired(key);
    std::lock_guard lock(mutex_);
    if (values_.erase(valid) > 0) ++changes_;
}

std::vector<std::string> MemoryDefaults::keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    result.reserve(values_.size());
    for (const auto& entry : values_) result.push_back(entry.first);
    return result;
}

DefaultsValue::Dictionary MemoryDefaults::values() const {
    std::lock_guard lock(mutex_);
    return values_;
}

std::size_t MemoryDefaults::changeCount() const {
    std::lock_guard lock(mutex_);
    return changes_;
}

} // namespace fernlow::platform
