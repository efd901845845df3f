#pragma once

#include "Render/Bake/BakeSettings.h"
#include "Render/Bake/Meadow.h"
#include "SceneBase/Theme.h"
#include "Wallpaper/Bake/MeadowBake.h"

#include <memory>
#include <optional>

namespace fernlow::wallpaper {

// Where the screen hosts get their meadows: the plate cache, or a new bake. One serves every host; main thread only.
class MeadowBakery {
public:
    virtual ~MeadowBakery() = default;

    // The cached plate set of that size and theme; none when it is missing or unreadable.
    virtual std::optional<render::Meadow> cached(const render::BakeSettings& settings, const scene::Theme& theme) = 0;
    // A bake that has done no pass yet.
    virtual std::shared_ptr<MeadowBake> start(const render::BakeSettings& settings, const scene::Theme& theme) = 0;
};

} // namespace fernlow::wallpaper
