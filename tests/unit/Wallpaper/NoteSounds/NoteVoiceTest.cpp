/*
 * Runs the synthesiser voice sample by sample, without a device or thread, and reads its partials,
 * envelopes and fade directly. An input is handed over once with apply(), and everything after
 * that depends on how many samples have been drawn, so the tests check their limits by counting
 * samples.
 */
#include "Wallpaper/NoteSounds/NoteVoice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fernlow::wallpaper {
namespace {

TEST(NoteVoiceTest, SentChimePlaysItsSecondNoteExactly1920SamplesLater) {
    NoteVoice voice;
    NoteSoundInput input;
    input.sent = true;
    voice.apply(input);
    // With the hertz factor used for the tap further down, this pitch is about 523 Hz and the
    // second note's 0.20525071 about 784 Hz.
    EXPECT_FLOAT_EQ(voice.body().pitch, 0.13698652f);
    EXPECT_FLOAT_EQ(voice.body().target, 0.047f);
    for (int i = 0; i < NoteVoice::replySamples - 1; ++i) voice.sample();
    EXPECT_EQ(voice.overtone().pitch, 0) << "the second note has not started one sample early";
    voice.sample();
    EXPECT_FLOAT_EQ(voice.overtone().pitch, 0.20525071f);
    // The new partial has already sounded its first sample.
    EXPECT_NEAR(voice.overtone().target, 0.031f * 0.99953192f, 1e-7);
}

TEST(NoteVoiceTest, AFreshContactFiresOneFullGrainAndABreath) {
    for (bool wet : {false, true}) {
        NoteVoice voice;
        // The speed is zero, yet the tap must reach its full level: a touch sounds even before the
        // contact moves. Pitches are checked as ranges, with 0.01 Hz of room above for float
        // rounding.
        NoteSoundInput input;
        input.touch = true;
        input.wet = wet;
        input.speed = 0;
        voice.apply(input);
        EXPECT_GE(voice.puff(), wet ? 0.17f : 0.11f);
        // The pen ticks at 375 to 433 Hz, the tongue at 440 to 605 Hz.
        float hz = voice.tap().pitch / 0.00026179939f;
        if (wet) {
            EXPECT_GE(hz, 440);
            EXPECT_LE(hz, 605.01);
            EXPECT_NEAR(voice.tap().target, 0.031f, 1e-6);
        } else {
            EXPECT_GE(hz, 375);
            EXPECT_LE(hz, 433.01);
            EXPECT_NEAR(voice.tap().target, 0.027f, 1e-6);
        }
    }
}

TEST(NoteVoiceTest, AContactWithoutNewInputFallsSilentAfterItsHold) {
    NoteVoice voice;
    NoteSoundInput input;
    input.speed = 1;
    voice.apply(input);
    // The target survives exactly holdSamples samples and drops on the next one. The speed itself
    // follows more slowly, so its peak is read before that drop and compared 2000 samples later.
    for (int i = 0; i < NoteVoice::holdSamples; ++i) voice.sample();
    EXPECT_FLOAT_EQ(voice.heldTarget(), 1);
    float peak = voice.speed();
    voice.sample();
    EXPECT_EQ(voice.heldTarget(), 0);
    for (int i = 0; i < 2000; ++i) voice.sample();
    EXPECT_LT(voice.speed(), peak * 0.1f) << "the slow release has let go";
}

TEST(NoteVoiceTest, ClosingFadesToSilenceWithinFourteenMilliseconds) {
    NoteVoice voice;
    NoteSoundInput chime;
    chime.arrival = true;
    voice.apply(chime);
    for (int i = 0; i < 200; ++i) voice.sample();
    NoteSoundInput quiet;
    quiet.quiet = true;
    voice.apply(quiet);
    // The comparisons that follow are exact, so the fade has to arrive at zero and not merely come
    // near it.
    for (int i = 0; i < 334; ++i) voice.sample();
    EXPECT_EQ(voice.fade(), 0);
    EXPECT_EQ(voice.sample(), 0);
    EXPECT_TRUE(std::isfinite(voice.body().phase));
}

} // namespace
} // namespace fernlow::wallpaper
