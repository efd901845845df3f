// The desktop meadow on a real X server: the host window is the desktop, below every other window, lets the pointer
// through, and a window that covers the screen stops its frames.

#include "ui/DesktopSession.h"
#include "ui/SeedMeadow.h"

#include "Platform/MemoryDefaults.h"
#include "Platform/RunLoop.h"
#include "Render/Bake/Baker.h"
#include "Render/Bake/PlateCache.h"
#include "Platform/ScriptedSystemEvents.h"
#include "Scene/Pasture/Simulation.h"
#include "Scene/Settings/Settings.h"
#include "Scene/Settings/WallpaperUsage.h"
#include "Wallpaper/Hosting/X11/QtScreenList.h"
#include "Wallpaper/Hosting/X11/QtScreenWindow.h"
#include "Wallpaper/Hosting/X11/WallpaperDesktop.h"
#include "Wallpaper/Pacing/RendererPace.h"
#include "Wallpaper/Ring/SheepRingPanel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include "ui/UndecoratedWindow.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fernlow::wallpaper {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;

// A connection of the test's own, as another program on the desktop would have.
class XClient {
public:
    XClient() : x_(XOpenDisplay(DesktopSession::display().c_str())) {}
    ~XClient() {
        if (x_) XCloseDisplay(x_);
    }
    Display* display() const { return x_; }
    Window root() const { return DefaultRootWindow(x_); }
    Atom atom(const char* name) const { return XInternAtom(x_, name, False); }

    std::vector<unsigned long> property(Window window, const char* name, Atom type) const {
        return testing::windowProperty(x_, window, name, type);
    }

    std::vector<unsigned long> stacking() const {
        XSync(x_, False);
        return property(root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    }

    // A plain application window over the given area, mapped and managed.
    Window openWindow(int x, int y, int width, int height) {
        return wallpaper::testing::openUndecoratedWindow(x_, x, y, width, height);
    }

    void closeWindow(Window window) {
        XDestroyWindow(x_, window);
        XSync(x_, False);
    }

    bool isListed(Window window) const {
        auto list = stacking();
        return std::find(list.begin(), list.end(), window) != list.end();
    }

private:
    Display* x_;
};

// The System V shared-memory segments of at least `bytes` that this process made and that still exist (attached by
// it or by the X server), by id.
std::set<long> ownSegments(long bytes) {
    std::set<long> ids;
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        long key = 0, id = 0, size = 0, creator = 0;
        std::string perms;
        if (fields >> key >> id >> perms >> size >> creator && creator == ::getpid() && size >= bytes) ids.insert(id);
    }
    return ids;
}

// The meadow on the session's one screen, with its meadow baked (or found in the cache) and shown.
class DesktopHostingTest : public ::testing::Test {
protected:
    void SetUp() override {
        defaults.set("welcomed", platform::DefaultsValue(true));
        WallpaperDesktop::Options options;
        options.systemEvents = &events;
        options.usage = &usage;
        auto made = WallpaperDesktop::make(settings, options);
        ASSERT_TRUE(made) << made.error().message;
        desktop = std::move(made).value();
        seedMeadow();
        desktop->controller().start();
        ASSERT_EQ(desktop->controller().hosts().size(), 1u);
        // A first bake of a small screen on the software rasteriser takes a while; later ones come from the cache.
        ASSERT_TRUE(DesktopSession::runUntil([this] { return host().isRevealed() && window().framesPresented() > 2; },
                                             120s));
    }

    // The full bake of the screen's meadow takes minutes on the software rasteriser, so the cache is given a meadow
    void seedMeadow() {
        std::optional<bool> stored;
        testing::seedMeadow(*desktop, &stored);
        if (stored) {
            ASSERT_TRUE(*stored);
        }
    }

    void TearDown() override {
        if (desktop) desktop->controller().stop();
        desktop.reset();
    }

    ScreenHost& host() const { return *desktop->controller().hosts().begin()->second; }
    QtScreenWindow& window() const { return dynamic_cast<QtScreenWindow&>(host().surface()); }
    Window windowId() const { return static_cast<Window>(window().window().winId()); }

    platform::MemoryDefaults defaults;
    scene::Settings settings{defaults};
    scene::WallpaperUsage usage{defaults};
    platform::ScriptedSystemEvents events;
    std::shared_ptr<WallpaperDesktop> desktop;
    XClient x;
};

