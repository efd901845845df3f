#pragma once

#include "Render/Bake/BakeSettings.h"
#include "Render/Bake/Meadow.h"
#include "Platform/SerialQueue.h"
#include "SceneBase/Theme.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fernlow::platform {
class RunLoop;
}

namespace fernlow::render {

class Baker;
class GPU;

// Finished plate sets on disk, so that a start, a screen change or a theme change need not bake again. A set is a
// few zstd-compressed files of raw texel bytes named after everything that decides the picture, in the user's cache
// folder under "plates" (or "plates-gallery" for previews). Every failure here only means "not cached": a missing,
// truncated, foreign or corrupt file is a miss, never a crash, and nothing is reported to the user.
struct PlateCache {
    PlateCache() = delete;

    // The format version, part of every file name.
    static constexpr int version = 16;

    // The serial queue "plate-cache": all compression, writing and pruning runs on it, in order.
    static platform::SerialQueue& io();

    // A plate set read synchronously on the calling thread (whose GL context is current), from `bundledAt` when
    // given (read only: no dates are touched) or else from the cache folder.
    static std::optional<Meadow> load(const GPU& gpu, const BakeSettings& settings, const scene::Theme& theme,
                                      const std::optional<std::filesystem::path>& bundledAt = std::nullopt);

    // Reads the meadow's textures back on the calling thread, then compresses, writes and prunes on io() and
    // returns at once. Call only after the bake's last command buffer has completed. When `done` is given it is
    // posted to `loop` (the main run loop when none is given) with whether the whole set was written.
    // A draft (Meadow::draft) is never stored.
    static void store(const Meadow& meadow, const BakeSettings& settings, const scene::Theme& theme,
                      std::function<void(bool)> done = {}, platform::RunLoop* loop = nullptr);
    // Stores a finished bake, but only a complete and sound one: a bake whose passes went wrong is shown once and
    // baked again next time rather than kept. Returns whether it was queued.
    static bool store(const Baker& baker, std::function<void(bool)> done = {}, platform::RunLoop* loop = nullptr);

    // "v16-2880x1800-p64-s7-golden", with "-light1" for the snow-on-the-ground themes and "-whole" for a plate that
    // holds its near grass (Meadow::holdsLiveZone). A context loads only the sets its own bakes would make.
    static std::string baseName(const BakeSettings& settings, const scene::Theme& theme, bool holdsLiveZone = false);

    // The cache folder of a kind of bake, made on the way; nothing when there is no cache folder.
    static std::optional<std::filesystem::path> directory(const BakeSettings& settings);

    // Removes files of other cache versions and all but the newest groups (as many as there are offered themes)
    // from one folder. Other files, and folders that cannot be listed, are left alone.
    static void prune(const std::filesystem::path& folder, std::string_view keepPrefix);

    // Puts the cache somewhere else than the user's cache folder (tests); nothing restores the default.
    static void setRoot(std::optional<std::filesystem::path> root);
};

} // namespace fernlow::render
