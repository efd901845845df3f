#include "unit/App/AppTestSupport.h"
#include "unit/Wallpaper/Hosting/HostingTestSupport.h"

#include "App/Circle/CircleMenu.h"
#include "App/PanelModel/BakeEstimate.h"
#include "App/MainWindow/MeadowGallery.h"
#include "App/PanelModel/PasturePanel.h"
#include "Platform/ScriptedDesktopProbe.h"
#include "Platform/ScriptedSystemEvents.h"
#include "Scene/Settings/Settings.h"
#include "Scene/Settings/WallpaperUsage.h"
#include "Wallpaper/Hosting/Screen/ScreenHost.h"
#include "Wallpaper/Hosting/Controller/WallpaperController.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace fernlow::app {
namespace {

using Passes = BakeEstimate::Passes;

TEST(BakeEstimateTest, TheTimeLeftIsThePassesToComeAtTheAveragePaceSinceTheBakesBegan) {
    struct Reading {
        std::optional<Passes> passes;
        double at;
    };
    struct Case {
        const char* name;
        std::vector<Reading> readings;
        std::optional<double> left;
    };
    const Case cases[] = {
        {"nothing read", {}, std::nullopt},
        {"no pass finished yet", {{Passes{0, 64}, 0}, {Passes{0, 64}, 30}}, std::nullopt},
        {"one pass in ten seconds", {{Passes{0, 64}, 100}, {Passes{1, 64}, 110}}, 630},
        // A hidden window reads seldom; the pace is still the average since the start.
        {"a gap between readings", {{Passes{0, 10}, 0}, {Passes{1, 10}, 5}, {Passes{6, 10}, 60}}, 40},
        {"all done", {{Passes{0, 4}, 0}, {Passes{4, 4}, 8}}, 0},
        {"the bakes ended", {{Passes{0, 4}, 0}, {Passes{2, 4}, 8}, {std::nullopt, 9}}, std::nullopt},
        // A theme switch starts the bake over: the old pace says nothing of the new one.
        {"a bake begun again", {{Passes{0, 8}, 0}, {Passes{4, 8}, 40}, {Passes{0, 8}, 41}, {Passes{1, 8}, 43}}, 14},
        // A second screen joins the line: more passes to do, so the estimate starts over from there.
        {"a screen joined", {{Passes{0, 4}, 0}, {Passes{2, 4}, 20}, {Passes{2, 8}, 21}, {Passes{3, 8}, 26}}, 25},
    };
    for (const Case& c : cases) {
        BakeEstimate estimate;
        for (const Reading& reading : c.readings) estimate.sample(reading.passes, reading.at);
        const std::optional<double> left = estimate.secondsLeft();
        ASSERT_EQ(left.has_value(), c.left.has_value()) << c.name;
        if (left) {
            EXPECT_NEAR(*left, *c.left, 1e-9) << c.name;
        }
    }
}

// One screen without a cached meadow, a controller that puts the meadow on the desktop, and the gallery over it,
// told of every status change as the application tells its window.
struct BakingWorld : wallpaper::testing::DesktopWorld {
    static constexpr int passes = 4;

    BakingWorld() {
        platform::RunLoop::setMain(&loop);
        wallpaper::ScreenHost::bakePasses = passes;
        bakery.passes = passes;
        settings.setWelcomed(true);
        screens.list = {wallpaper::testing::screenInfo(1, 1440, 900)};
        wallpaper::WallpaperController::Services services = desktopServices();
        controller = std::make_unique<wallpaper::WallpaperController>(settings, std::move(services));
        panel = std::make_unique<PasturePanel>(settings, *controller, circle);
        controller->onStatusChange = [this] { panel->refresh(); };
        gallery = std::make_unique<MeadowGallery>(*panel, nullptr);
        gallery->resize(720, 800);
        gallery->show();
    }
    ~BakingWorld() {
        gallery.reset();
        panel.reset();
        controller.reset();
        wallpaper::ScreenHost::bakePasses.reset();
        platform::RunLoop::setMain(nullptr);
    }

    // The desktop starts baking, and the window comes forward and reads the panel, as it does when shown.
    void start() {
        controller->start();
        panel->refresh(true);
        QCoreApplication::processEvents();
    }