TEST_F(DesktopHostingTest, HostWindowIsTheDesktopBelowEveryOtherWindow) {
    auto types = x.property(windowId(), "_NET_WM_WINDOW_TYPE", XA_ATOM);
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.front(), x.atom("_NET_WM_WINDOW_TYPE_DESKTOP"));

    Window other = x.openWindow(100, 100, 300, 200);
    ASSERT_TRUE(DesktopSession::runUntil([&] { return x.isListed(other); }, 10s));
    auto stacking = x.stacking();
    auto meadow = std::find(stacking.begin(), stacking.end(), windowId());
    auto above = std::find(stacking.begin(), stacking.end(), other);
    ASSERT_NE(meadow, stacking.end());
    ASSERT_NE(above, stacking.end());
    // Bottom to top.
    EXPECT_LT(meadow, above);
    EXPECT_EQ(meadow, stacking.begin());
    x.closeWindow(other);
}

// The X11 desktop hands its hosts its own ring panel: a sheep's menu opens the ring in the shaped window over the
// screen, which the host shared with the Wayland desktop does not make itself.
TEST_F(DesktopHostingTest, ASheepsMenuOpensTheRingInTheDesktopsOwnPanel) {
    auto* pasture = dynamic_cast<scene::Simulation*>(&host().scene());
    ASSERT_NE(pasture, nullptr);
    std::shared_ptr<scene::Sheep> chosen;
    ASSERT_TRUE(DesktopSession::runUntil(
        [&] {
            for (const auto& sheep : pasture->flock().sheep()) {
                if (sheep == pasture->flock().companion() || !pasture->rect(scene::HitTarget::sheep(sheep->id))) continue;
                chosen = sheep;
                return true;
            }
            return false;
        },
        60s))
        << "no sheep came to the meadow";
    pasture->menu().open(chosen);
    ASSERT_TRUE(DesktopSession::runUntil(
        [&] {
            const auto* panel = dynamic_cast<const SheepRingPanel*>(host().ringPanel());
            return host().ring() && panel && panel->isVisible();
        },
        10s))
        << "the menu opened no ring in an X11 ring panel";
    EXPECT_EQ(host().ringPanel()->frame(), host().screen().frame);
}

TEST_F(DesktopHostingTest, PointerPassesThroughTheMeadow) {
    int count = 0;
    int ordering = 0;
    XRectangle* input = XShapeGetRectangles(x.display(), windowId(), ShapeInput, &count, &ordering);
    if (input) XFree(input);
    EXPECT_EQ(count, 0);

    // The point over the meadow belongs to whatever lies beneath it: the root window, or the frame a reparenting
    // window manager put around the meadow (whose clicks it treats as the desktop's), never the meadow itself.
    XWarpPointer(x.display(), None, x.root(), 0, 0, 0, 0, 400, 250);
    XSync(x.display(), False);
    Window rootReturn, parent, *children = nullptr;
    unsigned int childCount = 0;
    ASSERT_TRUE(XQueryTree(x.display(), windowId(), &rootReturn, &parent, &children, &childCount));
    if (children) XFree(children);
    Window child;
    int rootX, rootY, winX, winY;
    unsigned int mask;
    ASSERT_TRUE(XQueryPointer(x.display(), parent, &rootReturn, &child, &rootX, &rootY, &winX, &winY, &mask));
    EXPECT_EQ(rootX, 400);
    EXPECT_NE(child, windowId());
    if (parent == x.root()) {
        EXPECT_EQ(child, static_cast<Window>(None));
    }
}

// A frame of a whole screen is megabytes: making a segment for it and having the X server map it for every frame
// costs both processes on each one. The window keeps one for as long as its size stays.
TEST_F(DesktopHostingTest, FramesShareOneSegmentWithTheServer) {
    const QWindow& shown = window().window();
    const long frameBytes = static_cast<long>(shown.width()) * shown.height() * 4;
    std::set<long> seen = ownSegments(frameBytes);
    const long first = window().framesPresented();
    ASSERT_TRUE(DesktopSession::runUntil(
        [&] {
            for (long id : ownSegments(frameBytes)) seen.insert(id);
            return window().framesPresented() >= first + 10;
        },
        60s));
    for (long id : ownSegments(frameBytes)) seen.insert(id);
    EXPECT_LE(seen.size(), 1u) << "frames reached the window through " << seen.size() << " segments";
}

