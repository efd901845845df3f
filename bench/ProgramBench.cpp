// The desktop meadow as its user meets it, every figure its goals are written in, in one run:
//   - from a cold start, the program's own composition (the wallpaper desktop that main() makes, with its bake
//     thread and plate cache) on the session's primary screen with nothing cached: the seconds until the first
//     meadow shows (a draft of the bake) and until the finished one replaces it, how long the window takes to answer
//     the desktop's _NET_WM_PING while the bake runs, around the reveal and after a theme switch (a window manager
//     that sees no answer within a few seconds offers to kill the program; one that answers late feels frozen), the
//     share of the bake's length its thread was busy, and the process's peak resident memory;
//   - the program itself (the `fernlow` binary, started as its login entry starts it, in a home of its own with the
//     meadow in its plate cache, under the session's window manager): its resident memory once it shows and at its
//     most, the processor share of the shown meadow, its ping answers, and its wakeups a second while a window
//     covers the screen, each thread's listed on stderr.
// The summary at the end gives each figure beside its goal, as a ratio where one fits (at most 1 meets the goal).
//
// It needs an X server (a window manager is started when none runs and openbox is installed), e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench/ProgramBench
// FERNLOW_BENCH_PASSES sets the passes of the cold start's bake (64 unless set). With FERNLOW_BENCH_PROGRAM_COLD=1
// the program also starts with nothing cached, and its first and finished meadow and peak are taken from it;
// FERNLOW_BENCH_PROGRAM names another build's program to run in its place.

#include "Platform/FileDefaults.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/ScriptedSystemEvents.h"
#include "Render/Bake/Baker.h"
#include "Render/Bake/PlateCache.h"
#include "Render/Gpu/GPU.h"
#include "Render/Gpu/GpuMemoryLedger.h"
#include "Scene/Settings/Settings.h"
#include "Scene/Settings/WallpaperUsage.h"
#include "SceneBase/Theme.h"
#include "Wallpaper/Hosting/X11/QtScreenList.h"
#include "Wallpaper/Hosting/X11/QtScreenWindow.h"
#include "Wallpaper/Hosting/X11/WallpaperDesktop.h"

#include <QScreen>
#include <QWindow>

