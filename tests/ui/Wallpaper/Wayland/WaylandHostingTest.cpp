// The desktop meadow on a headless Sway: a host on the background layer of every output, drawn through EGL's Wayland
// platform and kept behind the windows, whose frames stop while a full-screen window covers it, and whose surface
// takes a press on a sheep straight to the scene; the sheep ring and the note over it on the overlay layer, the
// scene labels on the meadow's own surface.

#include "ui/DesktopSession.h"
#include "ui/MeadowSheep.h"
#include "ui/SeedMeadow.h"
#include "ui/Wallpaper/Wayland/HeadlessSway.h"
#include "ui/Wallpaper/Wayland/ToplevelRole.h"
#include "ui/Wallpaper/Wayland/VncInput.h"

#include "Platform/CapturedLog.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/ScriptedSystemEvents.h"
#include "Platform/Wayland/WaylandEglContext.h"
#include "Platform/Wayland/WaylandEventPump.h"
#include "Platform/Wayland/WaylandShmBuffer.h"
#include "Platform/Wayland/WaylandSurface.h"
#include "Render/Gpu/Gl.h"
#include "Render/Bake/PlateCache.h"
#include "Records/CircleSnapshot.h"
#include "Scene/Pasture/Simulation.h"
#include "Scene/Settings/Settings.h"
#include "Scene/Settings/WallpaperUsage.h"
#include "Wallpaper/Hosting/Wayland/LayerSurfaceRole.h"
#include "Wallpaper/Hosting/Screen/ScreenHost.h"
#include "Wallpaper/Hosting/Wayland/WaylandHostSurface.h"
#include "Wallpaper/Hosting/Wayland/WaylandLabelPanel.h"
#include "Wallpaper/Hosting/Wayland/WaylandNotePanel.h"
#include "Wallpaper/Hosting/Wayland/WaylandRingPanel.h"
#include "Wallpaper/Hosting/Wayland/WaylandScreenList.h"
#include "Wallpaper/Hosting/Wayland/WaylandWallpaperDesktop.h"
#include "Wallpaper/Labels/SceneLabelLayer.h"
#include "Wallpaper/Notes/NoteBar.h"
#include "Wallpaper/Notes/NoteGlass.h"

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <wayland-client.h>

#include <EGL/egl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <algorithm>
#include <iterator>
#include <cstdio>
#include <map>

#include <unistd.h>

namespace fernlow::wallpaper {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
using testing::HeadlessSway;
using testing::ToplevelRole;
using testing::VncInput;
using testing::sheepToPoint;

// A plain window of another program: a connection of its own, one surface cleared to one colour.
class OtherWindow {
public:
    OtherWindow(const std::string& socket, const std::string& title, bool small = false) {
        auto display = platform::WaylandDisplay::connect(socket);
        if (!display) throw std::runtime_error(display.error().message);
        display_ = std::move(display).value();
        auto egl = platform::WaylandEglContext::create(*display_);
        if (!egl) throw std::runtime_error(egl.error().message);
        egl_ = std::move(egl).value();
        surface_ = std::move(platform::WaylandSurface::make(*display_)).value();
        role_ = small ? std::make_unique<ToplevelRole>(*surface_, title, 120, 90, true)
                      : std::make_unique<ToplevelRole>(*surface_, title, 200, 150);
        role_->onConfigure = [this] { draw(); };
        pump_ = std::make_unique<platform::WaylandEventPump>(*display_);
    }
    ~OtherWindow() {
        if (source_) wl_data_source_destroy(source_);
        surface_->setPointerHandler(nullptr);
        pump_.reset();
        window_.reset();
        role_.reset();
        surface_.reset();
        egl_.reset();
    }
    bool drawn() const { return drawn_; }

