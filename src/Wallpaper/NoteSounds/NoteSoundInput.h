#pragma once

#include <optional>

namespace fernlow::wallpaper {

// What the main thread hands the note voice between two audio callbacks. The flags pile up until the callback takes
// them; speed and wet keep only the latest value.
struct NoteSoundInput {
    std::optional<float> speed; // new contact speed, 0 on a lift
    bool wet = false;           // the tongue (true) or the pen (false)
    bool touch = false;         // a new contact began
    bool arrival = false;       // play the arrival chime
    bool sent = false;          // play the sent chime
    bool quiet = false;         // the stream is closing: fade out, ignore the rest
};

} // namespace fernlow::wallpaper
