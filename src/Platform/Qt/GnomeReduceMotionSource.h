#pragma once

#include "Platform/ReduceMotionSource.h"

#include <memory>

class QProcess;

namespace fernlow::platform {

// The desktop's reduce-motion preference where GNOME's settings hold it: org.gnome.desktop.interface
// enable-animations, false meaning reduce motion. Read and followed through the gsettings tool; where the tool or
// the key is missing, motion is not reduced and nothing is watched.
class GnomeReduceMotionSource final : public ReduceMotionSource {
public:
    GnomeReduceMotionSource();
    ~GnomeReduceMotionSource() override;
    GnomeReduceMotionSource(const GnomeReduceMotionSource&) = delete;
    GnomeReduceMotionSource& operator=(const GnomeReduceMotionSource&) = delete;

    bool reduced() const override;
    // Runs "gsettings monitor" for the key while the source lives; must be called on the main thread, which hears
    // the changes.
    void watch(std::function<void()> changed) override;

private:
    std::unique_ptr<QProcess> monitor;
};

} // namespace fernlow::platform
