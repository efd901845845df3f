#include "Platform/Audio/PortAudioOutput.h"

#include "Platform/CapturedLog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace fernlow::platform {
namespace {

// The sound back-ends' probing (ALSA's card search, JACK's server search) never reaches the terminal; at most one
// line of ours says what was found. Machines with a sound card say nothing at all there either.
TEST(PortAudioOutputTest, ProbingTheSoundSystemStaysOffTheTerminal) {
    CapturedLog log;
    Log::setShared(&log);
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_NONBLOCK), 0);
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(pipeEnds[1], STDERR_FILENO);
    {
        PortAudioOutput output;
        auto stream = output.open(24000, [](float* samples, int frames) {
            for (int i = 0; i < frames; ++i) samples[i] = 0;
        });
        stream.reset();
    }
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(pipeEnds[1]);
    std::string terminal;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) terminal.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    Log::setShared(nullptr);
    EXPECT_EQ(terminal, "");
    EXPECT_LE(log.entries().size(), 1u);
}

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