    // The GPU takes its time over the next pass, then the host goes on.
    void finishPassAfter(double seconds) {
        loop.advance(seconds);
        ASSERT_TRUE(bakery.finishPass());
        loop.advance(wallpaper::ScreenHost::passGap);
        QCoreApplication::processEvents();
    }

    QLabel& state() { return gallery->stageArea().status(); }
    std::string stateText() { return state().text().toStdString(); }

    // Widgets need the application before anything else is made.
    QApplication& application = testing::application();
    CircleMenu circle;
    std::unique_ptr<wallpaper::WallpaperController> controller;
    std::unique_ptr<PasturePanel> panel;
    std::unique_ptr<MeadowGallery> gallery;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(BakeProgressTest, PreparingTheWallpaperCountsThePassesAndTellsTheTimeLeft) {
    BakingWorld world;
    world.start();
    ASSERT_TRUE(world.panel->applying());
    ASSERT_TRUE(world.state().isVisible());
    EXPECT_TRUE(has(world.stateText(), "Preparing wallpaper…")) << world.stateText();
    EXPECT_TRUE(has(world.stateText(), "0 of 4 passes")) << world.stateText();
    EXPECT_FALSE(has(world.stateText(), "left")) << "no pace is known before a pass finished: " << world.stateText();

    world.finishPassAfter(10);
    EXPECT_TRUE(has(world.stateText(), "1 of 4 passes")) << world.stateText();
    EXPECT_TRUE(has(world.stateText(), "under a minute left")) << world.stateText();
    EXPECT_EQ(world.state().accessibleDescription().toStdString(), "1 of 4 passes · under a minute left");

    // The second pass is slow: 70 s for two passes leaves two more at 35 s each.
    world.finishPassAfter(60);
    EXPECT_TRUE(has(world.stateText(), "2 of 4 passes · about 2 min left")) << world.stateText();

    world.finishPassAfter(10);
    world.finishPassAfter(10);
    EXPECT_FALSE(world.panel->applying());
    EXPECT_TRUE(has(world.stateText(), "Wallpaper set")) << world.stateText();
    EXPECT_FALSE(has(world.stateText(), "passes")) << world.stateText();
    EXPECT_TRUE(world.state().accessibleDescription().isEmpty());
}

// The capsule fills with the passes done, so that a bake on a slow renderer is seen to move.
TEST(BakeProgressTest, TheStateCapsuleFillsAsThePassesAreDone) {
    BakingWorld world;
    world.start();
    // The capsule's colour at a share of its width, above its words, over the stage as it is drawn, and what the
    // capsule's unfilled shade (black at 107/255) makes of the picture beneath that point: the gallery's poster is a
    // picture of the meadow, so the capsule is judged against what lies under it, not against a flat colour.
    auto point = [&world](double share) {
        QLabel& state = world.state();
        return state.mapTo(&world.gallery->stageArea(), QPoint(static_cast<int>(state.width() * share), 5));
    };
    auto colourAt = [&world, &point](double share) {
        return world.gallery->stageArea().grab().toImage().pixelColor(point(share));
    };
    auto unfilledAt = [&world, &point](double share) {
        const QPoint at = point(share);
        world.state().setVisible(false);
        const QColor beneath = world.gallery->stageArea().grab().toImage().pixelColor(at);
        world.state().setVisible(true);
        const double keep = 1.0 - 107.0 / 255.0;
        return QColor::fromRgbF(static_cast<float>(beneath.redF() * keep), static_cast<float>(beneath.greenF() * keep),
                                static_cast<float>(beneath.blueF() * keep));
    };
    auto apart = [](const QColor& a, const QColor& b) {
        return std::hypot(a.redF() - b.redF(), a.greenF() - b.greenF(), a.blueF() - b.blueF());
    };
    EXPECT_LT(apart(colourAt(0.08), unfilledAt(0.08)), 0.03) << "nothing is filled before a pass ends";
    world.finishPassAfter(5);
    world.finishPassAfter(5);
    world.finishPassAfter(5);
    ASSERT_TRUE(has(world.stateText(), "3 of 4 passes")) << world.stateText();
    EXPECT_GT(apart(colourAt(0.08), unfilledAt(0.08)), 0.08) << "the done share is filled";
    EXPECT_LT(apart(colourAt(0.95), unfilledAt(0.95)), 0.03) << "the share still to do is not";
}

} // namespace
} // namespace fernlow::app
