#pragma once

#include "Platform/DefaultsValue.h"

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
    // (FileDefaults at FileDefaults::standardLocation()), opened on first use and kept open until the process ends.
    // Tests install a MemoryDefaults before first use, so that they never touch the user's file.
    static Defaults& standard();
    // Installs store as the standard one (nullptr goes back to the user's file). The store must outlive its use.
    static void setStandard(Defaults* store);
};

} // namespace fernlow::platform
