#pragma once

// Stand-ins for what a screen host draws on: a window that counts what it is asked, a bakery whose passes finish
// when the test says so, a scene that records its steps, screens a test lays out, and a clock that a slow drawable
// can push on.

#include "Frame/FrameData.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/ScriptedDesktopProbe.h"
#include "Platform/ScriptedSystemEvents.h"
#include "SceneBase/Theme.h"
#include "Scene/Settings/Settings.h"
#include "Scene/Settings/WallpaperUsage.h"
#include "Wallpaper/Bake/MeadowBakery.h"
#include "Wallpaper/Hosting/Controller/WallpaperController.h"
#include "Wallpaper/Hosting/Screen/BakeQueue.h"
#include "Wallpaper/Hosting/Screen/HostEnvironment.h"
#include "Wallpaper/Hosting/Screen/HostSurface.h"
#include "Wallpaper/Hosting/Screen/ScreenList.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fernlow::wallpaper::testing {

// A meadow told apart from others by a number, since a stand-in has no textures.
inline render::Meadow markedMeadow(int mark) {
    render::Meadow meadow;
    meadow.tree = render::TreeLayer{nullptr, render::TreeBox{mark, 0, 0, 0}};
    return meadow;
}

inline int markOf(const render::Meadow& meadow) { return meadow.tree ? meadow.tree->box.x : -1; }

// The run loop's clock, plus whatever slow drawables added.
class TestClock : public platform::Clock {
public:
    explicit TestClock(platform::ManualRunLoop& loop) : loop_(loop) {}
    double now() const override { return loop_.clock().now() + extra; }
    double uptime() const override { return loop_.clock().uptime() + extra; }

    double extra = 0;

private:
    platform::ManualRunLoop& loop_;
};

class FakeSurface : public HostSurface {
public:
    enum class Answer { prompt, none, slow };

    FakeSurface(TestClock& clock, const ScreenInfo& screen) : clock_(clock), screen(screen) {}

    void orderFront() override {
        front = true;
        ++ordersFront;
    }
    void orderOut() override { front = false; }
    bool isOrderedFront() const override { return front; }
    void setAlpha(double value) override {
        alphaValue = value;
        alphas.push_back(value);
    }
    double alpha() const override { return alphaValue; }

    std::optional<Drawable> nextDrawable() override {
        ++requests;
        Answer answer = answers.empty() ? Answer::prompt : answers.front();
        if (!answers.empty()) answers.pop_front();
        if (answer == Answer::none) return std::nullopt;
        if (answer == Answer::slow) clock_.extra += 0.3;
        return Drawable{};
    }
    bool drawableReady() override {
        ++readyAsks;
        return ready;
    }
    void setDrawRegion(std::optional<Region> region) override { regions.push_back(region); }
    void setFrameDone(std::function<void()> done) override { frameDoneHandler = std::move(done); }
    // The GPU finished the frame presented last, as a surface that watches its frames would report.
    void frameDone() const {
        if (frameDoneHandler) frameDoneHandler();
    }
    bool makeCommandBuffer() override { return commandBuffers; }
    void drawAndPresent(const frame::FrameData&, const render::Meadow& meadow, const Drawable&) override {
        drawn.push_back(markOf(meadow));
        if (finishesAtOnce) frameDone();
    }
    bool drawStill(const frame::FrameData&, const render::Meadow&, int width, int height, StillDone done) override {
        if (!commandBuffers) return false;
        stills.push_back({width, height, std::move(done)});
        return true;
    }

    struct StillRequest {
        int width;
        int height;
        StillDone done;
    };
    // The stills asked for, whose pixels the test hands back as the GPU would.
    std::vector<StillRequest> stills;

    TestClock& clock_;
    ScreenInfo screen;
    bool front = false;
    int ordersFront = 0;
    double alphaValue = 1;
    std::vector<double> alphas;
    // How the next drawable requests answer; prompt once the list is used up.
    std::deque<Answer> answers;
    bool commandBuffers = true;
    int requests = 0;
    // Whether the frames before have been drawn, so that a drawable would come without waiting.
    bool ready = true;
    std::function<void()> frameDoneHandler;
    // The frame is done by the time it is presented, as a surface that waits for its frames has it.
    bool finishesAtOnce = false;
    int readyAsks = 0;
    // Every part of the screen the host limited its frames to (none: all of it), in order.
    std::vector<std::optional<Region>> regions;
    // The mark of the meadow of every presented frame.
    std::vector<int> drawn;
};

class ScriptedBakery;

