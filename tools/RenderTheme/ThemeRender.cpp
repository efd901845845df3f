/*
 * Turns command-line words into render options, then bakes and composes the chosen themes without
 * a window and writes each picture as a PNG. Parsing only fills in options and touches no file;
 * the rendering works through the themes one after another on a single GPU context, compositor and
 * target texture. For each theme a baked meadow comes from the plate cache or from a fresh bake, a
 * live scene is stepped forward to the wanted moment, and the two are composed, read back and
 * saved. Failures travel back as error results, and the first one ends the run, leaving pictures
 * already written in place.
 */
#include "RenderTheme/ThemeRender.h"

#include "Render/Bake/Baker.h"
#include "Render/Gpu/CommandBuffer.h"
#include "Render/Compose/Compositor.h"
#include "Render/Gpu/GPU.h"
#include "Render/Gpu/PixelFormat.h"
#include "Render/Bake/PlateCache.h"
#include "Render/Gpu/Texture.h"
#include "Scene/Live/LiveScene.h"
#include "Scene/Factory/SceneFactory.h"
#include "SceneBase/Theme.h"

#include <png.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

namespace fernlow::tools {

namespace {

platform::Error failure(std::string message) { return platform::Error(std::move(message)); }

// Accepts text only if the number uses all of it: "640" passes, while "640px" stops after 3 of 5
// characters and is refused. std::stoi throws on text without digits and on values beyond int,
// which also ends as false. On failure the target keeps its old value.
bool readInt(const std::string& text, int& into) {
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used);
        if (used != text.size()) return false;
        into = value;
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

std::string ThemeRenderOptions::usage() {
    return "usage: fernlow-render-theme [--theme ID]... [--size WxH] [--passes N] [--seconds S] [--seed N]\n"
           "                            [--gallery] [--plate] [--cache DIR] [--out DIR]\n"
           "Bakes and composes each theme (every theme without --theme) and writes OUT/ID-WxH.png.\n";
}

platform::Result<ThemeRenderOptions> ThemeRenderOptions::parse(const std::vector<std::string>& arguments) {
    ThemeRenderOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Steps the loop index onto the value, so that the loop does not read it again as an
        // option. At the end of the list it gives null and leaves the index alone.
        auto next = [&]() -> const std::string* { return i + 1 < arguments.size() ? &arguments[++i] : nullptr; };
        if (a == "--gallery") {
            options.gallery = true;
        } else if (a == "--plate") {
            options.writePlate = true;
        } else if (a == "--theme" || a == "--size" || a == "--passes" || a == "--seconds" || a == "--seed" ||
                   a == "--out" || a == "--cache") {
            const std::string* value = next();
            if (!value) return failure(a + " needs a value");
            if (a == "--theme") {
                // "all" adds nothing to the list, because renderThemes takes an empty list to mean
                // every theme.
                if (*value != "all") {
                    const scene::Theme& named = scene::Theme::named(*value);
                    // The lookup returns a reference and so has no null to report a miss with;
                    // comparing ids is what catches an unknown name.
                    if (named.id != *value) return failure("no theme named \"" + *value + "\"");
                    options.themes.push_back(*value);
                }
            } else if (a == "--size") {
                const std::size_t x = value->find('x');
                int w = 0, h = 0;
                // "640x360" splits at index 3 into "640" and "360". Only the first x splits, so
                // "640x360x2" leaves "360x2", which readInt refuses.
                if (x == std::string::npos || !readInt(value->substr(0, x), w) || !readInt(value->substr(x + 1), h) ||
                    w < 16 || h < 16 || w > 8192 || h > 8192) {
                    return failure("--size wants WIDTHxHEIGHT, each 16 to 8192 pixels");
                }
                options.width = w;
                options.height = h;
            } else if (a == "--passes") {
                if (!readInt(*value, options.passes) || options.passes < 1 || options.passes > 256) {
                    return failure("--passes wants 1 to 256");
                }
            } else if (a == "--seconds") {
                try {
                    options.seconds = std::stof(*value);
                } catch (...) {
                    return failure("--seconds wants a number");
                }
                // Written as a negated range so that NaN, which std::stof accepts and which fails
                // both comparisons, is refused too.
                if (!(options.seconds >= 0 && options.seconds <= 600)) return failure("--seconds wants 0 to 600");
            } else if (a == "--seed") {
                int seed = 0;
                // Negative seeds are refused before the cast to unsigned, which would turn -1 into
                // a huge value.
                if (!readInt(*value, seed) || seed < 0) return failure("--seed wants a whole number");
                options.seed = static_cast<std::uint64_t>(seed);
            } else if (a == "--out") {
                options.out = *value;
            } else {
                options.plateCache = std::filesystem::path(*value);
            }
        } else {
            return failure("unknown argument \"" + a + "\"");
        }
    }
    return options;
}

// Expects tightly packed rows, top row first, four bytes a pixel. Alpha is dropped and the file
// holds 8-bit RGB.
platform::Result<void> writeBgraPng(const std::vector<std::uint8_t>& bgra, int width, int height,
                                    const std::filesystem::path& path) {
    if (width <= 0 || height <= 0 || bgra.size() < static_cast<std::size_t>(width) * height * 4) {
        return failure("the picture holds fewer pixels than its size says");
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return platform::Error::system("cannot write " + path.string(), errno);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return failure("libpng could not start");
    }
    // Built before setjmp, so that a jump back out of libpng does not skip the vector's
    // construction or destructor.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    // setjmp gives 0 on the first pass; a libpng error in the calls below jumps back here with
    // another value, and this branch then releases the structs and the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return failure("libpng failed writing " + path.string());
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // At width 640, pixel x = 2, y = 1 starts at byte (640 + 2) * 4 = 2568; its red, at
            // 2570, goes to row byte 6.
            const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
            row[static_cast<std::size_t>(x) * 3 + 0] = bgra[at + 2];
            row[static_cast<std::size_t>(x) * 3 + 1] = bgra[at + 1];
            row[static_cast<std::size_t>(x) * 3 + 2] = bgra[at + 0];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still buffers, so a full disk may show up only here.
    if (std::fclose(file) != 0) return platform::Error::system("cannot finish " + path.string(), errno);
    return {};
}

platform::Result<std::vector<RenderedTheme>> renderThemes(const ThemeRenderOptions& options) {
    auto made = render::GPU::makeHeadless();
    if (!made) return failure("no headless OpenGL 4.5 context: " + made.error().message);
    std::shared_ptr<render::GPU> gpu = std::move(made).value();
    std::error_code error;
    std::filesystem::create_directories(options.out, error);
    if (error) return failure("cannot make " + options.out.string() + ": " + error.message());
    if (options.plateCache) render::PlateCache::setRoot(*options.plateCache);

    std::vector<const scene::Theme*> themes;
    if (options.themes.empty()) {
        for (const scene::Theme& theme : scene::Theme::all()) themes.push_back(&theme);
    } else {
        for (const std::string& id : options.themes) themes.push_back(&scene::Theme::named(id));
    }

    render::Compositor compositor(gpu, render::PixelFormat::bgra8UnormSrgb);
    auto into = gpu->texture(render::PixelFormat::bgra8UnormSrgb, options.width, options.height,
                             render::TextureUsage::shaderRead | render::TextureUsage::renderTarget, "drawable");
    // Waits for the GPU before reading back, which lets every picture share the one target. Its
    // BGRA format is the byte order writeBgraPng expects.
    auto compose = [&](const frame::FrameData& frame, const render::Meadow& meadow) {
        auto commands = gpu->queue().commandBuffer();
        compositor.draw(frame, meadow, into, *commands);
        commands->commit();
        commands->waitUntilCompleted();
        return into->read(0);
    };

    std::vector<RenderedTheme> written;
    for (const scene::Theme* theme : themes) {
        // The same settings serve the cache lookup, the bake and the store, so a stored meadow is
        // looked up by what it was baked with.
        const render::BakeSettings settings{options.width, options.height, options.passes, 7, options.gallery};
        const auto started = std::chrono::steady_clock::now();
        std::optional<render::Meadow> meadow;
        if (options.plateCache) meadow = render::PlateCache::load(*gpu, settings, *theme);
        if (!meadow) {
            render::Baker baker(gpu, settings, *theme);
            while (!baker.isComplete()) {
                auto commands = baker.encode(1);
                if (!commands) return failure("the bake of " + theme->id + " gave no command buffer");
                commands->waitUntilCompleted();
            }
            // Checked before the meadow is taken, so that a failed bake is neither composed nor
            // stored in the cache.
            if (!baker.isSound()) return failure("the bake of " + theme->id + " went wrong");
            meadow = baker.meadow();
            if (options.plateCache) {
                render::PlateCache::store(*meadow, settings, *theme);
                render::PlateCache::io().waitUntilIdle();
            }
        }
        RenderedTheme result;
        result.theme = theme->id;
        // Covers the cache lookup and, after a bake, the storing as well, but not the scene steps
        // or the composing.
        result.bakeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        auto scene = scene::makeLiveScene({static_cast<float>(options.width), static_cast<float>(options.height)},
                                          *theme, options.seed);
        // Time advances in fixed steps of 1/30 s: 2.5 seconds make 75 steps, and 0 leaves the
        // scene as made. Rounding keeps a product just under a whole number from losing a step.
        const int steps = static_cast<int>(std::lround(options.seconds * 30.0f));
        for (int i = 0; i < steps; ++i) scene->step(1.0f / 30.0f);
        const std::string stem = theme->id + "-" + std::to_string(options.width) + "x" + std::to_string(options.height);
        result.frame = options.out / (stem + ".png");
        if (auto wrote = writeBgraPng(compose(scene->frame(1.0f), *meadow), options.width, options.height, result.frame);
            !wrote) {
            return wrote.error();
        }
        if (options.writePlate) {
            result.plate = options.out / (stem + "-plate.png");
            // A default-made frame takes the place of the live scene's, so this picture shows the
            // meadow without that scene's state.
            if (auto wrote = writeBgraPng(compose(frame::FrameData{}, *meadow), options.width, options.height,
                                          *result.plate);
                !wrote) {
                return wrote.error();
            }
        }
        written.push_back(std::move(result));
    }
    return written;
}

} // namespace fernlow::tools
