#pragma once

// Included before any Qt header, as the renderer's headers are (Qt's keyword macros would take their names).

#include "DesktopSession.h"
#include "SeedMeadow.h"

#include "Platform/MemoryDefaults.h"
#include "Platform/ScriptedSystemEvents.h"
#include "Scene/Settings/Settings.h"
#include "Scene/Settings/WallpaperUsage.h"
#include "Wallpaper/Hosting/Screen/ScreenHost.h"
#include "Wallpaper/Hosting/X11/WallpaperDesktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace fernlow::wallpaper::testing {

// The program's whole desktop meadow on the test's X server, one screen, revealed from a seeded cache; it counts the
// clicks on animals.
class RunningDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace std::chrono_literals;
        defaults_.set("welcomed", platform::DefaultsValue(true));
        WallpaperDesktop::Options options;
        options.systemEvents = &events_;
        options.usage = &usage_;
        auto made = WallpaperDesktop::make(settings_, options);
        ASSERT_TRUE(made) << made.error().message;
        desktop_ = std::move(made).value();
        seedMeadow(*desktop_);
        desktop_->controller().start();
        ASSERT_EQ(desktop_->controller().hosts().size(), 1u);
        desktop_->controller().onAnimalTouch = [this] { ++touches_; };
        ASSERT_TRUE(DesktopSession::runUntil([this] { return host().isRevealed(); }, 120s));
    }

    void TearDown() override {
        if (desktop_) desktop_->controller().stop();
        desktop_.reset();
    }

    ScreenHost& host() const { return *desktop_->controller().hosts().begin()->second; }

    platform::MemoryDefaults defaults_;
    scene::Settings settings_{defaults_};
    scene::WallpaperUsage usage_{defaults_};
    platform::ScriptedSystemEvents events_;
    std::shared_ptr<WallpaperDesktop> desktop_;
    int touches_ = 0;
};

} // namespace fernlow::wallpaper::testing
