// What the meadow asks of a machine, as the ratios its goals are written in, in one run:
//   - a bake pass against a plain full-screen pass of the bake's own targets (the cost of geometry over pixels), and
//     against its fragment work alone (the sky and the blade fragment stage once over every pixel, no geometry),
//   - a composed frame against the plate alone, on the flat and on the deep path,
//   - the main loop's worst gap while a bake runs (on the bake thread, and as it was on the main thread),
//   - with DISPLAY set: the desktop meadow's steady memory, after a cache load and after a bake on the bake thread,
//     with what holds it (every texture and buffer by label, the malloc arenas, the threads, the kinds of mapping),
//     and its processor use and wakeups a second while a window covers its screen (run it on an X server the size
//     of the screen to measure, e.g. 1920 x 1080, with and without a window manager: the window list is read
//     differently). Wakeups are the voluntary context switches of all the process's threads, ended ones included;
//     each living thread's share is listed by name. Each desktop part measures best alone (--benchmark_filter):
//     a desktop made and let go of earlier in the process leaves its heap behind.
// Sizes are small (960 x 540) where the ratio does not depend on them, so that each part stays well under a minute
// on a software rasteriser. The summary at the end lists every ratio.

#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/Qt/QtRunLoop.h"
#include "Platform/X11/DesktopProbeX11.h"
#include "Platform/ScriptedSystemEvents.h"
#include "Render/Bake/BakeThread.h"
#include "Render/Bake/BakeUniforms.h"
#include "Render/Bake/Baker.h"
#include "Render/Gpu/CommandBuffer.h"
#include "Render/Compose/Compositor.h"
#include "Render/Gpu/GPU.h"
#include "Render/Gpu/GpuMemoryLedger.h"
#include "Render/Gpu/Gl.h"
#include "Render/Bake/PlateCache.h"
#include "Render/Gpu/RenderEncoder.h"
#include "Scene/Settings/Settings.h"
#include "Scene/Pasture/Simulation.h"
#include "Scene/Settings/WallpaperUsage.h"
#include "Wallpaper/Bake/GpuMeadowBakery.h"
#include "Wallpaper/Hosting/X11/QtScreenList.h"
#include "Wallpaper/Hosting/Screen/ScreenHost.h"
#include "Wallpaper/Hosting/X11/WallpaperDesktop.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

// After the program's and the toolkit's own headers: the X headers these bring define words they use as names.
#include "BenchSession.h"
#include "ProcessReading.h"
#include "ScreenCover.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace fernlow {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int smallWidth = 960;
constexpr int smallHeight = 540;

// Figures gathered by the benchmarks, for the summary.
std::map<std::string, double>& figures() {
    static std::map<std::string, double> all;
    return all;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

// The calling thread's alone: on llvmpipe the vertex stage of every draw runs there.
double threadProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

// The processor time of llvmpipe's rasteriser threads ("llvmpipe-N"): what a draw costs beyond its calling thread's
// vertex stage, set-up and binning is the fragment work they do (rasterising, the fragment stage, depth and blending).
// The compute kernels run on threads of their own and are not counted.
double rasteriserSeconds() { return bench::ProcessReading().threadProcessorSeconds("llvmpipe-"); }

double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Voluntary context switches of every thread of the process, those that have ended included: each is a thread that
// went to sleep (on a timer, a socket, a lock or a reply) and was woken again. Preemptions are counted apart: a
// thread that was running when another took its core did not wake.
struct Switches {
    long voluntary = 0;
    long preempted = 0;
};

Switches processSwitches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {usage.ru_nvcsw, usage.ru_nivcsw};
}

// The same per living thread, keyed by its name and id, to tell which one wakes.
std::map<std::string, long> wakeupsByThread() { return bench::ProcessReading().switchesByThread(); }

bool runUntil(const std::function<bool()>& condition, std::chrono::duration<double> limit) {
    return bench::BenchSession::runUntil(condition, limit);
}

void runFor(std::chrono::duration<double> span) { bench::BenchSession::runFor(span); }

// The Qt application of the run and its main loop: on the session's X server when there is one, else without a
// display.
platform::QtRunLoop& mainLoop() { return bench::BenchSession::mainLoop("MeadowLightBench"); }

const std::filesystem::path& scratch() {
    static const std::filesystem::path folder = [] {
        char pattern[] = "/tmp/fernlow-light-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::filesystem::path(made ? made : "/tmp");
    }();
    return folder;
}

