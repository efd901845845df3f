#pragma once

// A Wayland compositor in the test's own process, on a socket of its own, that offers only what a test gives it:
// outputs (described through wl_output alone) that come and go, as the session's desktop would add and remove
// them, and nothing of the shells. It stands for a desktop without the background layer. Its events run on a
// thread of their own.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace fernlow::wallpaper::testing {

class FakeCompositor {
public:
    struct Output {
        std::string name;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t pixelWidth = 0;
        std::int32_t pixelHeight = 0;
        std::int32_t scale = 1;
    };

    FakeCompositor();
    ~FakeCompositor();
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    // The absolute path clients connect to; empty when it could not listen.
    const std::string& socket() const { return socket_; }

    // Announces an output; returns once it is announced.
    void addOutput(const Output& output);
    // Withdraws the named output; returns once it is withdrawn.
    void removeOutput(const std::string& name);

    struct State;

private:
    // Runs the task on the compositor's thread and waits for it.
    void onThread(std::function<void()> task);

    std::string folder_;
    std::string socket_;
    std::unique_ptr<State> state_;
};

} // namespace fernlow::wallpaper::testing