// After the program's and the toolkit's own headers: the X headers these bring define words they use as names.
#include "BenchSession.h"
#include "ProcessReading.h"
#include "ScreenCover.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fernlow::wallpaper {
namespace {

using namespace std::chrono_literals;
using bench::BenchSession;
using bench::ProcessReading;
using Clock = BenchSession::Clock;

double since(Clock::time_point start, Clock::time_point t) { return BenchSession::seconds(t - start); }

// One line of the summary: a figure, and the goal it is held to when it has one (a ratio of at most 1 meets it).
struct Figure {
    double value;
    std::optional<double> goal;
    std::string unit;
};

std::vector<std::pair<std::string, Figure>>& summary() {
    static std::vector<std::pair<std::string, Figure>> lines;
    return lines;
}

void note(const std::string& name, double value, const std::string& unit, std::optional<double> goal = std::nullopt) {
    summary().emplace_back(name, Figure{value, goal, unit});
}

// Pings a window as a window manager does, from a connection and a thread of its own, every 50 ms, and keeps when
// each ping went out and how long its answer took (a second and more when none came). The window can be changed
// while it runs (the program's first window is not its desktop window).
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
    void setWindow(unsigned long window) { window_ = window; }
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
            const unsigned long window = window_;
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(ping);
            event.xclient.data.l[1] = serial;
            event.xclient.data.l[2] = static_cast<long>(window);
            const Clock::time_point sent = Clock::now();
            XSendEvent(x, window, False, NoEventMask, &event);
            XFlush(x);
            double latency = -1;
            while (latency < 0 && !stop_) {
                const double waited = BenchSession::seconds(Clock::now() - sent);
                if (waited >= 1.0) {
                    latency = waited;
                    break;
                }
                while (XPending(x) > 0) {
                    XEvent reply;
                    XNextEvent(x, &reply);
                    if (reply.type == ClientMessage && reply.xclient.message_type == protocols &&
                        static_cast<Atom>(reply.xclient.data.l[0]) == ping && reply.xclient.data.l[1] == serial) {
                        latency = BenchSession::seconds(Clock::now() - sent);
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

    std::atomic<unsigned long> window_;
    const Clock::time_point start_;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::vector<Sample> samples_;
    std::thread thread_;
};

// The answers of the pings sent in [from, to): the share later than 100 ms, the median and the worst; the worst goes
// to the summary, held to the goal of 100 ms.
void report(benchmark::State& state, const std::vector<Pinger::Sample>& samples, double from, double to,
            const std::string& name, const std::string& span) {
    std::vector<double> latencies;
    for (const Pinger::Sample& s : samples) {
        if (s.sent >= from && s.sent < to) latencies.push_back(s.latency);
    }
    if (latencies.empty()) return;
    std::sort(latencies.begin(), latencies.end());
    const auto late = std::count_if(latencies.begin(), latencies.end(), [](double l) { return l > 0.1; });
    const double latePercent = 100.0 * static_cast<double>(late) / static_cast<double>(latencies.size());
    state.counters[name + "_late_percent"] = latePercent;
    state.counters[name + "_median_ms"] = 1000 * latencies[latencies.size() / 2];
    state.counters[name + "_worst_ms"] = 1000 * latencies.back();
    note("worst ping answer " + span, 1000 * latencies.back(), "ms", 100);
    note("pings later than 100 ms " + span, latePercent, "%");
}

double threadSeconds(const std::string& prefix) { return ProcessReading().threadProcessorSeconds(prefix); }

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
    BenchSession::mainLoop("ProgramBench");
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
            if (BenchSession::runUntil([&] { return host() != nullptr; }, 10s)) {
                if (auto* window = dynamic_cast<QtScreenWindow*>(&host()->surface())) {
                    pinger = std::make_unique<Pinger>(window->window().winId(), start);
                }
            }
            const bool first = BenchSession::runUntil([&] { return host() && host()->isRevealed(); }, 600s);
            const double firstAt = since(start, Clock::now());
            // The bake thread's own processor time against the bake's length: what it is not busy it waits.
            const double bakeThreadBefore = threadSeconds("Fernlow.bake");
            const bool finished = BenchSession::runUntil(
                [&] { return host() && host()->hasMeadow() && !host()->isDraft() && !host()->isBaking(); }, 900s);
            const double finishedAt = since(start, Clock::now());
            const double bakeThreadBusy = threadSeconds("Fernlow.bake") - bakeThreadBefore;
            const double peak = ProcessReading().peakMiB();
            // What of the bake is still alive once the finished meadow shows: the draft's plates should be gone.
            std::fprintf(stderr, "the finished meadow shown: the GL objects alive\n");
            for (const render::GpuMemoryLedger::Line& line : render::GpuMemoryLedger::lines()) {
                if (line.bytes < 256 * 1024) continue;
                std::fprintf(stderr, "  %9.2f MiB  %3d %-7s %s\n", static_cast<double>(line.bytes) / (1024.0 * 1024.0),
                             line.count, line.kind == render::GpuMemoryLedger::Kind::texture ? "texture" : "buffer",
                             line.label.c_str());
            }
            note("cold start: GL objects alive once finished", static_cast<double>(render::GpuMemoryLedger::totalBytes()) /
                 (1024.0 * 1024.0), "MiB");
            // Beside the objects of ours: what the process holds by kind of mapping, where the driver's own shows.
            std::fprintf(stderr, "the finished meadow shown: resident by kind of mapping\n");
            for (const auto& [kind, kb] : ProcessReading().residentByKind()) {
                if (kb >= 1024) std::fprintf(stderr, "  %9.1f MiB  %s\n", static_cast<double>(kb) / 1024.0, kind.c_str());
            }
            // A theme switch in place, and ten seconds of its bake.
            const double switchAt = since(start, Clock::now());
            desktop->controller().setTheme(scene::Theme::named("meadow-dusk"), std::nullopt);
            BenchSession::runFor(10s);
            const double end = since(start, Clock::now());
            std::vector<Pinger::Sample> samples = pinger ? pinger->samples() : std::vector<Pinger::Sample>{};
            pinger.reset();
            state.SetIterationTime(end);
            state.counters["first_meadow_s"] = first ? firstAt : -1;
            state.counters["finished_meadow_s"] = finished ? finishedAt : -1;
            state.counters["pings"] = static_cast<double>(samples.size());
            const int passes = ScreenHost::bakePasses.value_or(64);
            note("cold start: time to the first meadow", first ? firstAt : -1, "s", 10);
            note("cold start: time to the finished meadow (" + std::to_string(passes) + " passes)",
                 finished ? finishedAt : -1, "s", passes == 64 ? std::optional<double>(60) : std::nullopt);
            if (finished && finishedAt > firstAt) {
                note("cold start: the bake thread busy, share of the draft-to-finish span",
                     100 * bakeThreadBusy / (finishedAt - firstAt), "%");
            }
            note("cold start: peak resident (the composition)", peak, "MiB", 600);
            report(state, samples, 0, firstAt - 0.5, "ping_bake", "while the draft bakes");
            report(state, samples, firstAt - 0.5, firstAt + 1.5, "ping_reveal", "around the first reveal");
            report(state, samples, firstAt + 1.5, finishedAt - 0.5, "ping_draft_bake", "while the draft shows");
            report(state, samples, finishedAt - 0.5, finishedAt + 1.5, "ping_finish", "around the finished reveal");
            report(state, samples, switchAt, end, "ping_switch", "after a theme switch");
        }
        desktop.reset();
    }
    ScreenHost::bakePasses.reset();
    render::PlateCache::setRoot(std::nullopt);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_ColdStartToTheFinishedMeadow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// ---- The program itself ----

// The home the program runs in: its settings (welcomed, the theme) and, unless it starts cold, the meadow of the
// screen in its plate cache, baked in one pass under the full bake's settings by a child process of this one, so
// that this process holds no bake of its own.
constexpr const char* seedFlag = "--seed-home";

int seedHome(int argc, char** argv) {
    if (argc != 8) return 2;
    const std::filesystem::path home = argv[2];
    render::BakeSettings full;
    full.width = std::atoi(argv[3]);
    full.height = std::atoi(argv[4]);
    full.passes = std::atoi(argv[5]);
    const scene::Theme& theme = scene::Theme::named(argv[6]);
    const bool plates = std::string(argv[7]) == "plates";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    {
        platform::FileDefaults store(platform::FileDefaults::standardLocation());
        store.set("welcomed", platform::DefaultsValue(true));
        store.set("theme", platform::DefaultsValue(theme.id));
        if (!store.waitUntilWritten()) return 3;
    }
    if (!plates) return 0;
    auto gpu = render::GPU::makeHeadless();
    if (!gpu) return 4;
    render::BakeSettings quick = full;
    quick.passes = 1;
    render::Baker baker(gpu.value(), quick, theme);
    while (!baker.isComplete()) {
        auto buffer = baker.encode(1);
        if (!buffer) return 5;
        buffer->waitUntilCompleted();
    }
    platform::ManualRunLoop loop;
    bool stored = false;
    render::PlateCache::store(baker.meadow(), full, theme, [&stored](bool ok) { stored = ok; }, &loop);
    render::PlateCache::io().waitUntilIdle();
    loop.runPending();
    return stored ? 0 : 6;
}

bool runChild(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The program as its login entry starts it, in the home, its output in the home's program.log. Nothing of the
// session's own settings, keyring or bus is reached.
class Program {
public:
    explicit Program(const std::filesystem::path& home) : log_(home / "program.log") {
        std::vector<std::string> environment;
        for (char** variable = environ; *variable; ++variable) {
            const std::string entry = *variable;
            const std::string name = entry.substr(0, entry.find('='));
            if (name == "HOME" || name.starts_with("XDG_") || name == "DBUS_SESSION_BUS_ADDRESS" ||
                name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM" || name == "EGL_PLATFORM")
                continue;
            environment.push_back(entry);
        }
        environment.push_back("HOME=" + home.string());
        environment.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
        environment.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
        environment.push_back("XDG_DATA_HOME=" + (home / "data").string());
        environment.push_back("XDG_RUNTIME_DIR=" + (home / "runtime").string());
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        // FERNLOW_BENCH_PROGRAM names another build's program, to compare two builds in the same run of this one.
        const char* other = std::getenv("FERNLOW_BENCH_PROGRAM");
        std::string program = other ? other : FERNLOW_PROGRAM, flag = "--login-item";
        char* argv[] = {program.data(), flag.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(100ms);
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    bool logSays(const std::string& words) const {
        std::ifstream in(log_);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.find(words) != std::string::npos;
    }
    const std::filesystem::path& log() const { return log_; }

private:
    std::filesystem::path log_;
    pid_t pid_ = 0;
};

// The program's windows on the server, by _NET_WM_PID: the first viewable desktop window, or any viewable window of
// the program that answers pings (the program's first window is a small one of its own while the draft bakes).
struct ProgramWindows {
    unsigned long desktop = 0;
    unsigned long any = 0;
};

ProgramWindows findWindows(pid_t pid) {
    ProgramWindows found;
    Display* x = XOpenDisplay(nullptr);
    if (!x) return found;
    const Atom pidAtom = XInternAtom(x, "_NET_WM_PID", False);
    const Atom typeAtom = XInternAtom(x, "_NET_WM_WINDOW_TYPE", False);
    const Atom desktopType = XInternAtom(x, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    auto cardinal = [&](Window w, Atom property, Atom kind) -> std::optional<unsigned long> {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::optional<unsigned long> value;
        if (XGetWindowProperty(x, w, property, 0, 1, False, kind, &type, &format, &count, &after, &data) == Success &&
            data && count == 1 && format == 32)
            value = *reinterpret_cast<unsigned long*>(data);
        if (data) XFree(data);
        return value;
    };
    std::function<void(Window, int)> walk = [&](Window w, int depth) {
        Window root, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(x, w, &root, &parent, &children, &count)) return;
        for (unsigned int i = 0; i < count; ++i) {
            const Window child = children[i];
            XWindowAttributes attributes{};
            if (cardinal(child, pidAtom, XA_CARDINAL) == static_cast<unsigned long>(pid) &&
                XGetWindowAttributes(x, child, &attributes) && attributes.map_state == IsViewable) {
                if (!found.any) found.any = child;
                if (!found.desktop && cardinal(child, typeAtom, XA_ATOM) == desktopType) found.desktop = child;
            }
            if (depth < 3) walk(child, depth + 1);
        }
        if (children) XFree(children);
    };
    walk(DefaultRootWindow(x), 0);
    XCloseDisplay(x);
    return found;
}

// Waits for the condition, polling every 100 ms, as long as the program runs.
bool waitFor(const Program& program, const std::function<bool()>& condition, std::chrono::duration<double> limit) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(limit);
    while (!condition()) {
        if (Clock::now() >= deadline || !program.running()) return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

void BM_TheProgramShownAndCovered(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X server with OpenGL 4.5 (DISPLAY)");
        return;
    }
    const bool managed = BenchSession::ensureWindowManager();
    BenchSession::application("ProgramBench");
    const bool cold = std::getenv("FERNLOW_BENCH_PROGRAM_COLD") != nullptr;
    char pattern[] = "/tmp/fernlow-program-home-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path home = pattern;
    for (const char* part : {"config", "cache", "data", "runtime"}) std::filesystem::create_directories(home / part);
    ::chmod((home / "runtime").c_str(), 0700);
    ScreenHost::bakePasses.reset();
    QScreen* screen = QGuiApplication::primaryScreen();
    const render::BakeSettings full = ScreenHost::bakeSettings(QtScreenList::info(*screen));
    const QRect area = screen->geometry();
    const scene::Theme& theme = scene::Theme::golden();
    if (!runChild({"ProgramBench", seedFlag, home.string(), std::to_string(full.width), std::to_string(full.height),
                   std::to_string(full.passes), theme.id, cold ? "settings" : "plates"})) {
        state.SkipWithError("the program's home was not made");
        return;
    }
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        Program program(home);
        const ProcessReading reading(program.pid());
        std::unique_ptr<Pinger> pinger;
        ProgramWindows windows;
        if (waitFor(program, [&] { return (windows = findWindows(program.pid())).any != 0; }, 60s)) {
            pinger = std::make_unique<Pinger>(windows.any, start);
        }
        const bool shown =
            waitFor(program, [&] { return (windows = findWindows(program.pid())).desktop != 0; }, cold ? 900s : 120s);
        const double shownAt = since(start, Clock::now());
        if (!shown || !pinger) {
            state.SkipWithError(("the program showed no meadow; its log: " + program.log().string()).c_str());
            return;
        }
        pinger->setWindow(windows.desktop);
        double finishedAt = shownAt;
        if (cold) {
            waitFor(program, [&] { return program.logSays(" baked in "); }, 900s);
            finishedAt = since(start, Clock::now());
            note("the program, cold: time to the first meadow", shownAt, "s", 10);
            note("the program, cold: time to the finished meadow", finishedAt, "s", 60);
            note("the program, cold: peak resident", reading.peakMiB(), "MiB", 600);
        }
        // Shown: half a minute to settle (the cache load, the first frames, the portrait studio letting go of its
        // context 20 s after its last picture), then ten seconds measured.
        std::this_thread::sleep_for(30s);
        const double shownFrom = since(start, Clock::now());
        const double cpu = reading.processorSeconds();
        const auto t0 = Clock::now();
        std::vector<double> resident;
        for (int i = 0; i < 10; ++i) {
            std::this_thread::sleep_for(1s);
            resident.push_back(reading.residentMiB());
        }
        const double shownCore = (reading.processorSeconds() - cpu) / BenchSession::seconds(Clock::now() - t0);
        const double shownTo = since(start, Clock::now());
        std::sort(resident.begin(), resident.end());
        const double steady = resident[resident.size() / 2];
        std::fprintf(stderr, "the program shown: resident by kind of mapping\n");
        for (const auto& [kind, kb] : reading.residentByKind()) {
            if (kb >= 1024) std::fprintf(stderr, "  %9.1f MiB  %s\n", static_cast<double>(kb) / 1024.0, kind.c_str());
        }

        // Covered by a window of another program: the meadow stops; what still wakes the process is counted, with
        // no pings, which would wake it themselves.
        const std::vector<Pinger::Sample> samples = pinger->samples();
        pinger.reset();
        double coveredCore = 0, coveredWakeups = 0;
        {
            bench::ScreenCover cover(area.x(), area.y(), area.width(), area.height());
            std::this_thread::sleep_for(5s);
            const double before = reading.processorSeconds();
            const std::map<std::string, long> threadsBefore = reading.switchesByThread();
            const long switchesBefore = reading.voluntarySwitches();
            // A whole minute: the settings store's periodic writes come every 30 and 60 s.
            const auto c0 = Clock::now();
            std::this_thread::sleep_for(60s);
            const double wall = BenchSession::seconds(Clock::now() - c0);
            coveredCore = (reading.processorSeconds() - before) / wall;
            coveredWakeups = static_cast<double>(reading.voluntarySwitches() - switchesBefore) / wall;
            std::fprintf(stderr, "the program covered: wakeups a second by thread\n");
            for (const auto& [name, count] : reading.switchesByThread()) {
                const auto was = threadsBefore.find(name);
                const double rate = static_cast<double>(count - (was == threadsBefore.end() ? 0 : was->second)) / wall;
                if (rate >= 0.05) std::fprintf(stderr, "  %6.2f  %s\n", rate, name.c_str());
            }
        }
        // A maximised window under a top bar of 27 px: the meadow trickles in the strip the bar's windows leave.
        double trickleCore = 0;
        {
            bench::ScreenCover cover(area.x(), area.y(), area.width(), area.height(), 27);
            std::this_thread::sleep_for(8s);
            const double before = reading.processorSeconds();
            const auto c0 = Clock::now();
            std::this_thread::sleep_for(20s);
            trickleCore = (reading.processorSeconds() - before) / BenchSession::seconds(Clock::now() - c0);
        }
        state.SetIterationTime(since(start, Clock::now()));
        note("the program shown: steady resident", steady, "MiB", 200);
        note("the program shown: share of a core", 100 * shownCore, "%", 50);
        note("the program: peak resident" + std::string(cold ? "" : " (meadow from the cache)"), reading.peakMiB(),
             "MiB", 600);
        note("the program covered: wakeups a second (living threads)", coveredWakeups, "/s");
        note("the program covered: share of a core", 100 * coveredCore, "%");
        note("the program trickling under a maximised window and a 27 px bar: share of a core", 100 * trickleCore, "%",
             5);
        report(state, samples, shownFrom, shownTo, "program_ping_shown", "the program shown");
        if (cold) report(state, samples, 0, finishedAt, "program_ping_bake", "the program baking");
        if (!managed) std::fprintf(stderr, "no window manager runs: the windows were not managed\n");
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}
BENCHMARK(BM_TheProgramShownAndCovered)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
} // namespace fernlow::wallpaper

int main(int argc, char** argv) {
    // As the program does (src/App/main.cpp).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    if (argc > 1 && std::string(argv[1]) == fernlow::wallpaper::seedFlag) {
        return fernlow::wallpaper::seedHome(argc, argv);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nThe desktop meadow's figures (ratio = figure / goal; at most 1 meets the goal):\n");
    for (const auto& [name, figure] : fernlow::wallpaper::summary()) {
        if (figure.goal) {
            std::printf("  %-68s %9.2f %-4s goal %6.0f  ratio %5.2f\n", name.c_str(), figure.value,
                        figure.unit.c_str(), *figure.goal, figure.value / *figure.goal);
        } else {
            std::printf("  %-68s %9.2f %s\n", name.c_str(), figure.value, figure.unit.c_str());
        }
    }
    return 0;
}
