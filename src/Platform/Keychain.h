#pragma once

#include "Platform/Result.h"

#include <functional>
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
// to unlock it fails to read. Implementations never log the values they keep.
//
// Two forms of each call. The synchronous ones wait for the store and may be called from any one thread at a time;
// they are for background threads, since a store may take as long as the user takes to answer an unlock prompt. The
// main thread uses the asynchronous ones: they return at once, and done runs later on the main run loop, never
// before the call has returned; the calls of one store end in the order they were made.
class Keychain {
public:
    using ReadDone = std::function<void(Result<std::optional<std::string>>)>;
    using Done = std::function<void(Result<void>)>;

    virtual ~Keychain() = default;

    // The item's bytes; none when there is no such item. Fails when the store cannot be read without the user.
    virtual Result<std::optional<std::string>> read(const KeychainItem& item) = 0;
    // Adds the item, or replaces the bytes of the one there.
    virtual Result<void> write(const KeychainItem& item, const std::string& bytes) = 0;
    // Removes the item; a missing item counts as removed.
    virtual Result<void> remove(const KeychainItem& item) = 0;

    // The same, without waiting. By default the synchronous call runs at once and its result is posted to the main
    // run loop: right for stores that never wait (memory, a private file); a store that may wait overrides them.
    virtual void readAsync(const KeychainItem& item, ReadDone done);
    virtual void writeAsync(const KeychainItem& item, std::string bytes, Done done);
    virtual void removeAsync(const KeychainItem& item, Done done);

    // The installed store; stops the program when none is.
    static Keychain& shared();
    // Installs the store for the whole process (nullptr removes it). The store must outlive its use.
    static void setShared(Keychain* keychain);
    static bool hasShared();
};

} // namespace fernlow::platform