    // A press on the window starts a drag of one file, as a file manager's would.
    void dragFileOnPress() {
        surface_->setPointerHandler([this](const platform::WaylandPointerEvent& event) {
            if (event.kind != platform::WaylandPointerEvent::Kind::press || source_ || !display_->dataDevice()) return;
            static const wl_data_source_listener listener = {
                .target = [](void*, wl_data_source*, const char*) {},
                .send = [](void* data, wl_data_source*, const char*, std::int32_t fd) {
                    static_cast<OtherWindow*>(data)->asked_ = true;
                    ::close(fd);
                },
                .cancelled = [](void* data, wl_data_source*) {
                    auto* self = static_cast<OtherWindow*>(data);
                    // Once finished, a drag cannot fail any more; a compositor may still say so as it lets the source go.
                    if (!self->finished_) self->cancelled_ = true;
                },
                .dnd_drop_performed = [](void* data, wl_data_source*) { static_cast<OtherWindow*>(data)->dropped_ = true; },
                .dnd_finished = [](void* data, wl_data_source*) { static_cast<OtherWindow*>(data)->finished_ = true; },
                .action = [](void* data, wl_data_source*, std::uint32_t action) { static_cast<OtherWindow*>(data)->action_ = action; },
            };
            source_ = wl_data_device_manager_create_data_source(display_->dataDeviceManager());
            wl_data_source_add_listener(source_, &listener, this);
            wl_data_source_offer(source_, "text/uri-list");
            wl_data_source_set_actions(source_, WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY | WL_DATA_DEVICE_MANAGER_DND_ACTION_MOVE);
            wl_data_device_start_drag(display_->dataDevice(), source_, surface_->surface(), nullptr, event.serial);
            display_->flush();
        });
    }
    bool dragStarted() const { return source_ != nullptr; }
    // What the drag's target did with it: the drop came and was finished, it was cancelled, the data was asked for.
    bool dropPerformed() const { return dropped_; }
    bool dropFinished() const { return finished_; }
    bool dragCancelled() const { return cancelled_; }
    bool dataAsked() const { return asked_; }
    std::uint32_t action() const { return action_; }

private:
    void draw() {
        if (!window_) window_ = std::move(egl_->window(*surface_, role_->width(), role_->height())).value();
        else window_->resize(role_->width(), role_->height());
        // This window is another program's, drawn on the hosting's thread: the hosting's context is put back as it
        // was, or the meadow's next frame would go to this context and, once it is gone, to none.
        const Binding hosting;
        if (window_->makeCurrent()) {
            glClearColor(0.9f, 0.1f, 0.1f, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            drawn_ = window_->swapBuffers();
        }
        hosting.restore();
    }

    // The EGL context and surfaces current on the thread.
    struct Binding {
        EGLDisplay display = eglGetCurrentDisplay();
        EGLContext context = eglGetCurrentContext();
        EGLSurface draw = eglGetCurrentSurface(EGL_DRAW);
        EGLSurface read = eglGetCurrentSurface(EGL_READ);
        void restore() const {
            if (display != EGL_NO_DISPLAY) {
                eglMakeCurrent(display, draw, read, context);
            } else if (EGLDisplay now = eglGetCurrentDisplay(); now != EGL_NO_DISPLAY) {
                eglMakeCurrent(now, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            }
        }
    };

    std::unique_ptr<platform::WaylandDisplay> display_;
    std::unique_ptr<platform::WaylandEglContext> egl_;
    std::unique_ptr<platform::WaylandSurface> surface_;
    std::unique_ptr<ToplevelRole> role_;
    std::unique_ptr<platform::WaylandEglContext::Window> window_;
    std::unique_ptr<platform::WaylandEventPump> pump_;
    bool drawn_ = false;
    wl_data_source* source_ = nullptr;
    bool asked_ = false;
    bool cancelled_ = false;
    bool dropped_ = false;
    bool finished_ = false;
    std::uint32_t action_ = 0;
};

// The test's own labels stand in for the scene's while it lives.
struct ScopedLabelSource {
    explicit ScopedLabelSource(SceneLabelLayer::Source source) : kept(SceneLabelLayer::source()) {
        SceneLabelLayer::source() = std::move(source);
    }
    ~ScopedLabelSource() { SceneLabelLayer::source() = kept; }
    ScopedLabelSource(const ScopedLabelSource&) = delete;
    ScopedLabelSource& operator=(const ScopedLabelSource&) = delete;
    SceneLabelLayer::Source kept;
};

// The user and a friend, Amy, share the pasture, so that the scene has members' labels to show.
void joinAmy(scene::Simulation& pasture) {
    circle::CircleSnapshot snapshot;
    snapshot.me = "me";
    for (const char* id : {"me", "amy"}) {
        circle::CircleMember member;
        member.id = id;
        member.name = id;
        member.timeZone = "UTC";
        member.updated = 1.7e9;
        snapshot.members.push_back(member);
    }
    pasture.applyCircle(snapshot);
}

class WaylandHostingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!HeadlessSway::installed()) return;
        sway_ = std::make_unique<HeadlessSway>();
        // Small outputs: the software rasteriser draws both meadows every frame.
        if (!sway_->start(2,
                          {"output HEADLESS-1 mode 480x300 position 0 0", "output HEADLESS-2 mode 320x240 position 480 0",
                           "default_border none", "focus_follows_mouse no"},
                          why_)) {
            sway_.reset();
            return;
        }
        if (HeadlessSway::pointerInstalled()) pointer_ = sway_->startPointer(pointerWhy_);
    }
    static void TearDownTestSuite() { sway_.reset(); }

    void SetUp() override {
        if (!HeadlessSway::installed()) GTEST_SKIP() << "sway is not installed (scripts/setup installs it)";
        ASSERT_TRUE(sway_) << "headless sway did not start: " << why_;
        defaults_.set("welcomed", platform::DefaultsValue(true));
        WaylandWallpaperDesktop::Options options;
        options.systemEvents = &events_;
        options.usage = &usage_;
        options.socket = sway_->socket();
        auto made = WaylandWallpaperDesktop::make(settings_, options);
        ASSERT_TRUE(made) << made.error().message;
        desktop_ = std::move(made).value();
        seedMeadows();
        desktop_->controller().onAnimalTouch = [this] { ++touches_; };
        desktop_->controller().start();
        ASSERT_EQ(desktop_->controller().hosts().size(), 2u);
        ASSERT_TRUE(DesktopSession::runUntil(
            [this] {
                for (const auto& [display, host] : desktop_->controller().hosts()) {
                    WaylandHostSurface* surface = desktop_->surface(display);
                    if (!host->isRevealed() || !surface || surface->framesAnswered() < 3) return false;
                }
                return true;
            },
            120s));
    }

    void TearDown() override {
        if (desktop_) desktop_->controller().stop();
        desktop_.reset();
    }

    // A meadow of each screen's size baked with a single pass, so that the hosts find theirs in the cache at once.
    void seedMeadows() {
        WaylandScreenList screens(desktop_->display());
        for (const ScreenInfo& screen : screens.screens()) seedMeadow(screen);
    }
    void seedMeadow(const ScreenInfo& screen) {
        testing::seedMeadow(desktop_->gpu(), desktop_->controller().theme(), screen);
    }

    // Grim's picture of an output, in the output's own pixels.
    QImage shot(const std::string& output) const {
        std::string command = "WAYLAND_DISPLAY='" + sway_->socket() + "' grim -t ppm -o " + output + " - 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return {};
        QImage picture;
        int width = 0, height = 0, maximum = 0;
        if (std::fscanf(pipe, "P6 %d %d %d", &width, &height, &maximum) == 3 && maximum == 255 && width > 0 &&
            height > 0) {
            std::fgetc(pipe);
            picture = QImage(width, height, QImage::Format_RGB888);
            for (int y = 0; y < height; ++y)
                if (std::fread(picture.scanLine(y), 3, static_cast<std::size_t>(width), pipe) !=
                    static_cast<std::size_t>(width)) {
                    picture = QImage();
                    break;
                }
        }
        ::pclose(pipe);
        return picture;
    }

    // The host's label panel on the meadow's own surface once it shows and has painted, or none within ten seconds.
    static const WaylandLabelPanel* shownLabelPanel(ScreenHost& meadow) {
        const WaylandLabelPanel* panel = nullptr;
        const bool shown = DesktopSession::runUntil(
            [&] {
                panel = dynamic_cast<const WaylandLabelPanel*>(meadow.labelPanel());
                return panel && panel->isShown() && panel->framesPainted() > 0;
            },
            10s);
        return shown ? panel : nullptr;
    }

    ScreenHost& host(const std::string& output) const {
        return *desktop_->controller().hosts().at(platform::DesktopProbe::displayNumberFor(output));
    }
    WaylandHostSurface& surface(const std::string& output) const {
        return *desktop_->surface(platform::DesktopProbe::displayNumberFor(output));
    }

