#pragma once

#include "Frame/GpuRecords.h"
#include "Wallpaper/NoteSounds/NoteSounds.h"

#include <memory>
#include <optional>

namespace fernlow::platform {
class Defaults;
}

namespace fernlow::scene {
class PastureControls;
}

namespace fernlow::wallpaper {

// The note sounds of one scene's host: the pen while the user writes, and from the frames the arrival chime and the
// tongue of a sheep at the glass. One desktop host at a time plays the visits that come without a note bar (the
// controller chooses it), so several screens never sound the same visit twice. The synthesiser is made on the first
// sound and dropped when the sounds are muted or stopped. Main thread only.
class NoteAudio {
public:
    // The user-defaults key that mutes the note sounds (absent: sounding).
    static constexpr const char* mutedKey = "sheepNotesMuted";
    // The quick lick of a visit without writing: seconds, and glass units a second it sweeps.
    static constexpr float lickLength = 0.58f;
    static constexpr float lickSweep = 0.42f;

    struct Services {
        NoteSounds::Services sounds;
        platform::Defaults* defaults = nullptr; // the standard store unless set
    };

    NoteAudio() = default;
    explicit NoteAudio(Services services) : services_(std::move(services)) {}
    NoteAudio(const NoteAudio&) = delete;
    NoteAudio& operator=(const NoteAudio&) = delete;

    // Per drawn frame of a pasture scene, with the frame's visit record: while audible and not muted, the scene's
    // visit sounds; when not audible, the sounds stop.
    void frame(const scene::PastureControls& scene, const std::optional<frame::VisitUniforms>& visit, bool audible);
    // Silences everything at once.
    void stop();
    // Plays the sent chime. It rings out even when the host stops being audible meanwhile (the bar that sent the
    // note closes at once, and a host that does not own the note audio is audible only while its bar is open).
    void sent();
    // How long the sent chime rings, in seconds.
    static constexpr double sentLength = 1.0;

    // The synthesiser, made when needed; none while muted (which also drops the one there is).
    NoteSounds* player();
    // The synthesiser if there is one, without making it (a lift never makes one).
    NoteSounds* existing() const { return sounds_.get(); }
    bool muted() const;
    void setMuted(bool muted);

    bool isSounding() const { return sounds_ && sounds_->hasStream(); }
    bool licking() const { return licking_; }

private:
    void lift();
    platform::Defaults& defaults() const;
    double now() const;

    Services services_;
    std::unique_ptr<NoteSounds> sounds_;
    std::optional<int> arriving_;
    bool licking_ = false;
    // Media time until which the sent chime rings.
    double chimeUntil_ = -1;
};

} // namespace fernlow::wallpaper
