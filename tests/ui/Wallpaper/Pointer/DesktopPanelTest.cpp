// The whole desktop meadow on a real X server: the pointer resting on a sheep of the running pasture brings the
// click-catching panel, and a click there reaches the scene as a click on an animal.

#include "ui/DesktopSession.h"
#include "ui/SeedMeadow.h"

#include "Platform/MemoryDefaults.h"
#include "Platform/ScriptedSystemEvents.h"
#include "Render/Baker.h"
#include "Render/PlateCache.h"
#include "Scene/Settings/Settings.h"
#include "Scene/Pasture/Simulation.h"
#include "Scene/Settings/WallpaperUsage.h"
#include "Wallpaper/Pointer/HitProxyPanel.h"
#include "Wallpaper/Hosting/QtScreenList.h"
#include "Wallpaper/Hosting/WallpaperDesktop.h"

#include <QGuiApplication>
#include <QScreen>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace fernlow::wallpaper {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;

class DesktopPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        x_ = XOpenDisplay(DesktopSession::display().c_str());
        ASSERT_NE(x_, nullptr);
        defaults_.set("welcomed", platform::DefaultsValue(true));
        WallpaperDesktop::Options options;
        options.systemEvents = &events_;
        options.usage = &usage_;
        auto made = WallpaperDesktop::make(settings_, options);
        ASSERT_TRUE(made) << made.error().message;
        desktop_ = std::move(made).value();
        seedMeadow();
        desktop_->controller().start();
        ASSERT_EQ(desktop_->controller().hosts().size(), 1u);
        desktop_->controller().onAnimalTouch = [this] { ++touches_; };
        ASSERT_TRUE(DesktopSession::runUntil([this] { return host().isRevealed(); }, 120s));
    }

    void TearDown() override {
        if (desktop_) desktop_->controller().stop();
        desktop_.reset();
        if (x_) XCloseDisplay(x_);
    }

    void seedMeadow() { testing::seedMeadow(*desktop_); }

    ScreenHost& host() const { return *desktop_->controller().hosts().begin()->second; }

    // The middle of a sheep the pointer can take, in root pixels of a screen at the root's origin.
    std::optional<std::pair<int, int>> sheepToPoint() const {
        auto* pasture = dynamic_cast<scene::Simulation*>(&host().scene());
        if (!pasture) return std::nullopt;
        for (const auto& sheep : pasture->sheep) {
            scene::HitTarget target = scene::HitTarget::sheep(sheep->id);
            std::optional<scene::ScreenRect> rect = pasture->rect(target);
            if (!rect) continue;
            scene::float2 middle{(rect->min.x + rect->max.x) / 2, (rect->min.y + rect->max.y) / 2};
            if (middle.x < 8 || middle.y < 8 || pasture->hitTest(middle) != target) continue;
            return std::pair{static_cast<int>(std::lround(middle.x)), static_cast<int>(std::lround(middle.y))};
        }
        return std::nullopt;
    }

    Display* x_ = nullptr;
    platform::MemoryDefaults defaults_;
    scene::Settings settings_{defaults_};
    scene::WallpaperUsage usage_{defaults_};
    platform::ScriptedSystemEvents events_;
    std::shared_ptr<WallpaperDesktop> desktop_;
    int touches_ = 0;
};

TEST_F(DesktopPanelTest, AClickOnASheepOfTheRunningMeadowIsAClickOnAnAnimal) {
    const auto* panel = dynamic_cast<const HitProxyPanel*>(host().proxy());
    ASSERT_NE(panel, nullptr) << "the desktop's hosts get X11 panels";

    // The sheep walk and graze, so the one under the pointer is chosen afresh until a click lands on one.
    bool touched = false;
    for (int attempt = 0; attempt < 5 && !touched; ++attempt) {
        std::optional<std::pair<int, int>> spot;
        ASSERT_TRUE(DesktopSession::runUntil([&] { return (spot = sheepToPoint()).has_value(); }, 60s))
            << "no sheep came to the meadow";
        XTestFakeMotionEvent(x_, -1, spot->first, spot->second, 0);
        XSync(x_, False);
        // The frames poll the pointer and put the panel over the sheep.
        if (!DesktopSession::runUntil([&] { return panel->isVisible(); }, 5s)) continue;
        XTestFakeButtonEvent(x_, Button1, True, 0);
        XTestFakeButtonEvent(x_, Button1, False, 0);
        XSync(x_, False);
        touched = DesktopSession::runUntil([&] { return touches_ > 0; }, 5s);
    }
    ASSERT_TRUE(touched);
    EXPECT_GE(defaults_.integer(scene::WallpaperUsage::clicksKey).value_or(0), 1);
}

} // namespace
} // namespace fernlow::wallpaper
