#pragma once

#include "Wallpaper/NoteSounds/NoteSoundInput.h"

#include <cstdint>

namespace fernlow::wallpaper {

// The one small synthesiser of the note sounds, at 24000 samples a second: filtered noise rubbed by the contact
// speed (dry for the pen, wet for the tongue), grains of decaying sine partials as the contact travels, a breath
// of air, and the chimes. Only the audio callback touches it; it allocates nothing.
class NoteVoice {
public:
    static constexpr double sampleRate = 24000;
    // Samples a contact is held without new input (65 ms), and from the sent chime's first note to its second.
    static constexpr int holdSamples = 1560;
    static constexpr int replySamples = 1920;

    // A decaying sine partial; pitch and bend in radians per sample.
    struct Ring {
        float phase = 0, pitch = 0, bend = 0, level = 0, target = 0, decay = 0;

        void tone(float pitch, float bend, float target, float decay);
        float next();
    };

    // Takes what the main thread handed over.
    void apply(const NoteSoundInput& input);
    float sample();
    void render(float* samples, int frames);

    // Read by tests.
    const Ring& body() const { return body_; }
    const Ring& overtone() const { return overtone_; }
    const Ring& tap() const { return tap_; }
    float puff() const { return puff_; }
    float fade() const { return fade_; }
    bool closing() const { return closing_; }
    int reply() const { return reply_; }
    float heldTarget() const { return target_; }
    float speed() const { return speed_; }

private:
    void contact(float strength);

    std::uint32_t seed_ = 318047;
    float target_ = 0, speed_ = 0, wet_ = 0, blend_ = 0;
    int remaining_ = 0, reply_ = 0;
    float low_ = 0, band_ = 0, grain_ = 0, breath_ = 0, puff_ = 0, air_ = 0, base_ = 0;
    Ring tap_, glass_, body_, overtone_;
    float distance_ = 0, spacing_ = 0.1f, drag_ = 0.34f, fade_ = 1.0f;
    bool closing_ = false;
};

} // namespace fernlow::wallpaper
