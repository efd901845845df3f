#pragma once

#include <cstdint>
#include <map>
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fernlow::platform {

using Data = std::vector<std::uint8_t>;

// One stored value of the user defaults. The kinds are kept apart exactly as they were written: a Boolean is never
// read back as a number, nor an integer as a Boolean, so a reader that asks for the wrong kind sees "absent".
struct DefaultsValue {
    using Array = std::vector<DefaultsValue>;
    using Dictionary = std::map<std::string, DefaultsValue, std::less<>>;
    using Storage = std::variant<bool, std::int64_t, double, std::string, Data, Array, Dictionary>;

    Storage storage;

    DefaultsValue() : storage(false) {}
    DefaultsValue(bool v) : storage(v) {}
    DefaultsValue(int v) : storage(std::int64_t{v}) {}
    DefaultsValue(std::int64_t v) : storage(v) {}
    DefaultsValue(double v) : storage(v) {}
    DefaultsValue(std::string v) : storage(std::move(v)) {}
    DefaultsValue(const char* v) : storage(std::string(v)) {}
    DefaultsValue(std::string_view v) : storage(std::string(v)) {}
    DefaultsValue(Data v) : storage(std::move(v)) {}
    DefaultsValue(Array v) : storage(std::move(v)) {}
    DefaultsValue(Dictionary v) : storage(std::move(v)) {}

    template <class T> bool is() const { return std::holds_alternative<T>(storage); }
    template <class T> const T* get() const { return std::get_if<T>(&storage); }

    // How deeply arrays and dictionaries nest: 0 for a plain value, 1 for an array of plain values, and so on.
    std::size_t depth() const;
    // Whether every text in the value (strings and dictionary keys) is well-formed UTF-8.
    bool hasValidText() const;
    // The value with ill-formed UTF-8 in its texts replaced (see Utf8::repaired).
    DefaultsValue withRepairedText() const;

    friend bool operator==(const DefaultsValue&, const DefaultsValue&) = default;
};

} // namespace fernlow::platform
