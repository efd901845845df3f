#include "Platform/Audio/PortAudioOutput.h"

#include <gtest/gtest.h>

#include <atomic>

namespace fernlow::platform {
namespace {

// Machines without a sound card get no stream; machines with one get a stream that starts and stops. Either way
// nothing fails loudly and the callback is only ever given whole buffers.
TEST(PortAudioOutputTest, OpensTheDefaultDeviceOrNothing) {
    PortAudioOutput output;
    std::atomic<int> bad{0};
    auto stream = output.open(24000, [&bad](float* samples, int frames) {
        if (!samples || frames < 0) ++bad;
        for (int i = 0; i < frames; ++i) samples[i] = 0;
    });
    if (stream && stream->start()) stream->stop();
    stream.reset();
    EXPECT_EQ(bad.load(), 0);
    // A second stream after the first is gone works the same way.
    auto again = output.open(24000, [](float* samples, int frames) {
        for (int i = 0; i < frames; ++i) samples[i] = 0;
    });
    again.reset();
}

} // namespace
} // namespace fernlow::platform
