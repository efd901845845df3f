/*
 * Keeps keychain items in a map and counts each read, write and removal before it looks at the
 * matching refuse flag, so refused calls are counted too and leave the map as it was.
 */
#include "Platform/MemoryKeychain.h"

namespace fernlow::platform {

Result<std::optional<std::string>> MemoryKeychain::read(const KeychainItem& item) {
    ++reads;
    if (refuseReads) return Error("the key store refused the read");
    auto found = items_.find(item);
    // An absent item is a success holding an empty optional; only a refusal is an error.
    if (found == items_.end()) return std::optional<std::string>();
    return std::optional<std::string>(found->second);
}

Result<void> MemoryKeychain::write(const KeychainItem& item, const std::string& bytes) {
    ++writes;
    if (refuseWrites) return Error("the key store refused the write");
    items_[item] = bytes;
    return {};
}

Result<void> MemoryKeychain::remove(const KeychainItem& item) {
    ++removes;
    if (refuseRemoves) return Error("the key store refused the removal");
    items_.erase(item);
    return {};
}

} // namespace fernlow::platform