// With FERNLOW_BENCH_PICTURES naming a folder, the pictures the run measured are written there as raw bytes, so
// that two builds can be compared byte for byte (a cheaper frame or pass must draw the same picture).
void dumpPicture(const char* name, const std::vector<std::uint8_t>& bytes) {
    const char* folder = std::getenv("FERNLOW_BENCH_PICTURES");
    if (!folder) return;
    std::ofstream(std::filesystem::path(folder) / (std::string(name) + ".raw"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void bakeOnCaller(render::Baker& baker) {
    while (!baker.isComplete()) {
        auto buffer = baker.encode(1);
        if (!buffer) return;
        buffer->waitUntilCompleted();
    }
}

// ---- The desktop meadow: steady memory, and covered ----

double mib(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// Resident kilobytes of the process by kind of mapping.
std::map<std::string, long> residentByKind() { return bench::ProcessReading().residentByKind(); }

// What malloc holds over every arena, and how many arenas there are (one per thread that ever allocated, up to
// eight a core).
struct MallocState {
    int arenas = 0;
    double inUse = 0;
    double freeHeld = 0;
    double mapped = 0;
};

MallocState mallocState() {
    MallocState state;
    const struct mallinfo2 info = mallinfo2();
    state.inUse = mib(info.uordblks + info.hblkhd);
    state.freeHeld = mib(info.fordblks);
    state.mapped = mib(info.hblkhd);
    char* text = nullptr;
    std::size_t length = 0;
    if (FILE* out = open_memstream(&text, &length)) {
        malloc_info(0, out);
        std::fclose(out);
        const std::string xml(text, length);
        for (std::size_t at = xml.find("<heap nr="); at != std::string::npos; at = xml.find("<heap nr=", at + 1)) {
            ++state.arenas;
        }
        std::free(text);
    }
    return state;
}

// The resident memory now, and who holds it, as figures under `name` (and the details on stderr).
void reportMemory(const std::string& name) {
    figures()[name + ": resident MiB"] = residentMiB();
    for (const auto& [kind, kb] : residentByKind()) {
        if (kb >= 1024) figures()[name + ": resident MiB, " + kind] = static_cast<double>(kb) / 1024.0;
    }
    figures()[name + ": GL objects MiB (textures, buffers)"] = mib(render::GpuMemoryLedger::totalBytes());
    figures()[name + ": GL objects alive"] = render::GpuMemoryLedger::objectCount();
    std::fprintf(stderr, "%s: the GL objects alive\n", name.c_str());
    for (const render::GpuMemoryLedger::Line& line : render::GpuMemoryLedger::lines()) {
        std::fprintf(stderr, "  %9.2f MiB  %3d %-7s %s\n", mib(line.bytes), line.count,
                     line.kind == render::GpuMemoryLedger::Kind::texture ? "texture" : "buffer", line.label.c_str());
    }
    const MallocState heap = mallocState();
    figures()[name + ": malloc arenas"] = heap.arenas;
    figures()[name + ": malloc in use MiB"] = heap.inUse;
    figures()[name + ": malloc free but held MiB"] = heap.freeHeld;
    figures()[name + ": malloc mapped blocks MiB"] = heap.mapped;
    std::map<std::string, int> threads;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::string thread;
        std::getline(std::ifstream(task.path() / "comm"), thread);
        ++threads[thread];
    }
    int total = 0;
    std::string names;
    for (const auto& [thread, count] : threads) {
        total += count;
        names += " " + thread + (count > 1 ? " x" + std::to_string(count) : "");
    }
    figures()[name + ": threads"] = total;
    std::fprintf(stderr, "%s: threads:%s\n", name.c_str(), names.c_str());
    if (const char* wanted = std::getenv("FERNLOW_BENCH_MAPS")) {
        // The largest resident mappings, to see who holds the memory: those of at least the kilobytes the variable
        // gives (4 MiB for any other value).
        const long threshold = std::atol(wanted) > 1 ? std::atol(wanted) : 4096;
        std::ifstream maps("/proc/self/smaps");
        std::string line, range, mapping;
        while (std::getline(maps, line)) {
            if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17) {
                range = line.substr(0, line.find(' '));
                const auto slash = line.find('/');
                mapping = slash == std::string::npos
                              ? (line.find('[') != std::string::npos ? line.substr(line.find('[')) : "")
                              : line.substr(slash);
            } else if (line.starts_with("Rss:")) {
                const long kb = std::atol(line.substr(4).c_str());
                if (kb >= threshold) {
                    std::fprintf(stderr, "resident %8ld kB %s %s\n", kb, range.c_str(), mapping.c_str());
                }
            }
        }
    }
}

// The seed plates are baked by a child process of this program, so that the desktop part's memory is that of a
// process that only ever loaded the meadow from the cache, as every start after the first does.
constexpr const char* seedFlag = "--seed-plates";

int seedPlates(int argc, char** argv) {
    if (argc != 7) return 2;
    const std::filesystem::path root = argv[2];
    render::BakeSettings full;
    full.width = std::atoi(argv[3]);
    full.height = std::atoi(argv[4]);
    full.passes = std::atoi(argv[5]);
    const scene::Theme& theme = scene::Theme::named(argv[6]);
    auto gpu = render::GPU::makeHeadless();
    if (!gpu) return 3;
    render::PlateCache::setRoot(root);
    render::BakeSettings quick = full;
    quick.passes = 1;
    render::Baker baker(gpu.value(), quick, theme);
    bakeOnCaller(baker);
    platform::ManualRunLoop loop;
    bool stored = false;
    render::PlateCache::store(baker.meadow(), full, theme, [&stored](bool ok) { stored = ok; }, &loop);
    render::PlateCache::io().waitUntilIdle();
    loop.runPending();
    return stored ? 0 : 4;
}

bool bakeSeedPlates(const std::filesystem::path& root, const render::BakeSettings& full, const scene::Theme& theme) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        const std::string width = std::to_string(full.width), height = std::to_string(full.height),
                          passes = std::to_string(full.passes);
        execl("/proc/self/exe", "MeadowLightBench", seedFlag, root.c_str(), width.c_str(), height.c_str(),
              passes.c_str(), theme.id.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Desktop {
    platform::MemoryDefaults defaults;
    scene::Settings settings{defaults};
    scene::WallpaperUsage usage{defaults};
    platform::ScriptedSystemEvents events;
    std::shared_ptr<wallpaper::WallpaperDesktop> desktop;

    wallpaper::ScreenHost* host() const {
        const auto& hosts = desktop->controller().hosts();
        return hosts.empty() ? nullptr : hosts.begin()->second.get();
    }

    // With `cached`, the meadow comes from plates a child process baked; otherwise the desktop bakes it on its bake
    // thread, in one pass.
    bool start(bool cached) {
        mainLoop();
        // With FERNLOW_BENCH_WHOLE_FRAMES set the desktop composes every frame whole, to compare with frames in parts.
        render::Compositor::drawsDamage = std::getenv("FERNLOW_BENCH_WHOLE_FRAMES") == nullptr;
        const std::filesystem::path root = scratch() / (cached ? "desktop-plates" : "desktop-bake");
        render::PlateCache::setRoot(root);
        defaults.set("welcomed", platform::DefaultsValue(true));
        const render::BakeSettings full =
            wallpaper::ScreenHost::bakeSettings(wallpaper::QtScreenList::info(*QGuiApplication::primaryScreen()));
        wallpaper::WallpaperDesktop::Options options;
        options.systemEvents = &events;
        options.usage = &usage;
        auto made = wallpaper::WallpaperDesktop::make(settings, options);
        if (!made) {
            std::fprintf(stderr, "no desktop meadow: %s\n", made.error().message.c_str());
            return false;
        }
        desktop = std::move(made).value();
        // The child only execs, so forking the toolkit's process is safe.
        if (cached && !bakeSeedPlates(root, full, desktop->controller().theme())) {
            std::fprintf(stderr, "the seed plates were not baked\n");
            return false;
        }
        figures()["screen width"] = full.width;
        figures()["screen height"] = full.height;
        if (!cached) wallpaper::ScreenHost::bakePasses = 1;
        desktop->controller().start();
        // While it bakes, the GL objects at their most: the bake's own targets besides the compositor's.
        std::size_t most = 0;
        std::vector<render::GpuMemoryLedger::Line> atMost;
        const bool shown = runUntil(
            [&] {
                if (const std::size_t now = render::GpuMemoryLedger::totalBytes(); now > most) {
                    most = now;
                    atMost = render::GpuMemoryLedger::lines();
                }
                return host() && host()->isRevealed() && !host()->isBaking() && host()->framesDrawn() > 5;
            },
            cached ? 60s : 240s);
        wallpaper::ScreenHost::bakePasses.reset();
        if (!cached) {
            figures()["during the bake: GL objects at their most MiB"] = mib(most);
            std::fprintf(stderr, "during the bake: the GL objects at their most\n");
            for (const render::GpuMemoryLedger::Line& line : atMost) {
                if (line.bytes >= 256 * 1024) {
                    std::fprintf(stderr, "  %9.2f MiB  %3d %-7s %s\n", mib(line.bytes), line.count,
                                 line.kind == render::GpuMemoryLedger::Kind::texture ? "texture" : "buffer",
                                 line.label.c_str());
                }
            }
        }
        return shown;
    }
};

void BM_DesktopSteadyAndCovered(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X server (DISPLAY) for the desktop meadow");
        return;
    }
    Desktop d;
    if (!d.start(true)) {
        state.SkipWithError("the desktop meadow did not show");
        return;
    }
    for (auto _ : state) {
        runFor(5s);
        figures()["steady MiB (cached meadow, showing)"] = residentMiB();
        reportMemory("cached meadow");
        const double shownFps = d.host()->appliedFPS();

        const QRect area = QGuiApplication::primaryScreen()->geometry();
        auto cover = std::make_unique<bench::ScreenCover>(area.x(), area.y(), area.width(), area.height());
        const bool stopped = runUntil([&d] { return d.host()->pace().isStopped(); }, 10s);
        runFor(2s);
        auto* x11 = dynamic_cast<platform::DesktopProbeX11*>(&d.desktop->probe());
        const std::int64_t readings = x11 ? x11->listReadings() : 0;
        const double cpu = processorSeconds();
        const Switches switched = processSwitches();
        const std::map<std::string, long> before = wakeupsByThread();
        const auto start = Clock::now();
        runFor(20s);
        const double wall = seconds(Clock::now() - start);
        const Switches after = processSwitches();
        const std::string mainThread = " (" + std::to_string(getpid()) + ")";
        for (const auto& [name, count] : wakeupsByThread()) {
            // A thread that began meanwhile counts from 0; one that ended is in the process's total only. The main
            // thread's count leaves out the wakeup that ends the measurement, as the total does.
            const auto was = before.find(name);
            const long own = name.ends_with(mainThread) ? 1 : 0;
            const double rate = static_cast<double>(count - (was == before.end() ? 0 : was->second) - own) / wall;
            if (rate >= 0.05) figures()["covered: wakeups a second, " + name] = rate;
        }
        figures()["covered: share of a core (%)"] = 100 * (processorSeconds() - cpu) / wall;
        // The timer that ends the measurement wakes the main thread once; that wakeup is the benchmark's own.
        figures()["covered: wakeups a second (all threads)"] =
            static_cast<double>(after.voluntary - switched.voluntary - 1) / wall;
        figures()["covered: preemptions a second (all threads)"] =
            static_cast<double>(after.preempted - switched.preempted) / wall;
        if (x11) {
            figures()["covered: window list readings a second"] =
                static_cast<double>(x11->listReadings() - readings) / wall;
        }
        figures()["covered: stopped"] = stopped ? 1 : 0;
        state.SetIterationTime(wall);
        cover.reset();
        figures()["shown fps"] = shownFps;
    }
    figures()["peak MiB (desktop part)"] = peakMiB();
    d.desktop.reset();
}
BENCHMARK(BM_DesktopSteadyAndCovered)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// A maximised window under a 27-pixel panel: the screen is 0.96 covered, so the meadow trickles, drawing and putting
// on the window only the strip the window leaves. Its processor share is the figure (goal: at most 5 % of a core),
// beside that of the meadow shown whole.
void BM_DesktopTrickling(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X server (DISPLAY) for the desktop meadow");
        return;
    }
    Desktop d;
    if (!d.start(true)) {
        state.SkipWithError("the desktop meadow did not show");
        return;
    }
    for (auto _ : state) {
        runFor(3s);
        double cpu = processorSeconds();
        auto start = Clock::now();
        runFor(10s);
        figures()["shown: share of a core (%)"] = 100 * (processorSeconds() - cpu) / seconds(Clock::now() - start);

        constexpr int panel = 27;
        const QRect area = QGuiApplication::primaryScreen()->geometry();
        auto cover = std::make_unique<bench::ScreenCover>(area.x(), area.y(), area.width(), area.height(), panel);
        const bool trickles =
            runUntil([&d] { return d.host()->pace().kind() == wallpaper::Pace::Kind::trickle; }, 10s);
        runFor(2s);
        std::fprintf(stderr, "under a %d px panel the meadow's pace is %s\n", panel,
                     d.host()->pace().description().c_str());
        const long drawnBefore = d.host()->framesDrawn();
        cpu = processorSeconds();
        start = Clock::now();
        runFor(20s);
        const double wall = seconds(Clock::now() - start);
        figures()["trickling under a 27 px panel: share of a core (%)"] = 100 * (processorSeconds() - cpu) / wall;
        figures()["trickling under a 27 px panel: frames a second"] =
            static_cast<double>(d.host()->framesDrawn() - drawnBefore) / wall;
        figures()["trickling under a 27 px panel: trickles"] = trickles ? 1 : 0;
        state.SetIterationTime(wall);
        cover.reset();
    }
    d.desktop.reset();
}
BENCHMARK(BM_DesktopTrickling)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_DesktopSteadyAfterBake(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X server (DISPLAY) for the desktop meadow");
        return;
    }
    Desktop d;
    const auto t0 = Clock::now();
    if (!d.start(false)) {
        state.SkipWithError("the desktop meadow was not baked");
        return;
    }
    for (auto _ : state) {
        state.SetIterationTime(seconds(Clock::now() - t0));
        runFor(5s);
        figures()["steady MiB (after a bake, showing)"] = residentMiB();
        reportMemory("after a bake");
    }
    d.desktop.reset();
}
BENCHMARK(BM_DesktopSteadyAfterBake)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// ---- A bake pass against a plain full-screen pass ----

