#include "Render/Bake/PlateCodec.h"

#include <zstd.h>

namespace fernlow::render {

namespace {

// Plates are mostly smooth gradients and grass noise: level 3 is a fair balance of size and the writer's time.
constexpr int compressionLevel = 3;

} // namespace

std::optional<PlateCodec::Bytes> PlateCodec::compress(std::span<const std::uint8_t> bytes) {
    ZSTD_CCtx* context = ZSTD_createCCtx();
    if (!context) return std::nullopt;
    // The checksum turns a flipped bit on disk into a miss instead of a wrong picture.
    ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, compressionLevel);
    ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
    Bytes out(ZSTD_compressBound(bytes.size()));
    const std::size_t written = ZSTD_compress2(context, out.data(), out.size(), bytes.data(), bytes.size());
    ZSTD_freeCCtx(context);
    if (ZSTD_isError(written)) return std::nullopt;
    out.resize(written);
    return out;
}

std::optional<PlateCodec::Bytes> PlateCodec::decompressExactly(std::span<const std::uint8_t> compressed,
                                                               std::size_t length) {
    auto out = decompressAtMost(compressed, length);
    if (!out || out->size() != length) return std::nullopt;
    return out;
}

std::optional<PlateCodec::Bytes> PlateCodec::decompressAtMost(std::span<const std::uint8_t> compressed,
                                                              std::size_t maxLength) {
    if (compressed.empty()) return std::nullopt;
    // A frame that states its size lets a wrong length be refused before any work.
    const unsigned long long stated = ZSTD_getFrameContentSize(compressed.data(), compressed.size());
    if (stated == ZSTD_CONTENTSIZE_ERROR) return std::nullopt;
    if (stated != ZSTD_CONTENTSIZE_UNKNOWN && stated > maxLength) return std::nullopt;

    // A frame that states its size is decoded into exactly that much, not into the largest length allowed: the
    // live blades' bound is ten times what a meadow keeps, and the bytes are held for as long as the meadow is.
    const std::size_t limit = stated == ZSTD_CONTENTSIZE_UNKNOWN ? maxLength : static_cast<std::size_t>(stated);
    // Stream into a buffer one byte larger than allowed: output that fills it is too long and refused.
    Bytes out(limit + 1);
    ZSTD_DCtx* context = ZSTD_createDCtx();
    if (!context) return std::nullopt;
    ZSTD_inBuffer in{compressed.data(), compressed.size(), 0};
    ZSTD_outBuffer sink{out.data(), out.size(), 0};
    bool complete = false;
    for (;;) {
        const std::size_t inBefore = in.pos;
        const std::size_t outBefore = sink.pos;
        const std::size_t result = ZSTD_decompressStream(context, &sink, &in);
        if (ZSTD_isError(result) || sink.pos > limit) break;
        if (result == 0 && in.pos == in.size) {
            complete = true;
            break;
        }
        // No progress means the stream was cut short (the decoder waits for input that will never come).
        if (in.pos == inBefore && sink.pos == outBefore) break;
    }
    ZSTD_freeDCtx(context);
    if (!complete) return std::nullopt;
    out.resize(sink.pos);
    // Without a stated size the output may be far shorter than the buffer it was streamed into.
    if (out.capacity() - out.size() > out.size() / 8 + 4096) out.shrink_to_fit();
    return out;
}

} // namespace fernlow::render