    // Distinct colours, the share of the commonest, and the brightest channel of grim's picture of an output (the
    // seat's cursor is drawn into it).
    struct Picture {
        std::size_t colours = 0;
        double commonest = 0;
        int brightest = 0;
        int width = 0;
        // Pixels of the ring test's blue stand-in item.
        long blue = 0;
    };
    Picture screenshot(const std::string& output) const {
        Picture picture;
        std::string command = "WAYLAND_DISPLAY='" + sway_->socket() + "' grim -t ppm -o " + output + " - 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return picture;
        int width = 0, height = 0, maximum = 0;
        if (std::fscanf(pipe, "P6 %d %d %d", &width, &height, &maximum) == 3 && maximum == 255) {
            std::fgetc(pipe);
            std::map<std::uint32_t, long> colours;
            long most = 0;
            for (long i = 0; i < static_cast<long>(width) * height; ++i) {
                int r = std::fgetc(pipe), g = std::fgetc(pipe), b = std::fgetc(pipe);
                if (b < 0) break;
                most = std::max(most, ++colours[static_cast<std::uint32_t>(r << 16 | g << 8 | b)]);
                picture.brightest = std::max({picture.brightest, r, g, b});
                if (r < 60 && g < 80 && b > 190) ++picture.blue;
            }
            picture.colours = colours.size();
            picture.commonest = width * height > 0 ? static_cast<double>(most) / (static_cast<double>(width) * height) : 0;
            picture.width = width;
        }
        ::pclose(pipe);
        return picture;
    }

    static std::unique_ptr<HeadlessSway> sway_;
    static std::string why_;
    static bool pointer_;
    static std::string pointerWhy_;
    platform::MemoryDefaults defaults_;
    scene::Settings settings_{defaults_};
    scene::WallpaperUsage usage_{defaults_};
    platform::ScriptedSystemEvents events_;
    std::shared_ptr<WaylandWallpaperDesktop> desktop_;
    int touches_ = 0;
};

std::unique_ptr<HeadlessSway> WaylandHostingTest::sway_;
std::string WaylandHostingTest::why_;
bool WaylandHostingTest::pointer_ = false;
std::string WaylandHostingTest::pointerWhy_;

// The tests that press or point need the seat's pointer, which wayvnc's virtual pointer gives a headless Sway. A
// macro, since skipping and failing end the test only from its own body.
#define NEEDS_SEAT_POINTER()                                                                                          \
    do {                                                                                                              \
        if (!pointer_) {                                                                                              \
            if (!HeadlessSway::pointerInstalled())                                                                    \
                GTEST_SKIP() << "wayvnc is not installed (scripts/setup installs it)";                               \
            FAIL() << "the seat got no pointer: " << pointerWhy_;                                                     \
        }                                                                                                             \
    } while (false)

TEST_F(WaylandHostingTest, EveryOutputHasAHostOnItsBackgroundLayerBehindTheWindows) {
    for (const std::string output : {"HEADLESS-1", "HEADLESS-2"}) {
        WaylandHostSurface& meadow = surface(output);
        ASSERT_NE(dynamic_cast<LayerSurfaceRole*>(&meadow.role()), nullptr) << output;
        EXPECT_TRUE(meadow.isMapped()) << output;
        // The compositor gave the layer surface its whole output.
        EXPECT_EQ(meadow.role().width(), static_cast<int>(host(output).screen().frame.width)) << output;
        EXPECT_EQ(meadow.role().height(), static_cast<int>(host(output).screen().frame.height)) << output;
        // A meadow, not one flat colour and not black.
        Picture picture = screenshot(output);
        EXPECT_EQ(picture.width, static_cast<int>(host(output).screen().frame.width)) << output;
        EXPECT_GT(picture.colours, 200u) << output;
        EXPECT_LT(picture.commonest, 0.5) << output;
        EXPECT_GT(picture.brightest, 60) << output;
    }
    // No window of the compositor's: the hosts are layer surfaces.
    EXPECT_EQ(sway_->message({"-t", "get_tree"}).find("\"pid\""), std::string::npos);

    // A window over the first output hides the meadow there: it is behind, not in front.
    OtherWindow other(sway_->socket(), "over");
    ASSERT_TRUE(DesktopSession::runUntil([&] { return other.drawn(); }, 10s));
    sway_->message({"[title=\"^over$\"]", "move", "container", "to", "output", "HEADLESS-1"});
    ASSERT_TRUE(DesktopSession::runUntil([&] { return screenshot("HEADLESS-1").commonest > 0.95; }, 10s))
        << screenshot("HEADLESS-1").colours;
    EXPECT_GT(screenshot("HEADLESS-2").colours, 200u);
}

TEST_F(WaylandHostingTest, AFullScreenWindowOverAHostStopsItsFramesUntilItGoes) {
    WaylandHostSurface& covered = surface("HEADLESS-1");
    auto other = std::make_unique<OtherWindow>(sway_->socket(), "cover");
    ASSERT_TRUE(DesktopSession::runUntil([&] { return other->drawn(); }, 10s));
    sway_->message({"[title=\"^cover$\"]", "move", "container", "to", "output", "HEADLESS-1"});
    sway_->message({"[title=\"^cover$\"]", "fullscreen", "enable"});

    // The toplevel list says at once that the active window is full screen there.
    const std::uint32_t first = platform::DesktopProbe::displayNumberFor("HEADLESS-1");
    ASSERT_TRUE(DesktopSession::runUntil(
        [&] {
            auto windows = desktop_->probe().windows();
            return windows && std::any_of(windows->begin(), windows->end(), [first](const auto& window) {
                       return window.id == WaylandDesktopProbe::toplevelOn(first);
                   });
        },
        10s));
    // No more answers for the covered host: its pace stops, while the other output's host runs on.
    ASSERT_TRUE(DesktopSession::runUntil([&] { return host("HEADLESS-1").pace().isStopped(); }, 15s))
        << sway_->message({"-t", "get_tree"});
    const long answered = covered.framesAnswered();
    const long otherAnswered = surface("HEADLESS-2").framesAnswered();
    DesktopSession::run(1.5s);
    EXPECT_LE(covered.framesAnswered(), answered + 2);
    EXPECT_TRUE(DesktopSession::runUntil(
        [&] {
            return !host("HEADLESS-2").pace().isStopped() &&
                   surface("HEADLESS-2").framesAnswered() > otherAnswered + 2;
        },
        10s))
        << [&] {
               std::string list;
               for (const auto& window : desktop_->probe().windows().value_or(std::vector<platform::DesktopProbe::Window>{}))
                   list += std::to_string(window.id) + " ";
               return list;
           }();

    other.reset();
    ASSERT_TRUE(DesktopSession::runUntil([&] { return !host("HEADLESS-1").pace().isStopped(); }, 15s));
    EXPECT_TRUE(DesktopSession::runUntil([&] { return covered.framesAnswered() > answered + 2; }, 10s));
}