// Fragment-stage runs of what `work` draws, counted by the renderer (llvmpipe counts 16 for every block of 4 x 4
// pixels it shades, however few of them are covered).
template <typename Work>
double countFragmentRuns(Work&& work) {
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS, query);
    work();
    glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS);
    GLuint64 count = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &count);
    glDeleteQueries(1, &query);
    return static_cast<double>(count);
}

std::shared_ptr<render::GPU> headless(render::CompositionPath path) {
    render::GPU::Options options;
    options.path = path;
    auto made = render::GPU::makeHeadless(options);
    return made ? std::move(made).value() : nullptr;
}

void BM_BakePassAgainstPlainPass(benchmark::State& state) {
    auto gpu = headless(render::CompositionPath::automatic);
    if (!gpu) {
        state.SkipWithError("no GL 4.5 context");
        return;
    }
    const render::BakeSettings settings{smallWidth, smallHeight, 3, 7, false};
    const scene::Theme theme = scene::Theme::golden();
    for (auto _ : state) {
        render::Baker baker(gpu, settings, theme);
        // The first command buffer also holds the shadow cascades and the live blades.
        auto t0 = Clock::now();
        baker.encode(1)->waitUntilCompleted();
        const double first = seconds(Clock::now() - t0);
        t0 = Clock::now();
        double p0 = processorSeconds();
        const double c0 = threadProcessorSeconds();
        const double r0 = rasteriserSeconds();
        baker.encode(1)->waitUntilCompleted();
        const double pass = seconds(Clock::now() - t0);
        const double passProcessor = processorSeconds() - p0;
        const double passCaller = threadProcessorSeconds() - c0;
        const double passRasteriser = rasteriserSeconds() - r0;
        // The fragment-stage runs of one more pass as the renderer counts them: with the blades' overdraw a pass
        // shades many times the pixels of its target, which the yardstick below shades once.
        const double passRuns = countFragmentRuns([&] { baker.encode(1)->waitUntilCompleted(); });

        // The same targets, cleared and covered once by the sky's full-screen triangle with the bake's uniforms.
        render::RenderPipelineDescriptor sky;
        sky.label = "plain";
        sky.vertexFunction = "skyVS";
        sky.fragmentFunction = "skyFS";
        sky.colorAttachments = {{render::PixelFormat::rgba16Float, {}}, {render::PixelFormat::rgba16Float, {}}};
        sky.depthFormat = render::PixelFormat::depth32Float;
        auto pso = gpu->makeRenderPipeline(sky);
        if (!pso) {
            state.SkipWithError(pso.error().message.c_str());
            return;
        }
        const render::TextureUsage target = render::TextureUsage::shaderRead | render::TextureUsage::renderTarget;
        auto a = gpu->texture(render::PixelFormat::rgba16Float, smallWidth, smallHeight, target, "plain.a");
        auto b = gpu->texture(render::PixelFormat::rgba16Float, smallWidth, smallHeight, target, "plain.b");
        auto z = gpu->texture(render::PixelFormat::depth32Float, smallWidth, smallHeight,
                              render::TextureUsage::renderTarget, "plain.depth");
        const render::BakeUniforms u = render::Baker::uniforms(settings, theme, baker.camera(), 1);
        auto block = gpu->makeBuffer(std::span(static_cast<const std::uint8_t*>(u.bytes()), render::BakeUniforms::byteSize),
                                     render::StorageMode::shared, "plain.uniforms");
        // The pass's own fragment work without its geometry: the sky, then the blade fragment stage over every pixel
        // once (a blade or the ground covers each pixel of the meadow), with the pass's targets, depth and the
        // textures it reads at their sizes.
        render::RenderPipelineDescriptor cover = sky;
        cover.label = "bladeCover";
        cover.vertexFunction = "bladeCoverVS";
        cover.fragmentFunction = "bladeFS";
        auto coverPso = gpu->makeRenderPipeline(cover);
        if (!coverPso) {
            state.SkipWithError(coverPso.error().message.c_str());
            return;
        }
        const int shadowSize = render::BakeUniforms::shadowMapSize(settings);
        std::vector<std::shared_ptr<render::Texture>> shadows;
        for (int i = 0; i < 3; ++i) {
            shadows.push_back(gpu->texture(render::PixelFormat::depth16Unorm, shadowSize, shadowSize, target, "plain.shadow"));
        }
        auto lightMap = gpu->texture(render::PixelFormat::rg16Float, 2048, 1024, target, "plain.lightMap");
        double plain = 1e9;
        double fragments = 1e9;
        double fragmentsProcessor = 1e9;
        // The yardstick's pass: the sky alone, or the sky and then the blade fragment stage once over every pixel.
        auto yardstick = [&](bool withBlades) {
            auto commands = gpu->queue().commandBuffer();
            render::RenderPassDescriptor pass;
            render::RenderPassColorAttachment ca;
            ca.texture = a;
            ca.load = render::LoadAction::clear;
            render::RenderPassColorAttachment cb = ca;
            cb.texture = b;
            pass.colorAttachments = {ca, cb};
            render::RenderPassDepthAttachment depth;
            depth.texture = z;
            depth.load = render::LoadAction::clear;
            depth.clearDepth = 1;
            pass.depthAttachment = depth;
            auto e = commands->renderEncoder(pass);
            e->setPipeline(*pso.value());
            e->setVertexBuffer(block.get(), 0, 0);
            e->setFragmentBuffer(block.get(), 0, 0);
            e->drawPrimitives(render::PrimitiveType::triangle, 0, 3);
            if (withBlades) {
                for (int m = 0; m < 3; ++m) e->setFragmentTexture(shadows[static_cast<std::size_t>(m)].get(), m);
                e->setFragmentTexture(lightMap.get(), 3);
                e->setPipeline(*coverPso.value());
                e->setDepthState({render::CompareFunction::less, true});
                e->drawPrimitives(render::PrimitiveType::triangle, 0, 3);
            }
            e->endEncoding();
            commands->commit();
            commands->waitUntilCompleted();
        };
        for (int i = 0; i < 10; ++i) {
            const bool withBlades = i % 2 == 1;
            glFinish();
            t0 = Clock::now();
            p0 = processorSeconds();
            yardstick(withBlades);
            double& best = withBlades ? fragments : plain;
            best = std::min(best, seconds(Clock::now() - t0));
            if (withBlades) fragmentsProcessor = std::min(fragmentsProcessor, processorSeconds() - p0);
        }
        const double coverRuns = countFragmentRuns([&] { yardstick(true); });
        figures()["bake: pass, fragment-stage runs"] = passRuns;
        figures()["bake: its fragment work alone, fragment-stage runs"] = coverRuns;
        // The pass's own fragment work, overdraw included: what its rasteriser threads did.
        figures()["bake: pass, processor time of the rasteriser threads (s)"] = passRasteriser;
        figures()["bake: pass, processor time of the other threads (the kernels' pool) (s)"] =
            passProcessor - passCaller - passRasteriser;
        if (passRasteriser > 0) {
            figures()["bake pass / the fragment work it did, processor time"] = passProcessor / passRasteriser;
        }
        state.SetIterationTime(pass);
        if (std::getenv("FERNLOW_BENCH_PICTURES")) {
            bakeOnCaller(baker);
            const render::Meadow m = baker.meadow();
            dumpPicture("bake-plate", m.plate->read(0));
            dumpPicture("bake-field", m.field->read(0));
        }
        // As it was: every vertex of every pass and cascade shapes its blade again.
        {
            render::Baker old(gpu, settings, theme);
            old.setStoresBlades(false);
            t0 = Clock::now();
            old.encode(1)->waitUntilCompleted();
            figures()["bake, blades per vertex: first pass (s)"] = seconds(Clock::now() - t0);
            t0 = Clock::now();
            old.encode(1)->waitUntilCompleted();
            const double oldPass = seconds(Clock::now() - t0);
            figures()["bake, blades per vertex: pass (s)"] = oldPass;
            figures()["bake, blades per vertex: pass / plain pass"] = oldPass / plain;
        }
        figures()["bake: first pass with set-up (s)"] = first;
        figures()["bake: pass (s)"] = pass;
        figures()["bake: plain full-screen pass (s)"] = plain;
        figures()["bake pass / plain pass"] = pass / plain;
        figures()["bake: its fragment work alone (s)"] = fragments;
        figures()["bake pass / its fragment work"] = pass / fragments;
        figures()["bake: pass, processor time (s)"] = passProcessor;
        figures()["bake: pass, processor time of the calling thread (s)"] = passCaller;
        figures()["bake: its fragment work alone, processor time (s)"] = fragmentsProcessor;
        figures()["bake pass / its fragment work, processor time"] = passProcessor / fragmentsProcessor;
    }
}
BENCHMARK(BM_BakePassAgainstPlainPass)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// ---- A composed frame against the plate alone ----

