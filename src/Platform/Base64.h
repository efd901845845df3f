#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::platform {

// Base64 in the standard alphabet with padding (RFC 4648 section 4), the form JSON records carry bytes in.
struct Base64 {
    static std::string encode(std::span<const std::uint8_t> bytes);
    // None unless the text is exactly such an encoding: no whitespace, no missing or stray padding, and no bits set
    // beyond the last byte, so that every byte string has one text and a damaged text is noticed.
    static std::optional<std::vector<std::uint8_t>> decode(std::string_view text);
};

} // namespace fernlow::platform