TEST_F(WaylandHostingTest, AHostSurfaceFadedOutShowsAgainWhenFadedInWithoutLosingTheConnection) {
    WaylandHostSurface& meadow = surface("HEADLESS-2");
    // Once the host's own fade-in is over.
    ASSERT_TRUE(DesktopSession::runUntil([&] { return meadow.alpha() >= 1; }, 10s));
    meadow.setAlpha(0);
    ASSERT_FALSE(meadow.isMapped());
    // Nothing of the meadow shows on that output while it is unmapped.
    EXPECT_TRUE(DesktopSession::runUntil([&] { return screenshot("HEADLESS-2").commonest > 0.95; }, 5s));
    const long answered = meadow.framesAnswered();
    // Shown again, it waits for the compositor's new configure before its next picture.
    meadow.setAlpha(1);
    EXPECT_TRUE(DesktopSession::runUntil([&] { return meadow.isMapped() && meadow.framesAnswered() > answered + 2; }, 10s));
    EXPECT_FALSE(desktop_->display().isLost());
    EXPECT_GT(screenshot("HEADLESS-2").colours, 200u);

    // Faded out and in again at once, before the compositor has answered the unmapping.
    const long before = meadow.framesAnswered();
    meadow.setAlpha(0);
    meadow.setAlpha(1);
    EXPECT_TRUE(DesktopSession::runUntil([&] { return meadow.isMapped() && meadow.framesAnswered() > before + 2; }, 10s));
    EXPECT_FALSE(desktop_->display().isLost());
}

// Code on the hosting's thread may leave no context current (its own destroyed while current): the meadow takes
// its own back before the next frame instead of waiting on a fence no driver hears.
TEST_F(WaylandHostingTest, AHostKeepsDrawingWhenItsThreadWasLeftWithNoContextCurrent) {
    WaylandHostSurface& meadow = surface("HEADLESS-1");
    ASSERT_TRUE(DesktopSession::runUntil([&] { return meadow.framesPresented() > 2; }, 10s));
    platform::CapturedLog log;
    platform::Log::setShared(&log);
    for (int round = 0; round < 3; ++round) {
        desktop_->gpu()->context().doneCurrent();
        ASSERT_FALSE(desktop_->gpu()->context().isCurrent());
        const long presented = meadow.framesPresented();
        EXPECT_TRUE(DesktopSession::runUntil([&] { return meadow.framesPresented() > presented + 2; }, 10s));
        EXPECT_TRUE(desktop_->gpu()->context().isCurrent());
    }
    // No frame was composed without it (a fence given up would say so, once in the process).
    EXPECT_EQ(log.count("GPU fence"), 0u);
    platform::Log::setShared(nullptr);
}

TEST_F(WaylandHostingTest, APressOnASheepReachesTheSceneThroughTheHostsOwnSurface) {
    NEEDS_SEAT_POINTER();
    ScreenHost& meadow = host("HEADLESS-1");
    bool touched = false;
    // The sheep walk and graze, so the one under the pointer is chosen afresh until a press lands on one.
    for (int attempt = 0; attempt < 5 && !touched; ++attempt) {
        std::optional<std::pair<int, int>> spot;
        ASSERT_TRUE(DesktopSession::runUntil([&] { return (spot = sheepToPoint(meadow)).has_value(); }, 60s))
            << "no sheep came to the meadow";
        // HEADLESS-1 is at the layout's origin, so its points are the layout's; no window is over the meadow.
        sway_->message({"seat", "-", "cursor", "set", std::to_string(spot->first), std::to_string(spot->second)});
        // The frames hit-test the pointer there and open the panel over the sheep.
        if (!DesktopSession::runUntil([&] { return meadow.proxy() && meadow.proxy()->isVisible(); }, 5s)) continue;
        // Over the sheep the pointer shows the meadow's own open hand.
        EXPECT_TRUE(DesktopSession::runUntil(
            [&] { return desktop_->display().shownCursor() == "fernlow-open-hand" || !meadow.proxy()->isVisible(); },
            5s));
        sway_->message({"seat", "-", "cursor", "press", "button1"});
        sway_->message({"seat", "-", "cursor", "release", "button1"});
        touched = DesktopSession::runUntil([&] { return touches_ > 0; }, 5s);
    }
    ASSERT_TRUE(touched);
    EXPECT_GE(defaults_.integer(scene::WallpaperUsage::clicksKey).value_or(0), 1);
}

