#pragma once

#include "Frame/GpuRecords.h"

#include <optional>

namespace fernlow::scene {
class Simulation;
}

namespace fernlow::wallpaper {

// The note sounds of one scene: the arrival and lick sounds of a sheep's nose visit at the glass. One host at a time
// plays them (the controller chooses it), so that several screens never sound the same visit twice. There is no
// sound output yet; this owner follows the frames and knows when it would sound, so that the hosts and the
// controller are wired as they will be.
class NoteAudio {
public:
    NoteAudio() = default;
    NoteAudio(const NoteAudio&) = delete;
    NoteAudio& operator=(const NoteAudio&) = delete;

    // Per drawn frame of a pasture scene: while audible, a visit in the frame sounds; when not audible, the sounds
    // stop.
    void frame(const scene::Simulation& scene, const std::optional<frame::VisitUniforms>& visit, bool audible);
    // Silences everything at once.
    void stop();

    bool isSounding() const { return sounding_; }

private:
    bool sounding_ = false;
};

} // namespace fernlow::wallpaper
