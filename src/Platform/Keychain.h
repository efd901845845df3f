#pragma once

#include "Platform/Result.h"

#include <optional>
#include <string>

namespace fernlow::platform {

// One secret item of the user's key store, found by its service and account names. Only one item is ever looked
// up by its exact names; items are never listed.
struct KeychainItem {
    std::string service;
    std::string account;

    friend bool operator==(const KeychainItem&, const KeychainItem&) = default;
    friend auto operator<=>(const KeychainItem&, const KeychainItem&) = default;
};

// The user's store of secrets (sign-in tokens). Reads never ask the user anything: an item that would need the user
// to unlock it fails to read. Main thread only. Implementations never log the values they keep.
class Keychain {
public:
    virtual ~Keychain() = default;

    // The item's bytes; none when there is no such item. Fails when the store cannot be read without the user.
    virtual Result<std::optional<std::string>> read(const KeychainItem& item) = 0;
    // Adds the item, or replaces the bytes of the one there.
    virtual Result<void> write(const KeychainItem& item, const std::string& bytes) = 0;
    // Removes the item; a missing item counts as removed.
    virtual Result<void> remove(const KeychainItem& item) = 0;

    // The installed store; stops the program when none is.
    static Keychain& shared();
    // Installs the store for the whole process (nullptr removes it). The store must outlive its use.
    static void setShared(Keychain* keychain);
    static bool hasShared();
};

} // namespace fernlow::platform
