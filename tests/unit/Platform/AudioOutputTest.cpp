/*
 * Checks how the process-wide audio output is swapped and restored, and that the null device runs
 * a stream's callback when a test pulls samples from it.
 */
#include "Platform/AudioOutput.h"
#include "Platform/NullAudioOutput.h"

#include <gtest/gtest.h>

namespace fernlow::platform {
namespace {

TEST(AudioOutputTest, TheProcessOutputIsSilentUntilOneIsInstalled) {
    AudioOutput& silent = AudioOutput::system();
    NullAudioOutput mine;
    AudioOutput::setSystem(&mine);
    EXPECT_EQ(&AudioOutput::system(), &mine);
    // Passing nullptr brings back the built-in output, and must happen before mine goes out of
    // scope, or the shared pointer would dangle.
    AudioOutput::setSystem(nullptr);
    EXPECT_EQ(&AudioOutput::system(), &silent);
}

TEST(AudioOutputTest, TheNullDevicePullsOnlyFromARunningStream) {
    NullAudioOutput output;
    int calls = 0;
    auto stream = output.open(24000, [&calls](float* samples, int frames) {
        ++calls;
        for (int i = 0; i < frames; ++i) samples[i] = 0.25f;
    });
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(output.sampleRate(), 24000);
    // A pull before start or after stop skips the callback, which is why calls ends at 1.
    EXPECT_TRUE(output.pull(16).empty());
    ASSERT_TRUE(stream->start());
    std::vector<float> samples = output.pull(16);
    ASSERT_EQ(samples.size(), 16u);
    EXPECT_EQ(samples[15], 0.25f);
    stream->stop();
    EXPECT_TRUE(output.pull(16).empty());
    stream.reset();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(output.started(), 1);
    EXPECT_FALSE(output.running());
}

} // namespace
} // namespace fernlow::platform