// A frame is handed to the GPU and put on the window once the rasteriser has filled it, at a later turn of the loop;
// meanwhile the loop goes on with its input. A window that waited for each frame's pixels would have put it before
// the frame clock's tick returned.
TEST_F(DesktopHostingTest, AFrameIsPutAfterItsTickReturnsNotWaitedForInIt) {
    const platform::Clock& media = platform::RunLoop::main().clock();
    int ticked = 0;
    int putInTheTick = 0;
    int attempts = 0;
    for (; attempts < 400 && ticked < 5; ++attempts) {
        // A tick of the test's own, when the frame clock's ticks leave one through (the skip rule, the frame before
        // still out); the frame it draws must still be out when it returns.
        DesktopSession::run(0.02s);
        const long drawn = host().framesDrawn();
        host().tick(media.uptime());
        if (host().framesDrawn() == drawn) continue;
        ++ticked;
        if (!window().frameOut()) ++putInTheTick;
        const long presented = window().framesPresented();
        EXPECT_TRUE(DesktopSession::runUntil([&] { return window().framesPresented() > presented; }, 10s))
            << "the frame reached the window once it was drawn";
    }
    std::printf("%d of %d ticks of the test's drew a frame\n", ticked, attempts);
    ASSERT_EQ(ticked, 5);
    EXPECT_EQ(putInTheTick, 0) << "frames were waited for in their tick";
}

// A still of the shown meadow is read by the window's presenter thread and handed back through the main loop, with
// the meadow's pixels in it.
TEST_F(DesktopHostingTest, AStillOfTheShownMeadowComesBackThroughTheLoopWithItsPixels) {
    ASSERT_GT(window().sharedMemorySegments(), 0) << "the window presents through shared memory";
    const std::optional<ScreenHost::ReadyMeadow> source = host().sceneSource();
    ASSERT_TRUE(source);
    constexpr int width = 320;
    constexpr int height = 180;
    std::optional<std::vector<std::uint8_t>> bgra;
    std::thread::id doneOn;
    ASSERT_TRUE(window().drawStill(host().scene().frame(static_cast<float>(host().drawableScale())), source->meadow,
                                   width, height, [&](std::vector<std::uint8_t> bytes) {
                                       doneOn = std::this_thread::get_id();
                                       bgra = std::move(bytes);
                                   }));
    EXPECT_FALSE(bgra) << "the still is handed back at a later turn of the loop";
    ASSERT_TRUE(DesktopSession::runUntil([&] { return bgra.has_value(); }, 30s));
    EXPECT_EQ(doneOn, std::this_thread::get_id()) << "handed back on the main thread";
    ASSERT_EQ(bgra->size(), static_cast<std::size_t>(width) * height * 4);
    std::set<std::uint32_t> colours;
    for (std::size_t at = 0; at + 3 < bgra->size(); at += 4) {
        colours.insert(static_cast<std::uint32_t>((*bgra)[at]) | static_cast<std::uint32_t>((*bgra)[at + 1]) << 8 |
                       static_cast<std::uint32_t>((*bgra)[at + 2]) << 16);
    }
    EXPECT_GT(colours.size(), 50u) << "a meadow, not an empty picture";
}

// The desktop hands its hosts the process's processor time, so that a shown meadow on a software renderer is held
// to its budget rather than drawing as many frames as the renderer reaches.
TEST_F(DesktopHostingTest, TheShownMeadowsFramesAreHeldToTheProcessorBudget) {
    ASSERT_TRUE(DesktopSession::runUntil([this] { return host().frameCost().has_value(); }, 30s))
        << "the host was given no processor time";
    DesktopSession::run(std::chrono::duration<double>(RendererPace::costWindow));
    const std::optional<double> cost = host().frameCost();
    ASSERT_TRUE(cost);
    EXPECT_GT(*cost, 0);
    const double afforded = RendererPace::shownBudget / *cost;
    std::printf("a frame costs %.3f core-seconds; the budget affords %.1f a second, %d asked\n", *cost, afforded,
                host().appliedFPS());
    EXPECT_LE(host().appliedFPS(), std::max<double>(RendererPace::lowestRate, 2 * afforded));
}

