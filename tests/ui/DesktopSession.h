#pragma once

// A desktop session of the test program's own: an X server on a display number it chooses for itself, a window
// manager on it, and the Qt application on the xcb platform. Made once for the whole program, before any test, and
// taken down after the last one.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include <sys/types.h>

class QGuiApplication;

namespace fernlow::wallpaper::testing {

class DesktopSession : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

    // ":N", once the server runs.
    static const std::string& display();
    // The folder the session writes in (caches, settings), emptied at the end.
    static const std::string& folder();

    // Lets the application run until the condition holds or the time is up; answers whether it holds.
    static bool runUntil(const std::function<bool()>& condition, std::chrono::duration<double> limit);
    // Lets the application run for that long.
    static void run(std::chrono::duration<double> duration);

private:
    static void startServer();
    static void startWindowManager();
};

} // namespace fernlow::wallpaper::testing
