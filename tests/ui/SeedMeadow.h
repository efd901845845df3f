#pragma once

#include "DesktopSession.h"

#include "Platform/RunLoop.h"
#include "Render/Bake/Baker.h"
#include "Render/Bake/PlateCache.h"
#include "Wallpaper/Hosting/X11/QtScreenList.h"
#include "Wallpaper/Hosting/Screen/ScreenHost.h"
#include "Wallpaper/Hosting/X11/WallpaperDesktop.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace fernlow::wallpaper::testing {

// A meadow of a screen's size baked with a single pass and stored in the plate cache, so that a desktop's host finds
// one there at once instead of spending minutes on the full bake on the software rasteriser. Nothing is baked when
// the cache holds the meadow already. The store's answer, when there was a store, is left in stored.
inline void seedMeadow(const std::shared_ptr<render::GPU>& gpu, const scene::Theme& theme, const ScreenInfo& screen,
                       std::optional<bool>* stored = nullptr) {
    using namespace std::chrono_literals;
    const render::BakeSettings settings = ScreenHost::bakeSettings(screen);
    if (render::PlateCache::load(*gpu, settings, theme)) return;
    render::BakeSettings quick = settings;
    quick.passes = 1;
    render::Baker baker(gpu, quick, theme);
    while (!baker.isComplete()) {
        auto buffer = baker.encode(1);
        ASSERT_NE(buffer, nullptr);
        buffer->waitUntilCompleted();
    }
    std::optional<bool> answer;
    render::PlateCache::store(baker.meadow(), settings, theme, [&answer](bool ok) { answer = ok; },
                              &platform::RunLoop::main());
    ASSERT_TRUE(DesktopSession::runUntil([&answer] { return answer.has_value(); }, 60s));
    if (stored) *stored = answer;
}

// The X11 desktop's meadow of the primary screen, seeded as above.
inline void seedMeadow(WallpaperDesktop& desktop, std::optional<bool>* stored = nullptr) {
    seedMeadow(desktop.gpu(), desktop.controller().theme(), QtScreenList::info(*QGuiApplication::primaryScreen()),
               stored);
}

} // namespace fernlow::wallpaper::testing
