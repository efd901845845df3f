#pragma once

#include "Platform/DefaultsValue.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::platform {

// The user-defaults store: typed values by key. Every read goes to the store; nothing above it caches.
// Keys and texts are UTF-8; stores replace ill-formed sequences on the way in (see Utf8::repaired), so that what
// is read back is what a file can hold. Implementations may be used from any thread.
class Defaults {
public:
    virtual ~Defaults() = default;

    virtual std::optional<DefaultsValue> object(std::string_view key) const = 0;
    virtual void set(std::string_view key, DefaultsValue value) = 0;
    virtual void remove(std::string_view key) = 0;
    virtual std::vector<std::string> keys() const = 0;
    // Waits until every change made so far is where the store keeps it; answers whether all of them got there.
    // Stores that keep nothing beyond memory answer true at once.
    virtual bool waitUntilWritten() { return true; }
    // Calls done once every change made so far is where the store keeps it, without waiting: at once for stores
    // that keep nothing beyond memory, else on the store's own thread after the write that holds them. While writes
    // fail, done waits for the one that succeeds; a store that closes first never calls it.
    virtual void whenWritten(std::function<void()> done) { done(); }

    // Typed reads: none when the key is absent or holds another kind. number() also reads an integer, since a
    // whole number written as a double may come back either way from a text store.
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    std::optional<Data> data(std::string_view key) const;
    std::optional<DefaultsValue::Array> array(std::string_view key) const;
    std::optional<DefaultsValue::Dictionary> dictionary(std::string_view key) const;

    // The process-wide store of the running program: the one installed by setStandard(), else the user's file
    // (FileDefaults at FileDefaults::standardLocation()), opened on first use and kept open until the process ends;
    // what its writer has not written yet is written when the process exits. Tests install a MemoryDefaults before
    // first use, so that they never touch the user's file.
    static Defaults& standard();
    // Installs store as the standard one (nullptr goes back to the user's file). The store must outlive its use.
    static void setStandard(Defaults* store);

    // The process-wide store of the pasture's touch ledger, apart from the settings, since it changes with every
    // touch heard: the one installed by setTouches(), else the installed standard store when there is one (a test's
    // store in memory stays the only store), else the user's ledger file (FileDefaults at
    // FileDefaults::touchesLocation()), opened on first use and kept open until the process ends.
    static Defaults& touches();
    // Installs store as the touch ledger's (nullptr goes back to the rule above). The store must outlive its use.
    static void setTouches(Defaults* store);
};

} // namespace fernlow::platform