class ScriptedBake : public MeadowBake {
public:
    ScriptedBake(ScriptedBakery& bakery, render::BakeSettings settings, scene::Theme theme, int mark)
        : bakery_(bakery), settings(settings), theme_(std::move(theme)), mark(mark) {}

    const scene::Theme& theme() const override { return theme_; }
    bool isComplete() const override { return done >= passes; }
    float progress() const override { return static_cast<float>(done) / static_cast<float>(passes); }
    bool encodePass(std::function<void()> completion) override;
    bool run(std::function<void()> onProgress) override;
    render::Meadow meadow() const override { return markedMeadow(mark); }
    // The draft, marked with the bake's mark plus 1000, once `draftAfter` passes are done.
    std::optional<render::Meadow> takeDraft() override {
        if (!draftAfter || done < *draftAfter || draftTaken || isComplete()) return std::nullopt;
        draftTaken = true;
        render::Meadow draft = markedMeadow(mark + 1000);
        draft.draft = true;
        return draft;
    }
    void store() override;

    ScriptedBakery& bakery_;
    render::BakeSettings settings;
    scene::Theme theme_;
    int mark;
    int passes = 3;
    int done = 0;
    int encoded = 0;
    std::optional<int> draftAfter;
    bool draftTaken = false;
    // Set while the bake runs by itself.
    std::function<void()> reportProgress;
};

class ScriptedBakery : public MeadowBakery {
public:
    struct Pass {
        ScriptedBake* bake;
        std::function<void()> completion;
    };

    std::optional<render::Meadow> cached(const render::BakeSettings& settings, const scene::Theme& theme) override {
        ++cacheLookups;
        auto found = cache.find(key(settings, theme));
        if (found == cache.end()) return std::nullopt;
        return found->second;
    }

    std::shared_ptr<MeadowBake> start(const render::BakeSettings& settings, const scene::Theme& theme) override {
        auto bake = std::make_shared<ScriptedBake>(*this, settings, theme, nextMark++);
        bake->passes = passes;
        bake->draftAfter = draftAfter;
        bakes.push_back(bake);
        return bake;
    }

    // The bakes that run by themselves do `count` passes more, as a bake thread does while the main loop is held,
    // and then tell their hosts once; false when none runs.
    bool bakeOnTheirOwn(int count) {
        bool ran = false;
        // A host may start another bake from a report: only those running before are told.
        const std::vector<std::shared_ptr<ScriptedBake>> running = bakes;
        for (const std::shared_ptr<ScriptedBake>& bake : running) {
            if (!bake->reportProgress || bake->isComplete()) continue;
            ran = true;
            bake->done = std::min(bake->passes, bake->done + count);
            std::function<void()> report = bake->reportProgress;
            report();
        }
        return ran;
    }

    // The GPU finishes the oldest pass in flight; false when none is.
    bool finishPass() {
        if (inFlight.empty()) return false;
        Pass pass = std::move(inFlight.front());
        inFlight.pop_front();
        ++pass.bake->done;
        pass.completion();
        return true;
    }

    static std::string key(const render::BakeSettings& settings, const scene::Theme& theme) {
        return std::to_string(settings.width) + "x" + std::to_string(settings.height) + "-" + theme.id;
    }
    void putInCache(const render::BakeSettings& settings, const scene::Theme& theme, int mark) {
        cache[key(settings, theme)] = markedMeadow(mark);
    }

    std::map<std::string, render::Meadow> cache;
    std::vector<std::shared_ptr<ScriptedBake>> bakes;
    std::deque<Pass> inFlight;
    std::vector<std::string> stored;
    int passes = 3;
    // Passes after which the bakes offer a draft; none by default.
    std::optional<int> draftAfter;
    int nextMark = 100;
    int cacheLookups = 0;
    // The GPU takes no pass while set.
    bool refusesPasses = false;
    // The bakes go on by themselves (as on a bake thread) rather than pass by pass.
    bool bakesRun = false;
};

inline bool ScriptedBake::run(std::function<void()> onProgress) {
    if (!bakery_.bakesRun || isComplete()) return false;
    reportProgress = std::move(onProgress);
    return true;
}

inline bool ScriptedBake::encodePass(std::function<void()> completion) {
    if (isComplete() || bakery_.refusesPasses) return false;
    // A pass of a bake that was dropped still completes on the GPU; the stand-in keeps the bake alive for it.
    ++encoded;
    bakery_.inFlight.push_back({this, std::move(completion)});
    return true;
}

inline void ScriptedBake::store() { bakery_.stored.push_back(ScriptedBakery::key(settings, theme_)); }

