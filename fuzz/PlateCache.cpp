// A plate-cache file: zstd frames whose decompressed length the cache knows in advance. The first four bytes give
// that length (bounded, as the cache's own are); the rest is the file.
#include "Render/Bake/PlateCodec.h"
#include "fuzz/FuzzCheck.h"

using namespace fernlow;
using render::PlateCodec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::size_t length = ((std::size_t(data[0]) << 24) | (std::size_t(data[1]) << 16) |
                                (std::size_t(data[2]) << 8) | data[3]) % (4u << 20);
    const std::span<const std::uint8_t> file(data + 4, size - 4);

    const auto exactly = PlateCodec::decompressExactly(file, length);
    if (exactly) {
        FUZZ_CHECK(exactly->size() == length);
        const auto packed = PlateCodec::compress(*exactly);
        FUZZ_CHECK(packed.has_value());
        FUZZ_CHECK(PlateCodec::decompressExactly(*packed, length) == exactly);
    }
    const auto atMost = PlateCodec::decompressAtMost(file, length);
    if (atMost) FUZZ_CHECK(atMost->size() <= length);
    if (exactly) FUZZ_CHECK(atMost == exactly);
    return 0;
}
