#pragma once

#include "Render/Bake/Meadow.h"
#include "SceneBase/Theme.h"

#include <functional>
#include <optional>

namespace fernlow::wallpaper {

// One progressive bake of a screen's meadow, pass by pass. Main thread only.
class MeadowBake {
public:
    virtual ~MeadowBake() = default;

    // The theme it bakes.
    virtual const scene::Theme& theme() const = 0;
    virtual bool isComplete() const = 0;
    // Passes done over passes, 0 to 1.
    virtual float progress() const = 0;
    // Encodes and commits one more pass; the completion runs on the main thread once the GPU has finished it.
    // False when nothing was encoded (the bake is complete, or the GPU gave no command buffer): the completion is
    // then never called.
    virtual bool encodePass(std::function<void()> completion) = 0;
    // Bakes the passes that remain one after another by itself, with no turn of the main loop between them, and
    // runs `progress` on the main thread after passes were done (several at a time when the main loop is slow to
    // take them) and once the bake is complete. A bake that runs is not fed with encodePass. False when this bake
    // cannot go on by itself: the caller then feeds it pass by pass.
    virtual bool run(std::function<void()> progress) {
        (void)progress;
        return false;
    }
    // The finished plate set; only once complete.
    virtual render::Meadow meadow() const = 0;
    // A rough plate set of the first passes, once, for a screen that has nothing of this theme to show while the
    // bake goes on; none before it is ready, after it was taken, or for a bake that makes none.
    virtual std::optional<render::Meadow> takeDraft() { return std::nullopt; }
    // Keeps the finished plate set in the plate cache (a bake that went wrong is shown but not kept).
    virtual void store() = 0;
};

} // namespace fernlow::wallpaper
