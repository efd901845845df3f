// fernlow_make_welcome_meadows OUT: bakes the welcome meadow's ready-made plate sets into OUT (the resource folder
// "Welcome/Meadows" of the build), for both composition paths, and loads each back as the program will, so that a
// set the program could not read never ships. Run by the build, headless.
//
// A machine without a usable OpenGL context makes no sets and says so: the welcome meadow then bakes its own on
// first use, which is slower but whole.

#include "App/Welcome/WelcomePlates.h"
#include "Render/Bake/Baker.h"
#include "Render/Gpu/GPU.h"
#include "Render/Bake/PlateCache.h"
#include "SceneBase/Theme.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fernlow::app::WelcomePlates;
using namespace fernlow;

int fail(const std::string& message) {
    std::fprintf(stderr, "fernlow_make_welcome_meadows: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return fail("usage: fernlow_make_welcome_meadows OUT");
    const fs::path out = argv[1];
    std::error_code error;
    fs::create_directories(out, error);
    if (error) return fail("cannot make " + out.string() + ": " + error.message());
    // The cache writes into a folder of its own first; only sets that load back are moved into OUT.
    const fs::path scratch = out.parent_path() / ".welcome-meadows";
    fs::remove_all(scratch, error);
    render::PlateCache::setRoot(scratch);
    const render::BakeSettings settings = WelcomePlates::settings();
    const auto started = std::chrono::steady_clock::now();
    int made = 0;

    for (const render::CompositionPath path : {render::CompositionPath::flat, render::CompositionPath::deep}) {
        render::GPU::Options options;
        options.path = path;
        auto gpu = render::GPU::makeHeadless(options);
        if (!gpu) {
            std::fprintf(stderr, "fernlow_make_welcome_meadows: no headless OpenGL context (%s); the welcome meadow "
                                 "will bake its own\n", gpu.error().message.c_str());
            return 0;
        }
        const bool whole = !render::Baker::leavesLiveZone(*gpu.value());
        if (path == render::CompositionPath::deep && whole) {
            // This context cannot take the deep path; a machine that can bakes that set itself.
            continue;
        }
        for (const std::string_view id : WelcomePlates::themes) {
            const scene::Theme& theme = scene::Theme::named(id);
            const auto bakeStarted = std::chrono::steady_clock::now();
            render::Baker baker(gpu.value(), settings, theme);
            while (!baker.isComplete()) {
                auto commands = baker.encode(1);
                if (!commands) return fail("the bake of " + theme.id + " gave no command buffer");
                commands->waitUntilCompleted();
            }
            if (!baker.isSound()) return fail("the bake of " + theme.id + " went wrong");
            if (!render::PlateCache::store(baker)) return fail("the bake of " + theme.id + " could not be stored");
            render::PlateCache::io().waitUntilIdle();

            const std::string base = render::PlateCache::baseName(settings, theme, whole);
            const fs::path from = scratch / "plates";
            std::vector<fs::path> files;
            for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
                if (entry.path().stem().string() == base) files.push_back(entry.path());
            }
            for (const fs::path& file : files) {
                fs::rename(file, out / file.filename(), error);
                if (error) return fail("cannot move " + file.string() + ": " + error.message());
                // The cache keeps its files to their owner; resources are read by everyone.
                fs::permissions(out / file.filename(),
                                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                    fs::perms::others_read,
                                error);
            }
            // The check the welcome meadow makes when it reads them.
            std::optional<render::Meadow> loaded = render::PlateCache::load(*gpu.value(), settings, theme, out);
            if (!loaded) return fail("the set " + base + " does not load back");
            if (!loaded->blades && !loaded->holdsLiveZone) return fail("the set " + base + " has no live blades");
            std::printf("welcome meadow %s baked in %.1f s\n", base.c_str(),
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - bakeStarted).count());
            ++made;
        }
    }
    fs::remove_all(scratch, error);
    std::printf("%d welcome meadows in %.1f s\n", made,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return 0;
}