void BM_ComposedFrameAgainstPlate(benchmark::State& state) {
    auto gpu = headless(render::CompositionPath::deep);
    if (!gpu) {
        state.SkipWithError("no GL 4.5 context");
        return;
    }
    render::Baker baker(gpu, render::BakeSettings{smallWidth, smallHeight, 1, 7, false}, scene::Theme::golden());
    bakeOnCaller(baker);
    const render::Meadow meadow = baker.meadow();
    render::Compositor compositor(gpu, render::PixelFormat::bgra8UnormSrgb);
    auto drawable = gpu->texture(render::PixelFormat::bgra8UnormSrgb, smallWidth, smallHeight,
                                 render::TextureUsage::shaderRead | render::TextureUsage::renderTarget, "drawable");
    scene::Simulation sim(scene::float2{smallWidth, smallHeight}, scene::Theme::golden(), 7);
    sim.setLocalLook(scene::SheepLook());
    for (int i = 0; i < 60; ++i) sim.step(1.0f / 30);
    const frame::FrameData full = sim.frame(1.0f);
    const frame::FrameData plate{};

    // The best of the frames after the first three, in wall time and in processor time of all the renderer's threads
    // (on a busy machine the second is the steadier measure of the work).
    struct Cost {
        double wall = 1e9;
        double processor = 1e9;
        double fragments = 0;
        double vertices = 0;
    };
    auto frameCost = [&](const frame::FrameData& f, bool spare, const char* name) {
        render::Compositor::sparesBlades = spare;
        Cost best;
        for (int i = 0; i < 11; ++i) {
            glFinish();
            const auto t0 = Clock::now();
            const double p0 = processorSeconds();
            auto commands = gpu->queue().commandBuffer();
            compositor.draw(f, meadow, drawable, *commands);
            commands->commit();
            commands->waitUntilCompleted();
            // The first frames settle the cloud pictures and the press map.
            if (i >= 3) {
                best.wall = std::min(best.wall, seconds(Clock::now() - t0));
                best.processor = std::min(best.processor, processorSeconds() - p0);
            }
        }
        // The work of one more frame, as the renderer counts it: fragment-stage runs (llvmpipe counts a block of
        // 4 x 4 pixels as 16, however few of them are covered) and vertex-stage runs.
        {
            GLuint queries[2];
            glGenQueries(2, queries);
            glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS, queries[0]);
            glBeginQuery(GL_VERTEX_SHADER_INVOCATIONS, queries[1]);
            auto commands = gpu->queue().commandBuffer();
            compositor.draw(f, meadow, drawable, *commands);
            commands->commit();
            commands->waitUntilCompleted();
            glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS);
            glEndQuery(GL_VERTEX_SHADER_INVOCATIONS);
            GLuint64 counts[2] = {0, 0};
            glGetQueryObjectui64v(queries[0], GL_QUERY_RESULT, &counts[0]);
            glGetQueryObjectui64v(queries[1], GL_QUERY_RESULT, &counts[1]);
            glDeleteQueries(2, queries);
            best.fragments = static_cast<double>(counts[0]);
            best.vertices = static_cast<double>(counts[1]);
        }
        render::Compositor::sparesBlades = false;
        dumpPicture(name, drawable->read(0));
        return best;
    };
    for (auto _ : state) {
        const Cost flat = frameCost(full, true, "frame-flat");
        const std::vector<std::uint8_t> flatPicture = drawable->read(0);
        const Cost flatPlate = frameCost(plate, true, "frame-flat-plate");
        const Cost deep = frameCost(full, false, "frame-deep");
        const bool wasDeep = compositor.lastFrame().deep;
        const Cost deepPlate = frameCost(plate, false, "frame-deep-plate");
        state.SetIterationTime(flat.wall);
        figures()["frame: flat (ms)"] = flat.wall * 1000;
        figures()["frame: plate alone, flat (ms)"] = flatPlate.wall * 1000;
        figures()["frame: flat, processor (ms)"] = flat.processor * 1000;
        figures()["frame: flat, fragment-stage runs"] = flat.fragments;
        figures()["frame: flat, vertex-stage runs"] = flat.vertices;
        figures()["frame: plate alone, flat, processor (ms)"] = flatPlate.processor * 1000;
        figures()["frame: deep (ms)"] = deep.wall * 1000;
        figures()["frame: plate alone, deep (ms)"] = deepPlate.wall * 1000;
        figures()["flat frame / plate"] = flat.wall / flatPlate.wall;
        figures()["deep frame / plate"] = deep.wall / deepPlate.wall;
        figures()["deep frame / flat frame"] = deep.wall / flat.wall;
        figures()["flat frame / plate, processor time"] = flat.processor / flatPlate.processor;
        figures()["deep frame / plate, processor time"] = deep.processor / deepPlate.processor;
        figures()["frame: deep path taken"] = wasDeep ? 1 : 0;
        // As it was: the shadow stage over the whole grid.
        render::Compositor::cutsShadowTiles = false;
        const Cost uncut = frameCost(full, true, "frame-flat-uncut");
        render::Compositor::cutsShadowTiles = true;
        figures()["frame: flat, the cut grid draws the same bytes"] = drawable->read(0) == flatPicture ? 1 : 0;
        figures()["frame: flat, shadow stage over the whole grid (ms)"] = uncut.wall * 1000;
        figures()["flat frame with the whole grid shadowed / plate"] = uncut.wall / flatPlate.wall;
        // With FERNLOW_BENCH_BREAKDOWN set, where a flat frame's time goes: the frame again without each of its
        // parts, in wall and in processor time.
        if (std::getenv("FERNLOW_BENCH_BREAKDOWN")) {
            auto without = [&](const char* name, auto cut) {
                frame::FrameData f = full;
                cut(f);
                const Cost c = frameCost(f, true, name);
                figures()[std::string("breakdown: ") + name + " (ms)"] = c.wall * 1000;
                figures()[std::string("breakdown: ") + name + ", processor (ms)"] = c.processor * 1000;
                figures()[std::string("breakdown: ") + name + ", fragment-stage runs"] = c.fragments;
            };
            auto bare = [](frame::FrameData& f) {
                frame::FrameData plain;
                plain.uniforms = f.uniforms;
                f = std::move(plain);
            };
            without("no cloud shadows", [](frame::FrameData& f) { f.uniforms.counts.x = 0; });
            without("no clouds", [](frame::FrameData& f) {
                f.clouds.clear();
                f.cloudKeys.clear();
                f.frontCloudStart = 0;
            });
            without("no sheep", [](frame::FrameData& f) { f.sheep.clear(); });
            without("no glows", [](frame::FrameData& f) { f.glows.clear(); });
            without("no sprites", [](frame::FrameData& f) { f.sprites.clear(); });
            without("the plate and its cloud shadows alone", bare);
            without("the plate alone with the frame's uniforms", [&](frame::FrameData& f) {
                bare(f);
                f.uniforms.counts.x = 0;
            });
        }
    }
}
BENCHMARK(BM_ComposedFrameAgainstPlate)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- The main loop during a bake ----

