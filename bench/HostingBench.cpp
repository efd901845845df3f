// What the desktop meadow costs the machine: the processor time of the program over 20 seconds while one screen shows
// the meadow at its quiet rate, and over 20 seconds while another window covers that screen whole. The second figure
// should be next to nothing: a live wallpaper must not burn power behind windows. Covered, it also counts the
// process's wakeups (voluntary context switches of all threads) with a slower repeating timer beside the controller's
// one-second evaluation, as the pasture hub's heartbeat is in the program: the two should share their wakeups, about
// one a second.
//
// It needs an X server (a window manager is optional) and runs on whatever OpenGL the session has, e.g.
//   xvfb-run -a -s "-screen 0 1280x800x24" bench/HostingBench
// The meadow is taken from a plate cache of its own, seeded with a one-pass bake, so that the figures are those of
// the running host and not of the bake.

#include "Platform/MemoryDefaults.h"
#include "Platform/Qt/QtRunLoop.h"
#include "Platform/ScriptedSystemEvents.h"
#include "Render/Bake/Baker.h"
#include "Render/Bake/PlateCache.h"
#include "Render/Compose/Compositor.h"
#include "Render/Compose/FieldBreeze.h"
#include "Scene/Settings/Settings.h"
#include "Scene/Settings/WallpaperUsage.h"
#include "Wallpaper/Hosting/X11/QtScreenList.h"
#include "Wallpaper/Hosting/X11/QtScreenWindow.h"
#include "Wallpaper/Hosting/X11/WallpaperDesktop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <X11/Xlib.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>

namespace fernlow::wallpaper {
namespace {

using namespace std::chrono_literals;

long voluntarySwitches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool runUntil(const std::function<bool()>& condition, std::chrono::duration<double> limit) {
    if (condition()) return true;
    // The event loop sleeps between events; a light timer looks at the condition meanwhile.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(limit);
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition() || std::chrono::steady_clock::now() >= deadline) loop.quit();
    });
    check.start(20);
    loop.exec();
    return condition();
}

// The program's desktop meadow on the session's primary screen, made once for both measurements.
struct Session {
    static Session* get() {
        static std::unique_ptr<Session> session = make();
        return session.get();
    }

    static std::unique_ptr<Session> make() {
        if (!std::getenv("DISPLAY")) return nullptr;
        auto session = std::make_unique<Session>();
        if (!session->start()) return nullptr;
        return session;
    }

    bool start() {
        char pattern[] = "/tmp/fernlow-bench-XXXXXX";
        if (!mkdtemp(pattern)) return false;
        folder = pattern;
        render::PlateCache::setRoot(folder / "plates");
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "HostingBench";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QGuiApplication>(argc, argv);
        loop = std::make_unique<platform::QtRunLoop>();
        platform::RunLoop::setMain(loop.get());

        defaults.set("welcomed", platform::DefaultsValue(true));
        WallpaperDesktop::Options options;
        options.systemEvents = &events;
        options.usage = &usage;
        auto made = WallpaperDesktop::make(settings, options);
        if (!made) return false;
        desktop = std::move(made).value();
        if (!seedMeadow()) return false;
        desktop->controller().start();
        return runUntil([this] { return host() && host()->isRevealed() && host()->framesDrawn() > 5; }, 120s);
    }

    bool seedMeadow() {
        render::BakeSettings settings64 = ScreenHost::bakeSettings(QtScreenList::info(*QGuiApplication::primaryScreen()));
        const scene::Theme& theme = desktop->controller().theme();
        render::BakeSettings quick = settings64;
        quick.passes = 1;
        render::Baker baker(desktop->gpu(), quick, theme);
        while (!baker.isComplete()) {
            auto buffer = baker.encode(1);
            if (!buffer) return false;
            buffer->waitUntilCompleted();
        }
        std::optional<bool> stored;
        render::PlateCache::store(baker.meadow(), settings64, theme, [&stored](bool ok) { stored = ok; }, loop.get());
        return runUntil([&stored] { return stored.has_value(); }, 60s) && *stored;
    }

    ScreenHost* host() const {
        const auto& hosts = desktop->controller().hosts();
        return hosts.empty() ? nullptr : hosts.begin()->second.get();
    }