// The labels of a pasture with a friend, stacked on the meadow's own surface: seen over the meadow, and every press
// beneath them still reaches the scene.
TEST_F(WaylandHostingTest, SceneLabelsShowOnTheMeadowsSurfaceAndLetPressesThroughToTheScene) {
    ScreenHost& meadow = host("HEADLESS-1");
    auto* pasture = dynamic_cast<scene::Simulation*>(&meadow.scene());
    ASSERT_NE(pasture, nullptr);
    joinAmy(*pasture);
    // One bubble of solid blocks, white on the meadow, where the test says.
    scene::float2 at{240, 200};
    bool wanted = true;
    const ScopedLabelSource labelSource([&at, &wanted](const scene::PastureControls&, bool) {
        std::vector<SceneLabelLayer::Label> labels;
        if (!wanted) return labels;
        SceneLabelLayer::Label label;
        label.id = "bubble";
        label.text = "\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588";
        label.at = at;
        label.style = SceneLabelLayer::Label::Style::bubble;
        labels.push_back(label);
        return labels;
    });

    const WaylandLabelPanel* panel = shownLabelPanel(meadow);
    ASSERT_NE(panel, nullptr) << "the host made no Wayland label panel";
    EXPECT_TRUE(panel->isStacked());
    ASSERT_NE(panel->surface(), nullptr);
    ASSERT_EQ(panel->labels().last().size(), 1u);
    // Only the pill is drawn; the rest of the surface is see-through.
    EXPECT_GT(panel->coveredShare(), 0.0);
    EXPECT_LT(panel->coveredShare(), 0.05);
    const QRectF pill = panel->labels().pillRect(panel->labels().last().front());
    const auto whiteIn = [this](const QRectF& area) {
        std::string command = "WAYLAND_DISPLAY='" + sway_->socket() + "' grim -t ppm -o HEADLESS-1 - 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        long white = 0;
        int width = 0, height = 0, maximum = 0;
        if (pipe && std::fscanf(pipe, "P6 %d %d %d", &width, &height, &maximum) == 3 && maximum == 255) {
            std::fgetc(pipe);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    int r = std::fgetc(pipe), g = std::fgetc(pipe), b = std::fgetc(pipe);
                    if (area.contains(x + 0.5, y + 0.5) && r > 235 && g > 235 && b > 235) ++white;
                }
        }
        if (pipe) ::pclose(pipe);
        return white;
    };
    long shown = 0;
    EXPECT_TRUE(DesktopSession::runUntil([&] { return (shown = whiteIn(pill)) > 200; }, 5s))
        << "the pill is not seen over the meadow: " << shown << " white pixels";

    // With nothing to show the surface is emptied, and the meadow shows there again.
    wanted = false;
    ASSERT_TRUE(DesktopSession::runUntil([&] { return !panel->isShown(); }, 5s));
    EXPECT_TRUE(DesktopSession::runUntil([&] { return whiteIn(pill) < shown / 4; }, 5s));
    EXPECT_FALSE(desktop_->display().isLost());

    if (!pointer_) return;
    // A label over a sheep takes nothing from it: the press goes through the label's surface to the meadow's.
    bool touched = false;
    for (int attempt = 0; attempt < 5 && !touched; ++attempt) {
        std::optional<std::pair<int, int>> spot;
        ASSERT_TRUE(DesktopSession::runUntil([&] { return (spot = sheepToPoint(meadow)).has_value(); }, 60s));
        at = {static_cast<float>(spot->first), static_cast<float>(spot->second + 6)};
        wanted = true;
        if (!DesktopSession::runUntil(
                [&] {
                    return panel->isShown() && !panel->labels().last().empty() &&
                           panel->labels().pillRect(panel->labels().last().front()).contains(spot->first, spot->second);
                },
                5s))
            continue;
        sway_->message({"seat", "-", "cursor", "set", std::to_string(spot->first), std::to_string(spot->second)});
        if (!DesktopSession::runUntil([&] { return meadow.proxy() && meadow.proxy()->isVisible(); }, 5s)) continue;
        sway_->message({"seat", "-", "cursor", "press", "button1"});
        sway_->message({"seat", "-", "cursor", "release", "button1"});
        touched = DesktopSession::runUntil([&] { return touches_ > 0; }, 5s);
    }
    EXPECT_TRUE(touched) << "no press under a label reached a sheep";
}

TEST_F(WaylandHostingTest, TheRingPanelIsOnTheOverlayLayerWithTheMeadowShowingAroundIt) {
    // The panel a host gets for its ring, with a stand-in for the ring's view in it.
    WaylandRingPanel ring(desktop_->display(), desktop_->display().output(desktop_->display().outputs()[0].global),
                          host("HEADLESS-1").screen(), platform::RunLoop::main());
    auto* item = new QWidget(ring.contentView());
    item->setGeometry(100, 80, 60, 40);
    item->setAutoFillBackground(true);
    QPalette palette = item->palette();
    palette.setColor(QPalette::Window, QColor(20, 40, 230));
    item->setPalette(palette);
    item->show();
    std::vector<std::pair<char, ScreenInfo::Point>> heard;
    ring.onDown = [&heard](ScreenInfo::Point p) { heard.push_back({'d', p}); };
    ring.onUp = [&heard](ScreenInfo::Point p) { heard.push_back({'u', p}); };

    ring.orderFront();
    ring.setCatchesClicks(true);
    ASSERT_TRUE(DesktopSession::runUntil([&] { return ring.framesPainted() > 2; }, 10s));
    // Only the item is drawn; the rest of the overlay is see-through, and the meadow shows there.
    EXPECT_NEAR(ring.coveredShare(), 60.0 * 40 / (480 * 300), 0.001);
    Picture picture = screenshot("HEADLESS-1");
    EXPECT_GT(picture.colours, 200u);
    EXPECT_LT(picture.commonest, 0.5);
    EXPECT_NEAR(picture.blue, 60 * 40, 200);

    if (!pointer_) return;
    // A click on the item reaches the panel, in screen points (y up from the bottom of the 300-point output).
    sway_->message({"seat", "-", "cursor", "set", "120", "100"});
    sway_->message({"seat", "-", "cursor", "press", "button1"});
    sway_->message({"seat", "-", "cursor", "release", "button1"});
    ASSERT_TRUE(DesktopSession::runUntil([&] { return heard.size() >= 2; }, 5s));
    EXPECT_EQ(heard[0].first, 'd');
    EXPECT_EQ(heard[0].second.x, 120);
    EXPECT_EQ(heard[0].second.y, 200);
    ring.orderOut();

    // The panel is kept for the host's next ring: shown again, it is drawn again, and the connection stays.
    const long before = ring.framesPainted();
    ring.orderFront();
    EXPECT_TRUE(DesktopSession::runUntil([&] { return ring.framesPainted() > before + 2; }, 10s));
    DesktopSession::run(0.3s);
    EXPECT_FALSE(desktop_->display().isLost());
    EXPECT_NEAR(screenshot("HEADLESS-1").blue, 60 * 40, 200);
    ring.orderOut();
    EXPECT_TRUE(DesktopSession::runUntil([&] { return screenshot("HEADLESS-1").blue < 100; }, 5s));
}

