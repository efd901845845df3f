#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>

// What every fuzz target shares: a broken promise stops the run like a crash does, so that libFuzzer keeps the
// input as a finding.
#define FUZZ_CHECK(condition)                                                                                      \
    do {                                                                                                           \
        if (!(condition)) {                                                                                        \
            std::fprintf(stderr, "%s:%d: promise broken: %s\n", __FILE__, __LINE__, #condition);                 \
            std::abort();                                                                                          \
        }                                                                                                          \
    } while (false)

namespace fernlow::fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The bytes as JSON the way the program reads a peer's or a service's text; none when they are not JSON.
inline std::optional<nlohmann::json> json(std::string_view bytes) {
    auto value = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// The value written as compact JSON and read back, as a peer receives what this program sends; none when the value
// cannot be written (text that is not UTF-8).
inline std::optional<nlohmann::json> throughText(const nlohmann::json& value) {
    std::string written;
    try {
        written = value.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    return json(written);
}

} // namespace fernlow::fuzz
