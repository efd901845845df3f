#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fernlow::circle {

// A 128-bit identifier. Its text is the 36-character form with upper-case hexadecimal, as every member's machine
// writes it; either case is read.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // A new random (version 4) identifier from the operating system's secure generator.
    static Uuid random();
    static std::optional<Uuid> parse(std::string_view text);
    std::string text() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

} // namespace fernlow::circle