TEST_F(WaylandHostingTest, APressHeldOnASheepOpensItsRingOverTheMeadowAndAClickBesideItClosesIt) {
    NEEDS_SEAT_POINTER();
    ScreenHost& meadow = host("HEADLESS-1");
    const WaylandRingPanel* ring = nullptr;
    for (int attempt = 0; attempt < 5 && !ring; ++attempt) {
        std::optional<std::pair<int, int>> spot;
        ASSERT_TRUE(DesktopSession::runUntil([&] { return (spot = sheepToPoint(meadow)).has_value(); }, 60s));
        sway_->message({"seat", "-", "cursor", "set", std::to_string(spot->first), std::to_string(spot->second)});
        if (!DesktopSession::runUntil([&] { return meadow.proxy() && meadow.proxy()->isVisible(); }, 5s)) continue;
        sway_->message({"seat", "-", "cursor", "press", "button1"});
        // Held, the press opens the ring on the overlay layer.
        if (DesktopSession::runUntil(
                [&] {
                    auto* panel = dynamic_cast<const WaylandRingPanel*>(meadow.ringPanel());
                    return meadow.ring() && panel && panel->isVisible() && panel->framesPainted() > 2 &&
                           panel->coveredShare() > 0;
                },
                5s))
            ring = dynamic_cast<const WaylandRingPanel*>(meadow.ringPanel());
        // Let go where it was pressed: the ring stays open as a menu that takes clicks.
        sway_->message({"seat", "-", "cursor", "release", "button1"});
    }
    ASSERT_NE(ring, nullptr) << "no held press opened the ring";
    ASSERT_TRUE(DesktopSession::runUntil([&] { return meadow.ring() && ring->catchesClicks(); }, 5s));
    // The ring covers a little of its output; the rest of the overlay is see-through, and the meadow shows there.
    EXPECT_LT(ring->coveredShare(), 0.5);
    Picture picture = screenshot("HEADLESS-1");
    EXPECT_GT(picture.colours, 200u);
    EXPECT_LT(picture.commonest, 0.5);

    // A click on the meadow far from the ring passes its input region to the meadow's surface, and closes the ring as
    // a click elsewhere does.
    const QRect area = ring->contentView()->childrenRect();
    const int x = area.center().x() < 240 ? 440 : 40;
    const int y = area.center().y() < 150 ? 270 : 30;
    sway_->message({"seat", "-", "cursor", "set", std::to_string(x), std::to_string(y)});
    sway_->message({"seat", "-", "cursor", "press", "button1"});
    sway_->message({"seat", "-", "cursor", "release", "button1"});
    EXPECT_TRUE(DesktopSession::runUntil([&] { return !meadow.ring(); }, 5s));
}

TEST_F(WaylandHostingTest, ANoteOpensOnTheOverlayLayerOverTheMeadowTakesItsKeysAndEscapeGivesTheDesktopBack) {
    NEEDS_SEAT_POINTER();
    VncInput input;
    std::string why;
    ASSERT_TRUE(input.connect(sway_->vncSocket(), why)) << why;
    ScreenHost& meadow = host("HEADLESS-1");
    const std::uint32_t number = platform::DesktopProbe::displayNumberFor("HEADLESS-1");
    ASSERT_TRUE(meadow.writeNote());
    // A sheep's visit may hold the note back a while; then it opens, lifted, with the keyboard.
    ASSERT_TRUE(DesktopSession::runUntil(
        [&] {
            WaylandNotePanel* note = desktop_->notePanel(number);
            return meadow.isWritingNote() && note && note->isShown() && note->framesPainted() > 2 &&
                   note->hasKeyboard();
        },
        60s));
    WaylandNotePanel& note = *desktop_->notePanel(number);
    ASSERT_NE(note.bar(), nullptr);
    // Beneath the glass's shade the meadow still shows: not black, not one colour.
    Picture picture = screenshot("HEADLESS-1");
    EXPECT_GT(picture.colours, 200u);
    EXPECT_LT(picture.commonest, 0.5);
    EXPECT_GT(picture.brightest, 60);
    // It takes the pointer over the paper and the bar only.
    ASSERT_FALSE(note.inputRegion().empty());
    long taken = 0;
    for (const auto& rect : note.inputRegion()) taken += static_cast<long>(rect.width) * rect.height;
    EXPECT_LT(taken, 480L * 300);
    // The other output's meadow is left as it was.
    EXPECT_EQ(desktop_->notePanel(platform::DesktopProbe::displayNumberFor("HEADLESS-2")), nullptr);

    // A stroke across the middle of the paper is ink on the glass.
    const QRectF paper = note.bar()->glass().paper();
    const QPoint origin = note.bar()->glass().mapTo(note.bar(), QPoint(0, 0));
    const int x = origin.x() + static_cast<int>(paper.center().x());
    const int y = origin.y() + static_cast<int>(paper.center().y());
    // Through wayvnc's pointer, whose moves reach the surface under a held press (Sway's cursor commands do not).
    ASSERT_TRUE(input.point(x - 40, y, false));
    // Over the paper the pointer is the theme's crosshair, where writing takes.
    EXPECT_TRUE(DesktopSession::runUntil([&] { return desktop_->display().shownCursor() == "crosshair"; }, 5s))
        << desktop_->display().shownCursor();
    ASSERT_TRUE(input.point(x - 40, y, true));
    for (int step = 1; step <= 4; ++step) {
        DesktopSession::run(0.05s);
        ASSERT_TRUE(input.point(x - 40 + 20 * step, y + 5 * step, true));
    }
    DesktopSession::run(0.05s);
    ASSERT_TRUE(input.point(x + 40, y + 20, false));
    ASSERT_TRUE(DesktopSession::runUntil([&] { return note.bar()->glass().hasInk(); }, 5s));
    EXPECT_GT(note.bar()->glass().pointCount(), 2);

    // Control-Z takes the stroke back, through the compositor's keymap.
    ASSERT_TRUE(input.type(0x7a /* z */, 0xffe3 /* Control_L */));
    ASSERT_TRUE(DesktopSession::runUntil([&] { return !note.bar()->glass().hasInk(); }, 5s));

    // Escape closes the note: its surface goes, the keyboard is given back and the meadow shows as before.
    ASSERT_TRUE(input.type(0xff1b /* Escape */));
    ASSERT_TRUE(DesktopSession::runUntil([&] { return !meadow.isWritingNote() && !desktop_->notePanel(number); }, 5s));
    EXPECT_EQ(desktop_->display().keyboardFocus(), nullptr);
    picture = screenshot("HEADLESS-1");
    EXPECT_GT(picture.colours, 200u);
    EXPECT_LT(picture.commonest, 0.5);
}

