#pragma once

namespace fernlow::platform {
class ReduceMotionSource;
}

namespace fernlow::scene {

// The system's reduce-motion preference, for everything that animates.
class Motion {
public:
    // Read from the installed source on first use (false when none is installed), then kept current by watch().
    static bool reduced();
    // Starts following changes of the preference; a second call does nothing.
    static void watch();

    // The program installs the desktop's source at start-up, before anything animates; tests install a memory one.
    // Installing a source forgets what was read before, so the next read asks the new source.
    static void setSource(platform::ReduceMotionSource* source);
};

} // namespace fernlow::scene
