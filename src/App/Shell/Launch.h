#pragma once

#include "App/Shell/AppDelegate.h"
#include "App/Shell/LaunchOptions.h"

#include <memory>
#include <string>

namespace fernlow::platform {
class BeastHttpClient;
class DesktopProbeX11;
class ReduceMotionSource;
class QtRunLoop;
class SecretServiceKeychain;
class SerialQueue;
class SystemEventsDBus;
} // namespace fernlow::platform

namespace fernlow::circle {
class ScenePlayPort;
} // namespace fernlow::circle

namespace fernlow::scene {
class PastureReports;
} // namespace fernlow::scene

namespace fernlow::app {

class SystemAppearance;

// The program's composition as it starts: the main run loop, the network path, the live link's sockets and the
// shared HTTPS client, the reduce-motion source, the palette that follows the desktop's appearance, the fir tree and the portraits' renderer, the system events and
// idle time the pasture hub follows, the account in the hub, and the application delegate over the desktop
// meadow. main() makes one for the application; the end-to-end tests make the same in each program they start.
// Made after the QApplication and gone before it; main thread only.
class Launch {
public:
    explicit Launch(const LaunchOptions& options);
    ~Launch();
    Launch(const Launch&) = delete;
    Launch& operator=(const Launch&) = delete;

    AppDelegate& delegate() { return *delegate_; }
    // What the pasture scenes this launch makes report to: the pasture hub's play port.
    std::shared_ptr<scene::PastureReports> sceneReports() const;
    // The launch in its order, and the application's run until it quits; the exit code. 1 when the program cannot
    // run here (the user has been told).
    int run();

private:
    std::unique_ptr<platform::QtRunLoop> loop_;
    std::unique_ptr<platform::BeastHttpClient> http_;
    std::unique_ptr<platform::SecretServiceKeychain> keyring_;
    std::unique_ptr<platform::SerialQueue> keyringWorker_;
    std::unique_ptr<platform::ReduceMotionSource> motion_;
    std::unique_ptr<SystemAppearance> appearance_;
    std::unique_ptr<platform::SystemEventsDBus> systemEvents_;
    std::unique_ptr<platform::DesktopProbeX11> idleProbe_;
    std::shared_ptr<circle::ScenePlayPort> scenePort_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<QObject> lifetime_;
    std::string startupId_;
};

} // namespace fernlow::app
