#pragma once

#include "Platform/Keychain.h"

#include <map>

namespace fernlow::platform {

// A key store in memory, for tests: it counts what it is asked, and can be told to refuse.
class MemoryKeychain : public Keychain {
public:
    Result<std::optional<std::string>> read(const KeychainItem& item) override;
    Result<void> write(const KeychainItem& item, const std::string& bytes) override;
    Result<void> remove(const KeychainItem& item) override;

    // Every later call of that kind fails while set.
    bool refuseReads = false;
    bool refuseWrites = false;
    bool refuseRemoves = false;

    int reads = 0;
    int writes = 0;
    int removes = 0;
    const std::map<KeychainItem, std::string>& items() const { return items_; }
    void put(const KeychainItem& item, std::string bytes) { items_[item] = std::move(bytes); }

private:
    std::map<KeychainItem, std::string> items_;
};

} // namespace fernlow::platform
