// Draws the renderer's optional pictures into a resource folder at build time:
// - Fleece.rgba: 512 x 512 texels of 8-bit RGBA, rows top to bottom, with no header. A tiling field of wool curls:
//   red is the height of the curls, green the shading of their crowns, blue a fine fuzz, alpha the curls' cover.
// - Lodge.png: a snow-roofed log lodge with one lit window, on a transparent ground, 256 x 256.
// Both are drawn from fixed seeds, so every build makes the same bytes.
//
// Usage: fernlow_make_pictures FOLDER

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double pi = 3.14159265358979323846;

std::uint64_t mix64(std::uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double hash01(std::uint64_t a, std::uint64_t b, std::uint64_t salt) {
    return static_cast<double>(mix64(a * 0x100000001B3ull ^ mix64(b ^ (salt << 32))) >> 11) * 0x1p-53;
}

double smooth(double x) {
    double c = std::clamp(x, 0.0, 1.0);
    return c * c * (3 - 2 * c);
}

// Value noise on a lattice of `cells` cells that wraps around the unit square.
double tilingNoise(double u, double v, int cells, std::uint64_t salt) {
    double x = u * cells, y = v * cells;
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    double fx = smooth(x - x0), fy = smooth(y - y0);
    auto at = [&](int i, int j) {
        return hash01(static_cast<std::uint64_t>(((i % cells) + cells) % cells),
                      static_cast<std::uint64_t>(((j % cells) + cells) % cells), salt);
    };
    double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
    double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
    return top + (bottom - top) * fy;
}

std::uint8_t byte(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value * 255.0), 0L, 255L));
}

std::vector<std::uint8_t> drawFleece() {
    constexpr int size = 512;
    constexpr int cells = 16; // curls on a jittered 16 x 16 grid
    std::vector<std::uint8_t> texels(size * size * 4);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            double u = (column + 0.5) / size, v = (row + 0.5) / size;
            double gx = u * cells, gy = v * cells;
            int cx = static_cast<int>(gx), cy = static_cast<int>(gy);
            double height = 0, crown = 0, cover = 0;
            // The nearest curls of the neighbouring cells, wrapping at the edges so that the texture tiles.
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    int i = cx + dx, j = cy + dy;
                    auto wi = static_cast<std::uint64_t>((i + cells) % cells);
                    auto wj = static_cast<std::uint64_t>((j + cells) % cells);
                    double px = i + 0.2 + 0.6 * hash01(wi, wj, 1);
                    double py = j + 0.2 + 0.6 * hash01(wi, wj, 2);
                    double radius = 0.55 + 0.25 * hash01(wi, wj, 3);
                    double ox = gx - px, oy = gy - py;
                    double d = std::sqrt(ox * ox + oy * oy) / radius;
                    if (d >= 1) continue;
                    // A curl is a dome with a spiral groove winding into its centre.
                    double angle = std::atan2(oy, ox) + 2 * pi * hash01(wi, wj, 4);
                    double groove = 0.5 + 0.5 * std::cos(angle + d * 9.0);
                    double dome = std::sqrt(1 - d * d);
                    double h = dome * (0.75 + 0.25 * groove);
                    if (h > height) {
                        height = h;
                        crown = smooth((oy / radius + 0.6) / 1.2) * dome;
                    }
                    cover = std::max(cover, 1 - smooth((d - 0.8) / 0.2));
                }
            }
            double fuzz = 0.6 * tilingNoise(u, v, 64, 5) + 0.4 * tilingNoise(u, v, 128, 6);
            std::uint8_t* texel = &texels[(static_cast<std::size_t>(row) * size + column) * 4];
            texel[0] = byte(height);
            texel[1] = byte(1 - 0.6 * crown);
            texel[2] = byte(fuzz);
            texel[3] = byte(cover);
        }
    }
    return texels;
}

struct Colour {
    double r, g, b, a;
};

// Straight-alpha "over" of one colour onto a pixel.
void over(Colour& pixel, Colour paint) {
    double a = paint.a + pixel.a * (1 - paint.a);
    if (a <= 0) {
        pixel = {0, 0, 0, 0};
        return;
    }
    pixel.r = (paint.r * paint.a + pixel.r * pixel.a * (1 - paint.a)) / a;
    pixel.g = (paint.g * paint.a + pixel.g * pixel.a * (1 - paint.a)) / a;
    pixel.b = (paint.b * paint.a + pixel.b * pixel.a * (1 - paint.a)) / a;
    pixel.a = a;
}

