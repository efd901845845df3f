/*
 * Holds one flag that follows the visit record on audible frames and drops on inaudible ones or
 * stop().
 */
#include "Wallpaper/NoteAudio.h"

namespace fernlow::wallpaper {

void NoteAudio::frame(const scene::Simulation&, const std::optional<frame::VisitUniforms>& visit, bool audible) {
    if (!audible) {
        stop();
        return;
    }
    sounding_ = visit.has_value();
}

void NoteAudio::stop() { sounding_ = false; }

} // namespace fernlow::wallpaper