    ~Session() {
        desktop.reset();
        platform::RunLoop::setMain(nullptr);
        loop.reset();
        application.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    std::unique_ptr<QGuiApplication> application;
    std::unique_ptr<platform::QtRunLoop> loop;
    platform::MemoryDefaults defaults;
    scene::Settings settings{defaults};
    scene::WallpaperUsage usage{defaults};
    platform::ScriptedSystemEvents events;
    std::shared_ptr<WallpaperDesktop> desktop;
};

// Runs the program for the span and reports its processor use and the frames drawn.
void measure(benchmark::State& state, Session& session, std::chrono::duration<double> span) {
    // With FERNLOW_BENCH_WHOLE_FRAMES set every frame is composed whole, to compare with frames composed in parts.
    render::Compositor::drawsDamage = std::getenv("FERNLOW_BENCH_WHOLE_FRAMES") == nullptr;
    // FERNLOW_BENCH_BREEZE_RATE sets the breeze clock's steps a second (0 stills the field) and
    // FERNLOW_BENCH_CLOUD_AGE the seconds between cloud sheets, to weigh what each costs a frame.
    if (const char* rate = std::getenv("FERNLOW_BENCH_BREEZE_RATE")) {
        render::FieldBreeze::rate = static_cast<float>(std::atof(rate));
    }
    if (const char* age = std::getenv("FERNLOW_BENCH_CLOUD_AGE")) {
        render::Compositor::cloudPictureAge = static_cast<float>(std::atof(age));
    }
    auto* shown = dynamic_cast<QtScreenWindow*>(&session.host()->surface());
    for (auto _ : state) {
        const long inParts = shown ? shown->frames().framesInParts() : 0;
        const double composed = shown ? shown->frames().pixelsComposed() : 0;
        long frames = session.host()->framesDrawn();
        double cpu = processorSeconds();
        const long switches = voluntarySwitches();
        auto start = std::chrono::steady_clock::now();
        // Only the program's own timers wake it meanwhile.
        QEventLoop loop;
        QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(span), &loop, &QEventLoop::quit);
        loop.exec();
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double used = processorSeconds() - cpu;
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = 100 * used / wall;
        state.counters["cpu_seconds"] = used;
        // The timer that ends the span wakes the process once; that wakeup is the benchmark's own.
        state.counters["wakeups_per_second"] = static_cast<double>(voluntarySwitches() - switches - 1) / wall;
        const long drawn = session.host()->framesDrawn() - frames;
        state.counters["frames_per_second"] = static_cast<double>(drawn) / wall;
        if (shown && drawn > 0) {
            state.counters["share_in_parts"] =
                static_cast<double>(shown->frames().framesInParts() - inParts) / static_cast<double>(drawn);
            // How much of the screen a frame redraws, on average.
            const render::Texture& target = shown->frames().drawable();
            state.counters["share_composed"] = (shown->frames().pixelsComposed() - composed) /
                                               (static_cast<double>(drawn) * target.width() * target.height());
        }
        // The processor's cost of one frame: what a higher or lower frame rate would cost in proportion.
        state.counters["core_seconds_per_frame"] = drawn > 0 ? used / static_cast<double>(drawn) : 0.0;
        // One while the frames reach the window through its own segment (re-made only on a resize), 0 on GL swaps.
        if (auto* window = dynamic_cast<QtScreenWindow*>(&session.host()->surface())) {
            state.counters["shm_segments"] = static_cast<double>(window->sharedMemorySegments());
        }
        state.counters["applied_fps"] = session.host()->appliedFPS();
        // Non-zero when drawables came late and frames were held back.
        state.counters["stall_backoff"] = session.host()->stallBackoff();
    }
}

void BM_HostShowingTheMeadow(benchmark::State& state) {
    Session* session = Session::get();
    if (!session) {
        state.SkipWithError("needs an X server with OpenGL 4.5 (DISPLAY)");
        return;
    }
    measure(state, *session, 20s);
}

void BM_HostCoveredByAWindow(benchmark::State& state) {
    Session* session = Session::get();
    if (!session) {
        state.SkipWithError("needs an X server with OpenGL 4.5 (DISPLAY)");
        return;
    }
    Display* x = XOpenDisplay(nullptr);
    QRect area = QGuiApplication::primaryScreen()->geometry();
    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(x, DefaultScreen(x));
    Window cover = XCreateWindow(x, DefaultRootWindow(x), area.x(), area.y(), static_cast<unsigned>(area.width()),
                                 static_cast<unsigned>(area.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWBackPixel, &attributes);
    XMapRaised(x, cover);
    XSync(x, False);
    if (!runUntil([session] { return session->host()->pace().isStopped(); }, 10s)) {
        state.SkipWithError("the covering window did not stop the meadow");
    } else {
        // Made between two of the evaluation's ticks, as the hub's is; every 5 s so that it fires within the span.
        int heartbeats = 0;
        const platform::RunLoop::TimerId heartbeat = session->loop->every(5, [&heartbeats] { ++heartbeats; });
        measure(state, *session, 20s);
        session->loop->cancel(heartbeat);
        state.counters["heartbeats"] = heartbeats;
    }
    XDestroyWindow(x, cover);
    XCloseDisplay(x);
}

BENCHMARK(BM_HostShowingTheMeadow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_HostCoveredByAWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
} // namespace fernlow::wallpaper