// The lodge at one point of the picture (x right, y down, both 0..1).
Colour lodgeAt(double x, double y) {
    Colour pixel{0, 0, 0, 0};
    const double wallTop = 0.50, wallBottom = 0.86, wallLeft = 0.20, wallRight = 0.80;
    // Chimney, behind the roof.
    if (x > 0.62 && x < 0.70 && y > 0.18 && y < 0.40) over(pixel, {0.42, 0.30, 0.26, 1});
    if (x > 0.61 && x < 0.71 && y > 0.16 && y < 0.19) over(pixel, {0.93, 0.95, 0.98, 1});
    // Log walls: horizontal logs with rounded shading and dark seams.
    if (x > wallLeft && x < wallRight && y > wallTop && y < wallBottom) {
        double log = (y - wallTop) / (wallBottom - wallTop) * 7;
        double within = log - std::floor(log);
        double round = std::sin(within * pi);
        double grain = 0.06 * tilingNoise(x, y * 0.2, 24, 11);
        over(pixel, {0.38 * (0.6 + 0.4 * round) + grain, 0.22 * (0.6 + 0.4 * round) + grain * 0.6,
                     0.12 * (0.6 + 0.4 * round), 1});
        // Log ends stick out at the corners.
        for (double corner : {wallLeft, wallRight}) {
            double ex = (x - corner) / 0.03, ey = (within - 0.5) / 0.45;
            if (ex * ex + ey * ey < 1) over(pixel, {0.62, 0.46, 0.30, 1});
        }
    }
    // Door.
    if (x > 0.28 && x < 0.40 && y > 0.64 && y < wallBottom) over(pixel, {0.24, 0.13, 0.07, 1});
    // Window with a warm lamp behind it, and its cross bars.
    if (x > 0.52 && x < 0.70 && y > 0.60 && y < 0.74) {
        double glow = 1 - 0.35 * std::hypot((x - 0.61) / 0.09, (y - 0.67) / 0.07);
        over(pixel, {1.0, 0.78 * glow + 0.1, 0.38 * glow, 1});
        if (std::abs(x - 0.61) < 0.008 || std::abs(y - 0.67) < 0.008) over(pixel, {0.26, 0.15, 0.08, 1});
    }
    // Roof: a wide triangle over the walls, with a thick snow cap along its slopes.
    double roofPeak = 0.22, roofEave = 0.54;
    double halfWidth = 0.38 * (y - roofPeak) / (roofEave - roofPeak);
    if (y > roofPeak && y < roofEave && std::abs(x - 0.5) < halfWidth) {
        over(pixel, {0.30, 0.16, 0.12, 1});
        double fromEdge = halfWidth - std::abs(x - 0.5);
        double snow = 0.05 + 0.02 * tilingNoise(x, 0, 12, 21);
        if (fromEdge < snow || y < roofPeak + 0.05) over(pixel, {0.94, 0.96, 1.0, 1});
    }
    // Snow drift along the foot of the walls.
    double drift = 0.86 + 0.02 * std::sin(x * 17) + 0.015 * tilingNoise(x, 0, 9, 31);
    if (y > drift - 0.02 && y < 0.92 && x > 0.10 && x < 0.90) {
        double edge = std::min(x - 0.10, 0.90 - x) / 0.06;
        over(pixel, {0.92, 0.95, 1.0, std::clamp(edge, 0.0, 1.0)});
    }
    return pixel;
}

std::vector<std::uint8_t> drawLodge(int size) {
    constexpr int samples = 4; // 4 x 4 samples a pixel, for smooth edges
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    Colour c = lodgeAt((column + (sx + 0.5) / samples) / size, (row + (sy + 0.5) / samples) / size);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            std::uint8_t* pixel = &pixels[(static_cast<std::size_t>(row) * size + column) * 4];
            // Back to straight alpha, as PNG stores it.
            pixel[0] = byte(a > 0 ? r / a : 0);
            pixel[1] = byte(a > 0 ? g / a : 0);
            pixel[2] = byte(a > 0 ? b / a : 0);
            pixel[3] = byte(a / (samples * samples));
        }
    }
    return pixels;
}

bool writePng(const fs::path& path, const std::vector<std::uint8_t>& rgba, int width, int height) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
        png_write_info(png, info);
        for (int row = 0; row < height; ++row) {
            png_write_row(png, rgba.data() + static_cast<std::size_t>(row) * width * 4);
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return std::fclose(file) == 0 && ok;
}

bool writeRaw(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fernlow_make_pictures FOLDER\n";
        return 2;
    }
    const fs::path folder = argv[1];
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        std::cerr << "fernlow_make_pictures: cannot make " << folder << ": " << error.message() << "\n";
        return 1;
    }
    // Written under temporary names and renamed, so that an interrupted build never leaves a short picture.
    auto publish = [&](const std::string& name, auto&& write) {
        fs::path temporary = folder / (name + ".partial");
        if (!write(temporary)) return false;
        fs::rename(temporary, folder / name, error);
        return !error;
    };
    constexpr int lodgeSize = 256;
    bool ok = publish("Fleece.rgba", [](const fs::path& p) { return writeRaw(p, drawFleece()); }) &&
              publish("Lodge.png", [](const fs::path& p) { return writePng(p, drawLodge(lodgeSize), lodgeSize, lodgeSize); });
    if (!ok) {
        std::cerr << "fernlow_make_pictures: cannot write the pictures into " << folder << "\n";
        return 1;
    }
    return 0;
}
