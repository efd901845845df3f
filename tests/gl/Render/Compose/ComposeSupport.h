#pragma once

#include "Render/Bake/Baker.h"
#include "Render/Gpu/CommandBuffer.h"
#include "Render/Compose/Compositor.h"
#include "Render/Gpu/GPU.h"
#include "Render/Bake/Meadow.h"
#include "Render/Bake/PlateCache.h"
#include "Render/Gpu/Texture.h"

#include "Frame/FrameData.h"
#include "SceneBase/Theme.h"
#include "Scene/Live/LiveScene.h"
#include "Scene/Factory/SceneFactory.h"

#include "gl/Render/PngOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fernlow::render::testing {

// The themes a look test runs over, each test named after its theme's id.
inline auto everyTheme() {
    return ::testing::Values(&scene::Theme::golden(), &scene::Theme::meadowDusk(), &scene::Theme::firstSnow(),
                             &scene::Theme::snowDusk(), &scene::Theme::noel(), &scene::Theme::day());
}
inline std::string themeName(const ::testing::TestParamInfo<const scene::Theme*>& info) {
    std::string name = info.param->id;
    for (char& c : name) if (c == '-') c = '_';
    return name;
}

// One headless context for the composition tests: making a context, compiling the pipelines and baking the plates
// are the slow parts, so all three are done once. The deep path is asked for, since the software rasteriser of the
// tests would otherwise take the flat one.
inline std::shared_ptr<GPU> composeGpu() {
    static std::shared_ptr<GPU> gpu = [] {
        GPU::Options options;
        options.path = CompositionPath::deep;
        auto made = GPU::makeHeadless(options);
        if (!made) ADD_FAILURE() << "no GL 4.5 context: " << made.error().message;
        return made ? std::move(made).value() : nullptr;
    }();
    return gpu;
}

inline Compositor& composeCompositor() {
    static Compositor compositor(composeGpu(), PixelFormat::bgra8UnormSrgb);
    return compositor;
}

// A second context that composes flat, as the program does on a software rasteriser: no 4-sample set, no live
// blades, and plates baked for it.
inline std::shared_ptr<GPU> flatGpu() {
    static std::shared_ptr<GPU> gpu = [] {
        GPU::Options options;
        options.path = CompositionPath::flat;
        auto made = GPU::makeHeadless(options);
        if (!made) ADD_FAILURE() << "no GL 4.5 context: " << made.error().message;
        return made ? std::move(made).value() : nullptr;
    }();
    return gpu;
}

inline Compositor& flatCompositor() {
    static Compositor compositor(flatGpu(), PixelFormat::bgra8UnormSrgb);
    return compositor;
}

inline std::shared_ptr<GPU> gpuOf(CompositionPath path) {
    return path == CompositionPath::flat ? flatGpu() : composeGpu();
}

// A plate set of a theme, baked on first use with few passes (live blades included); small plates are baked like
// gallery previews, which is quicker and looks the same at their size. With
// FERNLOW_COMPOSE_PLATES naming a folder, plate sets are kept there between runs, to look at many frames quickly.
inline const Meadow& bakedMeadow(const scene::Theme& theme, int width, int height, int passes = 1,
                                 CompositionPath path = CompositionPath::deep) {
    static std::map<std::string, Meadow> meadows;
    const std::shared_ptr<GPU> gpu = gpuOf(path);
    const std::string key = theme.id + "-" + std::to_string(width) + "x" + std::to_string(height) + "-" +
                            std::to_string(passes) + (path == CompositionPath::flat ? "-flat" : "");
    auto found = meadows.find(key);
    if (found != meadows.end()) return found->second;
    BakeSettings settings{width, height, passes, 7, width <= 640};
    const char* kept = std::getenv("FERNLOW_COMPOSE_PLATES");
    if (kept) {
        PlateCache::setRoot(std::filesystem::path(kept));
        if (std::optional<Meadow> loaded = PlateCache::load(*gpu, settings, theme)) {
            return meadows.emplace(key, *loaded).first->second;
        }
    }
    Baker baker(gpu, settings, theme);
    while (!baker.isComplete()) {
        auto commands = baker.encode(1);
        if (!commands) {
            ADD_FAILURE() << "the bake gave no command buffer";
            break;
        }
        commands->waitUntilCompleted();
    }
    const Meadow& meadow = meadows.emplace(key, baker.meadow()).first->second;
    if (kept) {
        PlateCache::store(meadow, settings, theme);
        PlateCache::io().waitUntilIdle();
    }
    return meadow;
}