// A scene that does nothing but count what its host asks.
class FakeScene : public scene::LiveScene {
public:
    bool isLively() const override { return lively; }
    bool isDragging() const override { return dragging; }
    std::optional<scene::HitTarget> hoveredTarget() const override { return std::nullopt; }
    int population() const override { return 0; }
    std::string summary() const override { return "fake"; }
    void pointerMoved(std::optional<scene::float2> to) override { pointer = to; }
    std::optional<scene::HitTarget> hitTest(scene::float2) const override { return std::nullopt; }
    std::optional<scene::ScreenRect> rect(scene::HitTarget) const override { return std::nullopt; }
    bool pointerDown(scene::float2) override { return false; }
    void pointerDragged(scene::float2) override {}
    void pointerUp(scene::float2) override {}
    void applyCircle(const circle::CircleSnapshot&) override { ++snapshots; }
    void step(float dt) override { steps.push_back(dt); }
    frame::FrameData frame(float scale) const override {
        ++frames;
        lastScale = scale;
        return {};
    }

    bool lively = false;
    bool dragging = false;
    std::optional<scene::float2> pointer;
    int snapshots = 0;
    std::vector<float> steps;
    mutable int frames = 0;
    mutable float lastScale = 0;
};

class ScriptedScreenList : public ScreenList {
public:
    std::vector<ScreenInfo> screens() const override { return list; }
    void setOnChange(std::function<void()> onChange) override { this->onChange = std::move(onChange); }

    // Replaces the screens and tells the listener, as the toolkit would.
    void change(std::vector<ScreenInfo> screens) {
        list = std::move(screens);
        if (onChange) onChange();
    }

    std::vector<ScreenInfo> list;
    std::function<void()> onChange;
};

// A screen of that many points, placed at x (screens side by side, bottoms aligned).
inline ScreenInfo screenInfo(std::uint32_t display, double width, double height, double scale = 1, double x = 0,
                             std::string name = {}) {
    ScreenInfo screen;
    screen.name = name.empty() ? "OUT-" + std::to_string(display) : name;
    screen.displayNumber = display;
    screen.frame = {x, 0, width, height};
    screen.visibleFrame = {x, 0, width, height - 32};
    screen.scale = scale;
    return screen;
}

// One test's world: a loop, its clock, a bakery, a bake queue, screens, and the surfaces and scenes the hosts get.
struct HostWorld {
    HostWorld() : clock(loop) {
        environment.loop = &loop;
        environment.media = &clock;
        environment.wall = &clock;
        environment.bakery = &bakery;
        environment.bakeQueue = &queue;
        environment.defaults = &hostDefaults;
        environment.screens = &screens;
        environment.makeSurface = [this](const ScreenInfo& screen, const render::BakeSettings&) {
            auto surface = std::make_unique<FakeSurface>(clock, screen);
            surfaces[screen.displayNumber].push_back(surface.get());
            return surface;
        };
        environment.makeScene = [this](scene::float2, const scene::Theme&, std::uint64_t seed) {
            auto scene = std::make_unique<FakeScene>();
            scenes.push_back(scene.get());
            seeds.push_back(seed);
            return scene;
        };
    }

    FakeSurface& surface(std::uint32_t display) { return *surfaces.at(display).back(); }

    platform::ManualRunLoop loop{1'700'000'000};
    TestClock clock;
    // What the hosts remember, apart from the user's own store.
    platform::MemoryDefaults hostDefaults;
    ScriptedBakery bakery;
    BakeQueue queue;
    ScriptedScreenList screens;
    HostEnvironment environment;
    std::map<std::uint32_t, std::vector<FakeSurface*>> surfaces;
    std::vector<FakeScene*> scenes;
    std::vector<std::uint64_t> seeds;
};

// A host world with what a controller takes of the desktop besides its hosts: the user's store and settings, the
// usage counters, the system's events and the window probe, the last two scripted by the test.
struct DesktopWorld : HostWorld {
    // The controller's services over this world: its loop, screens, events, probe, usage and host environment.
    WallpaperController::Services desktopServices() {
        WallpaperController::Services services;
        services.loop = &loop;
        services.screens = &screens;
        services.system = &system;
        services.probe = &probe;
        services.usage = &usage;
        services.hosts = environment;
        return services;
    }

    platform::MemoryDefaults defaults;
    scene::Settings settings{defaults};
    scene::WallpaperUsage usage{defaults, loop.clock()};
    platform::ScriptedSystemEvents system;
    platform::ScriptedDesktopProbe probe;
};

} // namespace fernlow::wallpaper::testing
