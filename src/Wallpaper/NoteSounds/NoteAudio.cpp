/*
 * Decides frame by frame what the current visit should sound like and hands it to the synthesiser
 * as contacts and chimes. Visit timing comes from scene time, but the sent chime is timed by the
 * clock the synthesiser itself runs on. The mute setting is asked for again at each use. Ending a
 * contact goes through lift(), which keeps the synthesiser; silencing goes through stop(), which
 * drops it.
 */
#include "Wallpaper/NoteSounds/NoteAudio.h"

#include "Platform/Defaults.h"
#include "Scene/Pasture/PastureControls.h"

#include <algorithm>

namespace fernlow::wallpaper {

platform::Defaults& NoteAudio::defaults() const {
    return services_.defaults ? *services_.defaults : platform::Defaults::standard();
}

bool NoteAudio::muted() const { return defaults().boolean(mutedKey).value_or(false); }

void NoteAudio::setMuted(bool muted) {
    defaults().set(mutedKey, platform::DefaultsValue(muted));
    if (muted) stop();
}

NoteSounds* NoteAudio::player() {
    if (muted()) {
        stop();
        return nullptr;
    }
    if (!sounds_) sounds_ = std::make_unique<NoteSounds>(services_.sounds);
    return sounds_.get();
}

double NoteAudio::now() const {
    if (services_.sounds.media) return services_.sounds.media->uptime();
    platform::RunLoop& loop = services_.sounds.loop ? *services_.sounds.loop : platform::RunLoop::main();
    return loop.clock().uptime();
}

void NoteAudio::sent() {
    NoteSounds* sounds = player();
    if (!sounds) return;
    sounds->sent();
    chimeUntil_ = now() + sentLength;
}

// arriving_ is left alone, so a sheep already greeted is not chimed again if sound returns during
// the same visit.
void NoteAudio::stop() {
    if (sounds_) sounds_->stop();
    sounds_.reset();
    licking_ = false;
}

void NoteAudio::lift() {
    if (!licking_) return;
    if (sounds_) sounds_->tongue(std::nullopt, 1);
    licking_ = false;
}

void NoteAudio::frame(const scene::PastureControls& scene, const std::optional<frame::VisitUniforms>& uniforms,
                      bool audible) {
    const std::optional<scene::NoseVisit>& visit = scene.visit();
    if (!visit) {
        lift();
        // Forgotten between visits, so the same sheep is greeted again when it comes back.
        arriving_.reset();
        return;
    }
    if (!audible || muted()) {
        // A sent chime rings out; the visit itself makes no sound here.
        if (!muted() && sounds_ && now() < chimeUntil_) {
            lift();
            return;
        }
        stop();
        return;
    }
    auto elapsed = static_cast<float>(scene.time() - visit->start);
    // The chime greets each arriving sheep once, as it reaches the glass, never as it leaves.
    if (arriving_ != visit->actor && elapsed >= 2.28f && elapsed <= 2.78f && !visit->departing) {
        arriving_ = visit->actor;
        if (NoteSounds* sounds = player()) sounds->arrive();
    }
    if (!uniforms) {
        lift();
        return;
    }
    float t = elapsed - static_cast<float>(scene::NoseVisit::penDown);
    if (!visit->writing) {
        if (!visit->scribe && t >= 0 && t < lickLength) {
            // Pressure stays full until 0.455 s, then falls: at 0.53 s it is 0.4. Past 0.565 s it
            // is under liftPressure, so the tongue lifts just before the lick ends.
            if (NoteSounds* sounds = player()) sounds->tongue(NoteSounds::Point{lickSweep * t, 0}, std::min((lickLength - t) * 8, 1.0f));
            licking_ = true;
            return;
        }
    } else if (t >= 0 && t <= static_cast<float>(visit->writing->duration)) {
        const frame::float4& pen = uniforms->pen;
        // A larger pen.w presses less; from about 0.88 the pressure counts as a lift.
        if (NoteSounds* sounds = player()) sounds->tongue(NoteSounds::Point{pen.x, pen.y}, std::max(1 - pen.w, 0.0f));
        licking_ = true;
        return;
    }
    lift();
}

} // namespace fernlow::wallpaper