// A plate set drawn by hand, for the tests of the passes and draws: a sky-blue top half over a green bottom half
// (the plate leaves the live blades all the ground), a field whose ground lies 5 to 60 m ahead in full sun, and a
// few live blades 10, 18 and 30 m ahead, so that all three blade runs exist.
inline Meadow handMadeMeadow(int width, int height, bool withBlades = true) {
    const GPU& gpu = *composeGpu();
    Meadow meadow;
    meadow.plate = Baker::makePlate(gpu, width, height);
    std::vector<std::uint8_t> plate(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &plate[(static_cast<std::size_t>(y) * width + x) * 4];
            const bool sky = y < height / 2;
            p[0] = sky ? 230 : 40;  // b
            p[1] = sky ? 190 : 150; // g
            p[2] = sky ? 140 : 60;  // r
            p[3] = 0;
        }
    }
    meadow.plate->replace(0, plate);
    meadow.field = Baker::makeField(gpu, width, height);
    const int fw = meadow.field->width(), fh = meadow.field->height();
    std::vector<std::uint16_t> field(static_cast<std::size_t>(fw) * fh * 4);
    auto half = [](float v) -> std::uint16_t {
        // Small positive and negative values only: enough for a test field.
        if (v == 0) return 0;
        const std::uint16_t sign = v < 0 ? 0x8000 : 0;
        v = std::fabs(v);
        int exponent = 0;
        const float mantissa = std::frexp(v, &exponent); // v = mantissa * 2^exponent, mantissa in [0.5, 1)
        const int e = exponent - 1 + 15;
        const auto m = static_cast<std::uint16_t>(std::lround((mantissa * 2 - 1) * 1024)) & 0x3FF;
        return static_cast<std::uint16_t>(sign | (e << 10) | m);
    };
    for (int y = 0; y < fh; ++y) {
        for (int x = 0; x < fw; ++x) {
            const float v = (y + 0.5f) / fh, u = (x + 0.5f) / fw;
            const float depth = 60.0f - 55.0f * v;
            std::uint16_t* p = &field[(static_cast<std::size_t>(y) * fw + x) * 4];
            p[0] = half((u - 0.5f) * depth);
            p[1] = half(-depth);
            p[2] = half(depth);
            p[3] = half(1.0f);
        }
    }
    std::vector<std::uint8_t> fieldBytes(field.size() * 2);
    std::memcpy(fieldBytes.data(), field.data(), fieldBytes.size());
    meadow.field->replace(0, fieldBytes);
    if (withBlades) {
        std::vector<std::uint8_t> records;
        auto word = [&](std::uint32_t w) {
            for (int i = 0; i < 4; ++i) records.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
        };
        auto bits = [](float f) {
            std::uint32_t w;
            std::memcpy(&w, &f, 4);
            return w;
        };
        for (float distance : {10.0f, 18.0f, 30.0f}) {
            word(bits(0.0f));
            word(bits(0.0f));
            word(bits(-distance));
            word(1u | (std::uint32_t(half(0.3f)) << 16));
            word(half(0.01f) | (std::uint32_t(half(0.2f)) << 16));
            word(half(1.0f));
            word(0x80406020u);
            word(0xFF60C060u);
            word(half(1.0f));
            word(bits(distance));
        }
        meadow.blades = LiveBlades::make(gpu, records, BakeSettings{width, height, 1, 7, false}, scene::Theme::golden());
    }
    return meadow;
}

// A frame with no scene in it, lit by the golden theme's sprite lights and a low sun: the draw and damage tests add
// the sheep and clouds they look at.
inline frame::FrameData litFrame(int width, int height) {
    frame::FrameData frame;
    frame::FrameUniforms& u = frame.uniforms;
    u.viewport = {static_cast<float>(width), static_cast<float>(height), 1.0f / static_cast<float>(width),
                  1.0f / static_cast<float>(height)};
    const scene::Theme& golden = scene::Theme::golden();
    u.lightWarm = {golden.spriteWarm.x, golden.spriteWarm.y, golden.spriteWarm.z, 1};
    u.lightCool = {golden.spriteCool.x, golden.spriteCool.y, golden.spriteCool.z, 1};
    u.bounce = {golden.spriteBounce.x, golden.spriteBounce.y, golden.spriteBounce.z, 1};
    u.sunScreen = {0.8f, 0.55f, 0.2f, 1};
    u.wind = {0.94f, 0.34f, 1, 2.4f};
    return frame;
}

// A grown sheep standing at a point of the picture, `ppm` pixels to its metre, facing right.
inline frame::SheepInstance sheepAt(float x, float y, float ppm) {
    frame::SheepInstance s{};
    s.place = {x, y, ppm, 0};
    s.pose = {1, 0, 0, 0};
    s.state = {0, 1, 1, 0.3f};
    s.extra = {0.1f, 0.4f, 0, 0};
    s.tint = {0.95f, 0.93f, 0.9f, 0};
    s.depth = {0.5f, 0.45f, 0, 0};
    return s;
}

// A still cloud over a box of the picture, drawn from the one puff at `firstPuff`.
inline frame::CloudInstance cloudOver(float x0, float y0, float x1, float y1, int firstPuff) {
    frame::CloudInstance c{};
    c.rect = {x0, y0, x1, y1};
    c.shape = {static_cast<float>(firstPuff), 1, 0, 0};
    c.look = {2, 1, 0.5f, (x1 - x0) / 2};
    c.anim = {0, 0, 0, 0};
    c.origin = {(x0 + x1) / 2, (y0 + y1) / 2, (y1 - y0) / 2, 0};
    return c;
}

