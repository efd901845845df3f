#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace fernlow::render {

// The compression of the plate-cache files: plain zstd frames of raw texel bytes with no header of our own. Only
// this program reads them, so the codec is ours to choose.
struct PlateCodec {
    using Bytes = std::vector<std::uint8_t>;

    static std::optional<Bytes> compress(std::span<const std::uint8_t> bytes);

    // The decompressed bytes only when they are exactly `length` long; never allocates more than that, so a file
    // that claims a huge size or holds garbage is refused without harm.
    static std::optional<Bytes> decompressExactly(std::span<const std::uint8_t> compressed, std::size_t length);

    // The decompressed bytes when they are at most `maxLength` long (for files whose size is not fixed in advance).
    static std::optional<Bytes> decompressAtMost(std::span<const std::uint8_t> compressed, std::size_t maxLength);
};

} // namespace fernlow::render