TEST_F(DesktopHostingTest, CoveringWindowStopsTheFrames) {
    EXPECT_FALSE(host().pace().isStopped());
    long before = host().framesDrawn();
    DesktopSession::run(0.5s);
    EXPECT_GT(host().framesDrawn(), before);

    Window cover = x.openWindow(0, 0, 800, 500);
    // The controller decides again within its evaluation, once a second.
    ASSERT_TRUE(DesktopSession::runUntil([this] { return host().pace().isStopped(); }, 5s));
    long stopped = host().framesDrawn();
    DesktopSession::run(2s);
    EXPECT_EQ(host().framesDrawn(), stopped);
    EXPECT_TRUE(host().frameClock()->isPaused());

    x.closeWindow(cover);
    ASSERT_TRUE(DesktopSession::runUntil([this] { return !host().pace().isStopped(); }, 5s));
    DesktopSession::run(0.5s);
    EXPECT_GT(host().framesDrawn(), stopped);
}

// A window that leaves a strip along the top (as a maximised window under a panel does) slows the meadow to a
// trickle that composes and puts on the window only that strip.
TEST_F(DesktopHostingTest, AWindowLeavingAStripMakesTheMeadowTrickleInThatStrip) {
    const QWindow& shown = window().window();
    const int width = shown.width();
    const int height = shown.height();
    Window cover = x.openWindow(0, 27, width, height - 27);
    ASSERT_TRUE(DesktopSession::runUntil([this] { return host().pace().kind() == Pace::Kind::trickle; }, 5s));
    ASSERT_TRUE(window().drawRegion());
    const int row = static_cast<int>(std::ceil(height / 25.0 * host().drawableScale()));
    EXPECT_EQ(*window().drawRegion(),
              (HostSurface::Region{0, 0, static_cast<int>(std::lround(width * host().drawableScale())), row}));
    const long before = window().framesPresented();
    DesktopSession::run(1s);
    EXPECT_GT(window().framesPresented(), before + 5) << "the strip keeps coming at the trickle's rate";

    x.closeWindow(cover);
    ASSERT_TRUE(DesktopSession::runUntil([this] { return host().pace().kind() == Pace::Kind::running; }, 5s));
    EXPECT_FALSE(window().drawRegion());
}

// A shown meadow composes only what changed over the frame before and puts only that on the window: what the window
// shows is still the whole of the last frame composed, with no part of an older one left on it.
TEST_F(DesktopHostingTest, AShownMeadowPutsWhatItComposesInPartsOnTheWindow) {
    const long before = window().frames().framesInParts();
    // Once the last frame's read is put, and until the next tick (the frame loop runs on this thread), the drawable
    // holds the frame last put on the window.
    ASSERT_TRUE(DesktopSession::runUntil([&] { return window().frames().framesInParts() >= before + 8; }, 60s))
        << "the program's own host composes its frames in parts";
    // A tick may start the next frame as the loop ends: the frame is looked at only once seen put here.
    for (int tries = 0; tries < 50 && window().frameOut(); ++tries) {
        DesktopSession::runUntil([&] { return !window().frameOut(); }, 2s);
    }
    ASSERT_FALSE(window().frameOut());
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(native);
    XSync(native->display(), False);
    const QWindow& shown = window().window();
    const int width = shown.width();
    const int height = shown.height();
    ASSERT_EQ(window().frames().drawable().width(), width);
    Display* own = XOpenDisplay(nullptr);
    ASSERT_TRUE(own);
    // Below the session's tray panel, which stands over the top right corner.
    constexpr int top = 40;
    XImage* image = XGetImage(own, windowId(), 0, top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height - top), AllPlanes, ZPixmap);
    ASSERT_TRUE(image);
    ASSERT_TRUE(window().frames().gpu().makeCurrent());
    const std::vector<std::uint8_t> drawn = window().frames().drawable().read(0);
    int differ = 0;
    for (int y = top; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y - top);
            const std::uint8_t* d = &drawn[(static_cast<std::size_t>(y) * width + x) * 4];
            const int r = static_cast<int>((pixel >> 16) & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF),
                      b = static_cast<int>(pixel & 0xFF);
            if (std::abs(r - d[2]) > 1 || std::abs(g - d[1]) > 1 || std::abs(b - d[0]) > 1) ++differ;
        }
    }
    XDestroyImage(image);
    XCloseDisplay(own);
    EXPECT_EQ(differ, 0) << "pixels of the window that are not the last frame composed";
}

} // namespace
} // namespace fernlow::wallpaper