TEST_F(WaylandHostingTest, ALostConnectionStopsTheMeadowOnceAndLeavesTheProgramRunning) {
    platform::CapturedLog log;
    platform::Log::setShared(&log);
    int told = 0;
    desktop_->onLost = [&told] { ++told; };
    {
        // A fault of the program's own ends its connection, as a compositor that quits would: a picture on a layer
        // surface the compositor has not configured yet.
        auto faulty = std::move(platform::WaylandSurface::make(desktop_->display())).value();
        LayerSurfaceRole role(*faulty, nullptr, LayerSurfaceRole::Layer::overlay);
        auto picture = std::move(platform::WaylandShmBuffer::make(desktop_->display(), 8, 8)).value();
        wl_surface_attach(faulty->surface(), picture->buffer(), 0, 0);
        faulty->commit();
        desktop_->display().flush();
        ASSERT_TRUE(DesktopSession::runUntil([&] { return told > 0; }, 10s));
    }
    EXPECT_TRUE(desktop_->display().isLost());
    EXPECT_TRUE(desktop_->controller().hosts().empty());
    // The compositor still listens: a fault, not the session ending, which it takes a moment to be sure of.
    EXPECT_TRUE(DesktopSession::runUntil([&] { return log.count("closed the meadow's connection") > 0; }, 5s));
    EXPECT_EQ(log.count("closed the meadow's connection"), 1u);
    EXPECT_FALSE(desktop_->sessionEnded());

    // Started again, the controller makes hosts that draw nothing, and says nothing more about it.
    desktop_->controller().start();
    DesktopSession::run(1s);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(log.count("closed the meadow's connection"), 1u);
    EXPECT_EQ(log.count("cannot be drawn"), 0u);
    desktop_->controller().stop();
    platform::Log::setShared(nullptr);
}

TEST_F(WaylandHostingTest, AFileDraggedFromAWindowOntoTheMeadowLandsThereAndStaysWithItsOwner) {
    NEEDS_SEAT_POINTER();
    VncInput input;
    std::string why;
    ASSERT_TRUE(input.connect(sway_->vncSocket(), why)) << why;
    // A small window of a fixed size, which floats, in the first output's top-left corner: a file is dragged from it.
    OtherWindow files(sway_->socket(), "files", true);
    ASSERT_TRUE(DesktopSession::runUntil([&] { return files.drawn(); }, 10s));
    auto* pasture = dynamic_cast<scene::Simulation*>(&host("HEADLESS-1").scene());
    ASSERT_NE(pasture, nullptr);
    const std::size_t kept = pasture->keptFiles().size();

    // The window has its place once the pointer finds the meadow beside it and the window under its corner.
    ASSERT_TRUE(DesktopSession::runUntil(
        [&] {
            sway_->message({"[title=\"^files$\"]", "move", "container", "to", "output", "HEADLESS-1"});
            sway_->message({"[title=\"^files$\"]", "move", "position", "0", "0"});
            DesktopSession::run(0.05s);
            // Each step is given its own time: on a loaded machine a pointer move takes a while to come round.
            input.point(290, 256, false);
            if (!DesktopSession::runUntil([&] { return desktop_->pointer().has_value(); }, 2s)) return false;
            input.point(50, 40, false);
            return DesktopSession::runUntil([&] { return !desktop_->pointer(); }, 2s);
        },
        30s))
        << sway_->message({"-t", "get_tree"});
    files.dragFileOnPress();
    ASSERT_TRUE(input.point(50, 40, true));
    ASSERT_TRUE(DesktopSession::runUntil([&] { return files.dragStarted(); }, 5s));
    // Carried over the meadow to the grass at the bottom, and let go there.
    for (int step = 1; step <= 8; ++step) {
        DesktopSession::run(0.05s);
        ASSERT_TRUE(input.point(50 + 30 * step, 40 + 27 * step, true));
    }
    DesktopSession::run(0.1s);
    ASSERT_TRUE(input.point(290, 256, false));
    ASSERT_TRUE(DesktopSession::runUntil([&] { return pasture->keptFiles().size() > kept; }, 5s))
        << "drop performed " << files.dropPerformed() << ", cancelled " << files.dragCancelled();
    const auto landed = pasture->keptFiles().back();
    EXPECT_NEAR(landed.x, 290, 4);
    EXPECT_NEAR(landed.y, 256, 4);
    // The drop was taken as a copy and finished without asking for the file: it stays where it was.
    EXPECT_TRUE(DesktopSession::runUntil([&] { return files.dropFinished(); }, 5s));
    EXPECT_TRUE(files.dropPerformed());
    EXPECT_EQ(files.action(), static_cast<std::uint32_t>(WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY));
    EXPECT_FALSE(files.dataAsked());
    EXPECT_FALSE(files.dragCancelled());
}

TEST_F(WaylandHostingTest, ANoteIsLoweredWhileAFullScreenWindowCoversItsScreenAndLiftedAgainWithItsInk) {
    NEEDS_SEAT_POINTER();
    ScreenHost& meadow = host("HEADLESS-1");
    const std::uint32_t number = platform::DesktopProbe::displayNumberFor("HEADLESS-1");
    ASSERT_TRUE(meadow.writeNote());
    ASSERT_TRUE(DesktopSession::runUntil(
        [&] {
            WaylandNotePanel* note = desktop_->notePanel(number);
            return note && note->isShown() && note->hasKeyboard();
        },
        60s));
    WaylandNotePanel& note = *desktop_->notePanel(number);
    // Ink put on the glass directly: what matters here is that it outlives the lowering.
    NoteGlass& glass = note.bar()->glass();
    const QPointF middle = glass.paper().center();
    glass.pointerDown(middle);
    glass.pointerDragged(middle + QPointF(30, 10));
    glass.pointerUp(middle + QPointF(30, 10));
    ASSERT_TRUE(glass.hasInk());

    auto cover = std::make_unique<OtherWindow>(sway_->socket(), "cover");
    ASSERT_TRUE(DesktopSession::runUntil([&] { return cover->drawn(); }, 10s));
    sway_->message({"[title=\"^cover$\"]", "move", "container", "to", "output", "HEADLESS-1"});
    sway_->message({"[title=\"^cover$\"]", "fullscreen", "enable"});
    // The host stops: the note goes down with its surface and gives the keyboard back, and stays open.
    ASSERT_TRUE(DesktopSession::runUntil([&] { return meadow.pace().isStopped(); }, 15s));
    EXPECT_FALSE(note.isLifted());
    EXPECT_EQ(note.surface(), nullptr);
    EXPECT_TRUE(meadow.isWritingNote());

    cover.reset();
    ASSERT_TRUE(DesktopSession::runUntil([&] { return !meadow.pace().isStopped(); }, 15s));
    EXPECT_TRUE(DesktopSession::runUntil([&] { return note.isLifted() && note.isShown() && note.hasKeyboard(); }, 10s));
    EXPECT_TRUE(note.bar()->glass().hasInk());
    note.bar()->cancelNote();
    EXPECT_TRUE(DesktopSession::runUntil([&] { return !meadow.isWritingNote() && !desktop_->notePanel(number); }, 5s));
}

