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
#include <optional>

namespace fernlow::wallpaper::testing {

// A meadow of the primary screen's size baked with a single pass, so that the desktop's host finds one in the cache
// at once. The store's answer, when there was a store, is left in stored.
inline void seedMeadow(WallpaperDesktop& desktop, std::optional<bool>* stored = nullptr) {
    using namespace std::chrono_literals;
    render::BakeSettings settings =
        ScreenHost::bakeSettings(QtScreenList::info(*QGuiApplication::primaryScreen()));
    const scene::Theme& theme = desktop.controller().theme();
    if (render::PlateCache::load(*desktop.gpu(), settings, theme)) return;
    render::BakeSettings quick = settings;
    quick.passes = 1;
    render::Baker baker(desktop.gpu(), quick, theme);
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

} // namespace fernlow::wallpaper::testing