inline std::shared_ptr<Texture> drawable(int width, int height, const GPU& gpu = *composeGpu()) {
    return gpu.texture(PixelFormat::bgra8UnormSrgb, width, height,
                                 TextureUsage::shaderRead | TextureUsage::renderTarget, "drawable");
}

// Draws one frame and waits for it; returns the drawable's BGRA bytes.
inline std::vector<std::uint8_t> compose(Compositor& compositor, const frame::FrameData& frame, const Meadow& meadow,
                                         const std::shared_ptr<Texture>& into) {
    auto commands = compositor.gpu()->queue().commandBuffer();
    compositor.draw(frame, meadow, into, *commands);
    commands->commit();
    commands->waitUntilCompleted();
    return into->read(0);
}

// A real pasture scene of the theme, stepped for a while so that its clouds and sheep have settled into motion.
inline std::unique_ptr<scene::LiveScene> steppedScene(const scene::Theme& theme, int width, int height,
                                                      float seconds = 3.0f, std::uint64_t seed = 11) {
    auto scene = scene::makeLiveScene({static_cast<float>(width), static_cast<float>(height)}, theme, seed);
    const int steps = static_cast<int>(std::lround(seconds * 30.0f));
    for (int i = 0; i < steps; ++i) scene->step(1.0f / 30.0f);
    return scene;
}

struct Rgb {
    double r = 0, g = 0, b = 0;
    double luma() const { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }
};

inline Rgb pixelAt(const std::vector<std::uint8_t>& bgra, int width, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {static_cast<double>(bgra[at + 2]), static_cast<double>(bgra[at + 1]), static_cast<double>(bgra[at])};
}

// The mean colour of a box of pixels, clipped to the picture.
inline Rgb meanOf(const std::vector<std::uint8_t>& bgra, int width, int height, int x0, int y0, int x1, int y1) {
    Rgb sum;
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) {
            const Rgb p = pixelAt(bgra, width, x, y);
            sum.r += p.r;
            sum.g += p.g;
            sum.b += p.b;
            ++n;
        }
    }
    if (n > 0) {
        sum.r /= n;
        sum.g /= n;
        sum.b /= n;
    }
    return sum;
}

// The share of pixels that differ between two pictures by more than `threshold` in any channel, within a box.
inline double changedShare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width,
                           int height, int x0, int y0, int x1, int y1, int threshold = 6) {
    int changed = 0, n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
            bool differs = false;
            for (int c = 0; c < 3; ++c) differs = differs || std::abs(int(a[at + c]) - int(b[at + c])) > threshold;
            changed += differs ? 1 : 0;
            ++n;
        }
    }
    return n > 0 ? static_cast<double>(changed) / n : 0.0;
}

// Writes BGRA bytes as an opaque PNG into the build's test-output folder, for a person to look at.
inline void writePng(const std::vector<std::uint8_t>& bgra, int w, int h, const std::string& name) {
    writeBgraPng(bgra, w, h, std::filesystem::path(FERNLOW_TEST_OUTPUT) / "compose" / (name + ".png"));
}

// Writes a box of a picture, enlarged `zoom` times, for a close look at the detail of a frame.
inline void writeCrop(const std::vector<std::uint8_t>& bgra, int w, int h, int x0, int y0, int cw, int ch, int zoom,
                      const std::string& name) {
    x0 = std::clamp(x0, 0, std::max(w - cw, 0));
    y0 = std::clamp(y0, 0, std::max(h - ch, 0));
    cw = std::min(cw, w);
    ch = std::min(ch, h);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(cw * zoom) * static_cast<std::size_t>(ch * zoom) * 4);
    for (int y = 0; y < ch * zoom; ++y) {
        for (int x = 0; x < cw * zoom; ++x) {
            const std::size_t from = (static_cast<std::size_t>(y0 + y / zoom) * static_cast<std::size_t>(w) +
                                      static_cast<std::size_t>(x0 + x / zoom)) * 4;
            const std::size_t to = (static_cast<std::size_t>(y) * static_cast<std::size_t>(cw * zoom) + static_cast<std::size_t>(x)) * 4;
            for (int c = 0; c < 4; ++c) out[to + static_cast<std::size_t>(c)] = bgra[from + static_cast<std::size_t>(c)];
        }
    }
    writePng(out, cw * zoom, ch * zoom, name);
}

// Writes a premultiplied sRGB RGBA bitmap over a plain background as an opaque PNG.
inline void writePortraitPng(const std::vector<std::uint8_t>& rgba, int w, int h, const std::string& name,
                             std::uint8_t background = 200) {
    std::vector<std::uint8_t> bgra(rgba.size());
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const int a = rgba[i + 3];
        for (int c = 0; c < 3; ++c) {
            const int over = rgba[i + static_cast<std::size_t>(c)] + background * (255 - a) / 255;
            bgra[i + 2 - static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(std::min(over, 255));
        }
        bgra[i + 3] = 255;
    }
    writePng(bgra, w, h, name);
}

} // namespace fernlow::render::testing
