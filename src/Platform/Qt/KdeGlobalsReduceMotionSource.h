#pragma once

#include "Platform/ReduceMotionSource.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFileSystemWatcher;

namespace fernlow::platform {

// The desktop's reduce-motion preference where KDE keeps it without a portal: "AnimationDurationFactor" in the
// [KDE] group of kdeglobals, 0 meaning no animations. The user's file in $XDG_CONFIG_HOME overrides the system's in
// $XDG_CONFIG_DIRS, as KDE's own configuration cascade does. The files are small and read directly; a change is
// heard through the folder that holds the user's file, since KDE replaces the file rather than writing into it.
class KdeGlobalsReduceMotionSource final : public ReduceMotionSource {
public:
    // The files in the order they override each other, the user's first; empty: those of the environment.
    explicit KdeGlobalsReduceMotionSource(std::vector<std::filesystem::path> files = {});
    ~KdeGlobalsReduceMotionSource() override;
    KdeGlobalsReduceMotionSource(const KdeGlobalsReduceMotionSource&) = delete;
    KdeGlobalsReduceMotionSource& operator=(const KdeGlobalsReduceMotionSource&) = delete;

    bool reduced() const override;
    // Watches the user's file's folder while the source lives; main thread only.
    void watch(std::function<void()> changed) override;

    // What one kdeglobals text says about reduced motion; none when it does not set the factor.
    static std::optional<bool> reducedBy(const std::string& text);
    // The kdeglobals files of the environment, the user's first.
    static std::vector<std::filesystem::path> environmentFiles();

private:
    std::vector<std::filesystem::path> files_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
};

} // namespace fernlow::platform
