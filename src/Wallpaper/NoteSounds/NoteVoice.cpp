/*
 * Turns contact input into samples, one at a time. apply() only sets targets and starts tones;
 * sample() then eases the running state towards them, so abrupt input makes no abrupt jump. One
 * noise source feeds both friction and breath, and travel under contact starts new grains. All
 * state carries over from one render() to the next.
 */
#include "Wallpaper/NoteSounds/NoteVoice.h"

#include <algorithm>
#include <cmath>

namespace fernlow::wallpaper {

namespace {

constexpr float perHz = 0.00026179939f; // 2π / 24000

} // namespace

void NoteVoice::Ring::tone(float newPitch, float newBend, float newTarget, float newDecay) {
    // Phase and level carry on, so a new tone never clicks.
    pitch = newPitch;
    bend = newBend;
    target = newTarget;
    decay = newDecay;
}

float NoteVoice::Ring::next() {
    // The sum keeps a new tone alive while its level is still 0, and lets an old one ring until
    // both have died away.
    if (level + target <= 0.000001f) return 0;
    level += (target - level) * 0.009f;
    target *= decay;
    phase += pitch + bend;
    bend *= 0.9982f;
    if (phase > 6.283185f) phase -= 6.283185f;
    return level * std::sin(phase);
}

void NoteVoice::apply(const NoteSoundInput& input) {
    if (input.quiet) closing_ = true;
    if (input.speed) {
        target_ = *input.speed;
        if (*input.speed > 0) wet_ = input.wet ? 1.0f : 0.0f;
        remaining_ = holdSamples;
    }
    if (input.touch) {
        wet_ = input.wet ? 1.0f : 0.0f;
        contact(1);
        puff_ = std::max(puff_, input.wet ? 0.17f : 0.11f);
    }
    if (input.arrival) {
        // The bend adds 49 Hz at first and dies away, so the chime glides from 233 Hz down to 184
        // Hz.
        body_.tone(0.048171084f, 0.012828169f, 0.031f, 0.99919903f);
        puff_ = 0.24f;
    }
    if (input.sent) {
        body_.tone(0.13698652f, -0.0023561944f, 0.047f, 0.99946594f);
        reply_ = replySamples;
    }
}

void NoteVoice::contact(float strength) {
    float r1 = static_cast<float>(seed_ % 65536) / 65535.0f;
    float r2 = static_cast<float>(seed_ / 65536) / 65535.0f;
    distance_ = 0;
    // Dry grains come 0.1 to 0.26 glass units apart, wet ones 2.1 times that; never 0, since
    // sample() divides by it.
    spacing_ = (1 + 1.1f * wet_) * (0.1f + 0.16f * r2);
    if (wet_ > 0) {
        tap_.tone((440 + 165 * r1) * perHz, -(204 + 76 * r1) * perHz, 0.031f * strength, 0.99739921f);
        glass_.tone((820 + 110 * r1) * perHz, -0.075921819f, 0.008f * strength, 0.99653381f);
    } else {
        tap_.tone((375 + 58 * r1) * perHz, 0.012828169f, 0.027f * strength, 0.99621928f);
        glass_.tone((955 + 140 * r1) * perHz, -0.0049741883f, 0.009f * strength, 0.99768788f);
    }
}

float NoteVoice::sample() {
    if (reply_ >= 1 && --reply_ == 0) overtone_.tone(0.20525071f, -0.0041887900f, 0.031f, 0.99953192f);
    float t = 0;
    if (remaining_ >= 1) {
        --remaining_;
        t = target_;
    } else {
        target_ = 0;
    }
    speed_ += (t - speed_) * (speed_ < t ? 0.005f : 0.00145f);
    blend_ += (wet_ - blend_) * 0.004f;
    seed_ = seed_ * 1664525u + 1013904223u;
    if (t > 0.05f) {
        // speed_ follows a square root of velocity, so squaring it gives travel back: the factor
        // is 2.2 units a second over 24000 samples. At full speed a spacing of 0.1 is reached
        // after about 1091 samples.
        distance_ += speed_ * speed_ * 0.0000916667f;
        if (distance_ >= spacing_) {
            float jitter = static_cast<float>((seed_ / 256) % 256) / 255.0f;
            contact((0.5f + 0.35f * jitter) * std::sqrt(speed_));
        }
    }
    float n = static_cast<float>(static_cast<std::int32_t>(seed_)) * 4.656612873077393e-10f;
    air_ += (n - air_) * 0.17f;
    base_ += (air_ - base_) * 0.036f;
    grain_ += (n - grain_) * 0.002f;
    breath_ += (puff_ - breath_) * 0.003f;
    puff_ *= 0.9991f;
    float f = (1 - 0.59f * blend_) * (0.24f * speed_ + 0.26f) + 0.39f * grain_;
    float q = 0.84f - 0.52f * blend_;
    low_ += f * band_;
    band_ += f * (air_ - low_ - q * band_);
    // Drag eases from 0.34 towards 0.23 as the next grain nears, and recovers once contact()
    // zeroes the distance.
    drag_ += ((0.34f - 0.11f * distance_ / spacing_) - drag_) * 0.012f;
    float rings = tap_.next();
    rings += glass_.next();
    rings += body_.next();
    rings += overtone_.next();
    // Silent after about 334 samples, and for good: closing_ is never cleared.
    if (closing_) fade_ = std::max(fade_ - 0.003f, 0.0f);
    float friction = drag_ * (1 - 0.32f * blend_) * speed_ * (1.15f * grain_ + 0.18f) * 0.5f * (low_ + band_);
    return fade_ * (friction + 0.28f * (air_ - base_) * breath_ + rings);
}

void NoteVoice::render(float* samples, int frames) {
    for (int i = 0; i < frames; ++i) samples[i] = sample();
}

} // namespace fernlow::wallpaper
