// A handwritten note's bytes, as they come inside a lick event.
#include "Records/GlassDrawing.h"
#include "Wire/PlayEventWire.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <vector>

using namespace fernlow;
using circle::GlassDrawing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto drawing = GlassDrawing::fromBytes(bytes);
    // The wire's check and the reader agree on what a note is.
    FUZZ_CHECK(drawing.has_value() == circle::PlayEventWire::noteBytesValid(bytes));
    if (!drawing) return 0;

    FUZZ_CHECK(std::equal(drawing->bytes().begin(), drawing->bytes().end(), bytes.begin(), bytes.end()));
    FUZZ_CHECK(!drawing->strokes().empty());
    FUZZ_CHECK(drawing->strokes().size() <= std::size_t(GlassDrawing::maxStrokes));
    std::size_t points = 0;
    for (const auto& stroke : drawing->strokes()) {
        FUZZ_CHECK(!stroke.empty());
        points += stroke.size();
        for (const auto& point : stroke) {
            FUZZ_CHECK(point[0] >= 0 && point[0] <= 1 && point[1] >= 0 && point[1] <= 1);
        }
    }
    FUZZ_CHECK(points <= std::size_t(GlassDrawing::maxPoints));

    const auto again = GlassDrawing::fromBytes(drawing->bytes());
    FUZZ_CHECK(again.has_value() && *again == *drawing);
    // Capturing the strokes a receiver read keeps them: they are already on the byte grid and within budget.
    const auto captured = GlassDrawing::capturing(drawing->strokes());
    FUZZ_CHECK(captured.has_value());
    FUZZ_CHECK(GlassDrawing::fromBytes(captured->bytes()).has_value());
    return 0;
}