// On an output drawn at twice the scale the labels and the ring are drawn at the output's own pixels: their pictures
// are twice the output's size in points, and a label's text keeps a hard edge where the compositor, enlarging a
// picture of points, would smooth it over two pixels.
TEST_F(WaylandHostingTest, LabelsAndTheRingAreDrawnAtTheOutputsScale) {
    const std::uint32_t number = platform::DesktopProbe::displayNumberFor("HEADLESS-2");
    ScreenInfo doubled = host("HEADLESS-2").screen();
    doubled.frame.width /= 2;
    doubled.frame.height /= 2;
    doubled.scale = 2;
    seedMeadow(doubled);
    // Asked to smooth what it enlarges, as compositors do at fractional scales; whether it smooths or repeats the
    // pixels of a picture of points, the reading of the text below tells it from a picture of the output's pixels.
    struct Restore {
        HeadlessSway& sway;
        ~Restore() { sway.message({"output", "HEADLESS-2", "scale", "1", "scale_filter", "smart"}); }
    } restore{*sway_};
    sway_->message({"output", "HEADLESS-2", "scale", "2", "scale_filter", "linear"});
    ASSERT_TRUE(DesktopSession::runUntil(
        [&] {
            auto found = desktop_->controller().hosts().find(number);
            if (found == desktop_->controller().hosts().end() || found->second->screen().scale != 2) return false;
            WaylandHostSurface* meadow = desktop_->surface(number);
            return found->second->isRevealed() && meadow && meadow->framesAnswered() >= 3;
        },
        120s))
        << "the host did not take the output's new scale";
    ScreenHost& meadow = host("HEADLESS-2");
    ASSERT_EQ(meadow.screen().frame.width, 160);

    auto* pasture = dynamic_cast<scene::Simulation*>(&meadow.scene());
    ASSERT_NE(pasture, nullptr);
    joinAmy(*pasture);
    const ScopedLabelSource labelSource([](const scene::PastureControls&, bool) {
        SceneLabelLayer::Label label;
        label.id = "bubble";
        label.text = "Sheep";
        label.at = {80, 70};
        label.style = SceneLabelLayer::Label::Style::bubble;
        return std::vector<SceneLabelLayer::Label>{label};
    });

    const WaylandLabelPanel* panel = shownLabelPanel(meadow);
    ASSERT_NE(panel, nullptr) << "the host made no Wayland label panel";
    EXPECT_EQ(panel->scale(), 2);
    EXPECT_EQ(panel->bufferSize(), QSize(320, 240));

    // The text's curves are drawn at the output's own pixels: some aligned square of two by two pixels holds both
    // the white of a letter and the pill beside it. A picture of points that the compositor enlarges by repeating
    // its pixels is even over every such square; one it smooths has no step between neighbours that spans most of
    // the contrast.
    const QRectF pill = panel->labels().pillRect(panel->labels().last().front());
    const QRect area = QRectF(pill.x() * 2, pill.y() * 2, pill.width() * 2, pill.height() * 2)
                           .toAlignedRect()
                           .adjusted(2, 2, -2, -2);
    double contrast = 0, step = 0;
    long split = 0;
    const bool sharp = DesktopSession::runUntil(
        [&] {
            const QImage picture = shot("HEADLESS-2");
            if (picture.size() != QSize(320, 240) || !picture.rect().contains(area)) return false;
            int darkest = 255, brightest = 0, steepest = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const int here = qGray(picture.pixel(x, y));
                    darkest = std::min(darkest, here);
                    brightest = std::max(brightest, here);
                    if (x < area.right()) steepest = std::max(steepest, std::abs(here - qGray(picture.pixel(x + 1, y))));
                    if (y < area.bottom()) steepest = std::max(steepest, std::abs(here - qGray(picture.pixel(x, y + 1))));
                }
            split = 0;
            for (int y = area.top() & ~1; y + 1 <= area.bottom(); y += 2)
                for (int x = area.left() & ~1; x + 1 <= area.right(); x += 2) {
                    const int square[] = {qGray(picture.pixel(x, y)), qGray(picture.pixel(x + 1, y)),
                                          qGray(picture.pixel(x, y + 1)), qGray(picture.pixel(x + 1, y + 1))};
                    const auto [least, most] = std::minmax_element(std::begin(square), std::end(square));
                    split += *most >= 235 && *least < 200;
                }
            contrast = brightest - darkest;
            step = steepest;
            return contrast > 80 && step > 0.6 * contrast && split >= 4;
        },
        5s);
    EXPECT_TRUE(sharp) << "the text is soft: its steepest step is " << step << " of a contrast of " << contrast
                       << ", and " << split << " squares of two by two pixels split a letter's edge";

    // The ring's panel on that output too.
    wl_output* output = nullptr;
    for (const auto& described : desktop_->display().outputs())
        if (described.name == "HEADLESS-2") output = desktop_->display().output(described.global);
    ASSERT_NE(output, nullptr);
    WaylandRingPanel ring(desktop_->display(), output, meadow.screen(), platform::RunLoop::main());
    auto* item = new QWidget(ring.contentView());
    item->setGeometry(40, 30, 20, 10);
    item->setAutoFillBackground(true);
    item->show();
    ring.orderFront();
    ASSERT_TRUE(DesktopSession::runUntil([&] { return ring.framesPainted() > 2; }, 10s));
    EXPECT_EQ(ring.bufferSize(), QSize(320, 240));
    EXPECT_NEAR(ring.coveredShare(), 20.0 * 10 / (160 * 120), 0.001);
    ring.orderOut();
}

} // namespace
} // namespace fernlow::wallpaper
