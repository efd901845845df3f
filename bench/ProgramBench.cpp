// The desktop meadow from a cold start, as its user meets it: the program's own composition (the wallpaper desktop
// that main() makes, with its bake thread and plate cache) on the session's primary screen, with nothing cached.
// It prints the seconds until the first meadow shows (a draft of the bake) and until the finished one replaces it,
// and how long the window takes to answer the desktop's _NET_WM_PING while the bake runs, around the reveal and after
// a theme switch. A window manager that sees no answer within a few seconds offers to kill the program, and one that
// answers late feels frozen: the goal is every answer within 100 ms.
//
// It needs an X server (a window manager is optional) and runs on whatever OpenGL the session has, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench/ProgramBench
// FERNLOW_BENCH_PASSES sets the passes of the desktop's bake (64 unless set).

#include "Platform/MemoryDefaults.h"
#include "Platform/Qt/QtRunLoop.h"
#include "Platform/ScriptedSystemEvents.h"
#include "Render/Bake/PlateCache.h"
#include "Scene/Settings/Settings.h"
#include "Scene/Settings/WallpaperUsage.h"
#include "SceneBase/Theme.h"
#include "Wallpaper/Hosting/X11/QtScreenWindow.h"
#include "Wallpaper/Hosting/X11/WallpaperDesktop.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>

namespace fernlow::wallpaper {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point start, Clock::time_point t) { return std::chrono::duration<double>(t - start).count(); }

bool runUntil(const std::function<bool()>& condition, std::chrono::duration<double> limit) {
    if (condition()) return true;
    auto deadline = Clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(limit);
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition() || Clock::now() >= deadline) loop.quit();
    });
    check.start(10);
    loop.exec();
    return condition();
}

// Pings a window as a window manager does, from a connection and a thread of its own, every 50 ms, and keeps when
// each ping went out and how long its answer took (a second and more when none came).
class Pinger {
public:
    struct Sample {
        double sent;
        double latency;
    };

    Pinger(unsigned long window, Clock::time_point start) : window_(window), start_(start) {
        thread_ = std::thread([this] { run(); });
    }
    ~Pinger() {
        stop_ = true;
        thread_.join();
    }
    std::vector<Sample> samples() const {
        std::lock_guard guard(lock_);
        return samples_;
    }

private:
    void run() {
        Display* x = XOpenDisplay(nullptr);
        if (!x) return;
        const Window root = DefaultRootWindow(x);
        // The toolkit sends its answer to the root window for whoever listens to the root's own changes (the window
        // manager listens through its redirect of the root's children, which only one client may hold).
        XSelectInput(x, root, StructureNotifyMask);
        const Atom protocols = XInternAtom(x, "WM_PROTOCOLS", False);
        const Atom ping = XInternAtom(x, "_NET_WM_PING", False);
        long serial = 1;
        while (!stop_) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window_;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(ping);
            event.xclient.data.l[1] = serial;
            event.xclient.data.l[2] = static_cast<long>(window_);
            const Clock::time_point sent = Clock::now();
            XSendEvent(x, window_, False, NoEventMask, &event);
            XFlush(x);
            double latency = -1;
            while (latency < 0 && !stop_) {
                const double waited = std::chrono::duration<double>(Clock::now() - sent).count();
                if (waited >= 1.0) {
                    latency = waited;
                    break;
                }
                while (XPending(x) > 0) {
                    XEvent reply;
                    XNextEvent(x, &reply);
                    if (reply.type == ClientMessage && reply.xclient.message_type == protocols &&
                        static_cast<Atom>(reply.xclient.data.l[0]) == ping && reply.xclient.data.l[1] == serial) {
                        latency = std::chrono::duration<double>(Clock::now() - sent).count();
                    }
                }
                if (latency >= 0) break;
                pollfd fd{ConnectionNumber(x), POLLIN, 0};
                poll(&fd, 1, 5);
            }
            if (latency >= 0) {
                std::lock_guard guard(lock_);
                samples_.push_back({since(start_, sent), latency});
            }
            ++serial;
            std::this_thread::sleep_until(sent + 50ms);
        }
        XCloseDisplay(x);
    }

    const unsigned long window_;
    const Clock::time_point start_;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::vector<Sample> samples_;
    std::thread thread_;
};

