#pragma once

#include <cstdint>
#include <vector>

namespace fernlow::wallpaper {

// The open hand shown over something in the meadow that can be picked up, and the closed hand that holds it while
// the press is down. They are drawn here, in two inks (a dark outline around a light hand), so that they read on the
// bright sky as well as on the night meadow, and so that any X server can show them: two-ink cursors need nothing
// beyond the core protocol.
class HandCursors {
public:
    enum class Pixel : std::uint8_t { clear, outline, fill };

    struct Picture {
        int width = 0;
        int height = 0;
        // The pixel that points.
        int hotX = 0;
        int hotY = 0;
        // Row by row from the top.
        std::vector<Pixel> pixels;

        // Clear outside the picture.
        Pixel at(int x, int y) const;
    };

    // Both pictures are this many pixels square, the size every X server of this century shows at full size.
    static constexpr int size = 32;

    static const Picture& openHand();
    static const Picture& closedHand();
};

} // namespace fernlow::wallpaper