void BM_MainLoopDuringABake(benchmark::State& state) {
    platform::QtRunLoop& loop = mainLoop();
    auto gpu = headless(render::CompositionPath::automatic);
    if (!gpu) {
        state.SkipWithError("no GL 4.5 context");
        return;
    }
    render::PlateCache::setRoot(scratch() / "loop-plates");
    const render::BakeSettings settings{smallWidth, smallHeight, 2, 7, false};
    for (auto _ : state) {
        wallpaper::GpuMeadowBakery bakery(gpu, loop);
        std::shared_ptr<wallpaper::MeadowBake> bake = bakery.start(settings, scene::Theme::golden());
        Clock::time_point last = Clock::now();
        double worst = 0;
        const auto tick = loop.every(0.05, [&] {
            const auto now = Clock::now();
            worst = std::max(worst, seconds(now - last));
            last = now;
        });
        std::function<void()> next = [&] {
            if (!bake->isComplete()) bake->encodePass([&] { loop.after(0.006, next); });
        };
        const auto t0 = Clock::now();
        next();
        const double ask = seconds(Clock::now() - t0);
        last = Clock::now();
        runUntil([&] { return bake->isComplete(); }, 120s);
        loop.cancel(tick);
        state.SetIterationTime(seconds(Clock::now() - t0));
        figures()["bake thread: worst 50 ms timer gap (s)"] = worst;
        figures()["bake thread: asking for a pass (s)"] = ask;

        // As it was: the pass encoded on the main thread holds the loop for as long as its vertex work takes.
        render::Baker baker(gpu, settings, scene::Theme::golden());
        baker.encode(1)->waitUntilCompleted();
        const auto t1 = Clock::now();
        auto buffer = baker.encode(1);
        const double encode = seconds(Clock::now() - t1);
        buffer->waitUntilCompleted();
        figures()["main-thread bake: loop held per pass (s)"] = encode;
    }
}
BENCHMARK(BM_MainLoopDuringABake)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
} // namespace fernlow

int main(int argc, char** argv) {
    // As the program does (src/App/main.cpp).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    if (argc > 1 && std::string(argv[1]) == fernlow::seedFlag) return fernlow::seedPlates(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nMeadow light, on %s:\n", [] {
        static std::string renderer;
        if (auto gpu = fernlow::render::GPU::makeHeadless()) renderer = gpu.value()->capabilities().renderer;
        return renderer.c_str();
    }());
    for (const auto& [name, value] : fernlow::figures()) std::printf("  %-45s %10.4f\n", name.c_str(), value);
    std::printf("  %-45s %10.4f\n", "peak MiB (whole run)", fernlow::peakMiB());
    std::error_code ignored;
    std::filesystem::remove_all(fernlow::scratch(), ignored);
    return 0;
}