// The answers of the pings sent in [from, to): the share later than 100 ms, the median and the worst.
void report(benchmark::State& state, const std::vector<Pinger::Sample>& samples, double from, double to,
            const std::string& name) {
    std::vector<double> latencies;
    for (const Pinger::Sample& s : samples) {
        if (s.sent >= from && s.sent < to) latencies.push_back(s.latency);
    }
    if (latencies.empty()) return;
    std::sort(latencies.begin(), latencies.end());
    const auto late = std::count_if(latencies.begin(), latencies.end(), [](double l) { return l > 0.1; });
    state.counters[name + "_late_percent"] = 100.0 * static_cast<double>(late) / static_cast<double>(latencies.size());
    state.counters[name + "_median_ms"] = 1000 * latencies[latencies.size() / 2];
    state.counters[name + "_worst_ms"] = 1000 * latencies.back();
}

void BM_ColdStartToTheFinishedMeadow(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X server with OpenGL 4.5 (DISPLAY)");
        return;
    }
    char pattern[] = "/tmp/fernlow-program-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path folder = pattern;
    render::PlateCache::setRoot(folder / "plates");
    if (const char* passes = std::getenv("FERNLOW_BENCH_PASSES")) ScreenHost::bakePasses = std::atoi(passes);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "ProgramBench";
    static char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    platform::QtRunLoop loop;
    platform::RunLoop::setMain(&loop);
    platform::MemoryDefaults defaults;
    defaults.set("welcomed", platform::DefaultsValue(true));
    scene::Settings settings{defaults};
    scene::WallpaperUsage usage{defaults};
    platform::ScriptedSystemEvents events;
    {
        WallpaperDesktop::Options options;
        options.systemEvents = &events;
        options.usage = &usage;
        auto made = WallpaperDesktop::make(settings, options);
        if (!made) {
            state.SkipWithError("the wallpaper desktop could not be made");
            platform::RunLoop::setMain(nullptr);
            return;
        }
        std::shared_ptr<WallpaperDesktop> desktop = std::move(made).value();
        auto host = [&desktop]() -> ScreenHost* {
            const auto& hosts = desktop->controller().hosts();
            return hosts.empty() ? nullptr : hosts.begin()->second.get();
        };
        for (auto _ : state) {
            // "Set as wallpaper": the controller starts, with nothing in the plate cache.
            const Clock::time_point start = Clock::now();
            desktop->controller().start();
            std::unique_ptr<Pinger> pinger;
            if (runUntil([&] { return host() != nullptr; }, 10s)) {
                if (auto* window = dynamic_cast<QtScreenWindow*>(&host()->surface())) {
                    pinger = std::make_unique<Pinger>(window->window().winId(), start);
                }
            }
            const bool first = runUntil([&] { return host() && host()->isRevealed(); }, 600s);
            const double firstAt = since(start, Clock::now());
            const bool finished = runUntil([&] { return host() && host()->hasMeadow() && !host()->isDraft() &&
                                                        !host()->isBaking(); }, 900s);
            const double finishedAt = since(start, Clock::now());
            // A theme switch in place, and ten seconds of its bake.
            const double switchAt = since(start, Clock::now());
            desktop->controller().setTheme(scene::Theme::named("meadow-dusk"), std::nullopt);
            runUntil([] { return false; }, 10s);
            const double end = since(start, Clock::now());
            std::vector<Pinger::Sample> samples = pinger ? pinger->samples() : std::vector<Pinger::Sample>{};
            pinger.reset();
            state.SetIterationTime(end);
            state.counters["first_meadow_s"] = first ? firstAt : -1;
            state.counters["finished_meadow_s"] = finished ? finishedAt : -1;
            state.counters["pings"] = static_cast<double>(samples.size());
            report(state, samples, 0, firstAt - 0.5, "ping_bake");
            report(state, samples, firstAt - 0.5, firstAt + 1.5, "ping_reveal");
            report(state, samples, firstAt + 1.5, finishedAt - 0.5, "ping_draft_bake");
            report(state, samples, finishedAt - 0.5, finishedAt + 1.5, "ping_finish");
            report(state, samples, switchAt, end, "ping_switch");
        }
        desktop.reset();
    }
    platform::RunLoop::setMain(nullptr);
    render::PlateCache::setRoot(std::nullopt);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

BENCHMARK(BM_ColdStartToTheFinishedMeadow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
} // namespace fernlow::wallpaper
