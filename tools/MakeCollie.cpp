// Builds the sheepdog's mesh into a resource folder at build time:
// - CollieVertices.bin: one 32-byte record per vertex, little-endian floats: position x, y, z (metres; the dog
//   faces +x with its feet on y = 0 and its left side towards +z), the part it belongs to, then the normal x, y, z
//   and its coat mark (0 black, 1 white). Parts: 0 body, 1 head, 2 to 5 the legs (front left, front right, back
//   left, back right), 6 the tail, 7 the ears. The portrait stages move each part about its own joint.
// - CollieTriangles.bin: 32-bit unsigned vertex indices, three per triangle.
// A border collie of ellipsoids and tapered limbs, black over white; the same bytes on every build.
//
// Usage: fernlow_make_collie FOLDER

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double pi = 3.14159265358979323846;

struct Vec {
    double x = 0, y = 0, z = 0;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec normalize(Vec a) {
    double l = std::sqrt(dot(a, a));
    return l > 0 ? a * (1 / l) : Vec{0, 1, 0};
}

enum Part { body = 0, head = 1, legFrontLeft = 2, legFrontRight = 3, legBackLeft = 4, legBackRight = 5, tail = 6, ears = 7 };

struct Mesh {
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;

    std::uint32_t count() const { return static_cast<std::uint32_t>(vertices.size() / 8); }

    void add(Vec p, Vec n, int part, double mark) {
        for (double v : {p.x, p.y, p.z, static_cast<double>(part), n.x, n.y, n.z, mark}) {
            vertices.push_back(static_cast<float>(v));
        }
    }
};

// Where the white of the coat lies: chest and throat, the muzzle and a blaze up the face, the lower legs, the
// tail's tip and a collar round the neck.
double coatMark(Vec p, int part) {
    auto smooth = [](double e0, double e1, double x) {
        double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
        return t * t * (3 - 2 * t);
    };
    switch (part) {
    case head: {
        double muzzle = smooth(0.53, 0.6, p.x);
        double blaze = (1 - smooth(0.018, 0.035, std::abs(p.z))) * smooth(0.45, 0.55, p.x);
        return std::max(muzzle, blaze);
    }
    case legFrontLeft:
    case legFrontRight:
    case legBackLeft:
    case legBackRight: return 1 - smooth(0.12, 0.2, p.y);
    case tail: return smooth(0.12, 0.05, p.y) * smooth(-0.72, -0.8, p.x);
    case ears: return 0;
    default: {
        double chest = smooth(0.16, 0.3, p.x) * (1 - smooth(0.4, 0.55, p.y));
        double belly = 1 - smooth(0.28, 0.34, p.y);
        double collar = smooth(0.26, 0.33, p.x) * smooth(0.5, 0.55, p.y);
        return std::clamp(std::max({chest, belly * 0.8, collar}), 0.0, 1.0);
    }
    }
}

// An ellipsoid of centre c and radii r, with `rings` bands and `segments` slices.
void ellipsoid(Mesh& mesh, Vec c, Vec r, int part, int rings = 14, int segments = 22) {
    const std::uint32_t first = mesh.count();
    for (int i = 0; i <= rings; ++i) {
        double v = pi * i / rings;
        for (int j = 0; j <= segments; ++j) {
            double u = 2 * pi * j / segments;
            Vec unit{std::sin(v) * std::cos(u), std::cos(v), std::sin(v) * std::sin(u)};
            Vec p = c + Vec{unit.x * r.x, unit.y * r.y, unit.z * r.z};
            Vec n = normalize({unit.x / r.x, unit.y / r.y, unit.z / r.z});
            mesh.add(p, n, part, coatMark(p, part));
        }
    }
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            std::uint32_t a = first + static_cast<std::uint32_t>(i * (segments + 1) + j);
            std::uint32_t b = a + static_cast<std::uint32_t>(segments + 1);
            mesh.indices.insert(mesh.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
}

// A tapered tube from a (radius ra) to b (radius rb) with round ends.
void limb(Mesh& mesh, Vec a, Vec b, double ra, double rb, int part, int rings = 10, int segments = 14) {
    Vec axis = normalize(b - a);
    Vec side = normalize(cross(axis, std::abs(axis.y) < 0.9 ? Vec{0, 1, 0} : Vec{1, 0, 0}));
    Vec other = cross(axis, side);
    const std::uint32_t first = mesh.count();
    for (int i = 0; i <= rings; ++i) {
        double t = static_cast<double>(i) / rings;
        Vec centre = a + (b - a) * t;
        double r = ra + (rb - ra) * t;
        for (int j = 0; j <= segments; ++j) {
            double u = 2 * pi * j / segments;
            Vec n = side * std::cos(u) + other * std::sin(u);
            Vec p = centre + n * r;
            mesh.add(p, n, part, coatMark(p, part));
        }
    }
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            std::uint32_t p0 = first + static_cast<std::uint32_t>(i * (segments + 1) + j);
            std::uint32_t p1 = p0 + static_cast<std::uint32_t>(segments + 1);
            mesh.indices.insert(mesh.indices.end(), {p0, p1, p0 + 1, p0 + 1, p1, p1 + 1});
        }
    }
    ellipsoid(mesh, b, {rb, rb, rb}, part, 6, 10);
}

Mesh buildCollie() {
    Mesh mesh;
    ellipsoid(mesh, {0.0, 0.42, 0.0}, {0.36, 0.15, 0.135}, body);
    ellipsoid(mesh, {0.24, 0.44, 0.0}, {0.16, 0.17, 0.145}, body);
    ellipsoid(mesh, {-0.24, 0.43, 0.0}, {0.15, 0.14, 0.13}, body);
    limb(mesh, {0.28, 0.5, 0.0}, {0.4, 0.66, 0.0}, 0.11, 0.085, body);
    ellipsoid(mesh, {0.46, 0.7, 0.0}, {0.12, 0.1, 0.095}, head);
    ellipsoid(mesh, {0.59, 0.665, 0.0}, {0.09, 0.048, 0.05}, head);
    ellipsoid(mesh, {0.665, 0.675, 0.0}, {0.018, 0.016, 0.02}, head, 6, 10);
    for (double side : {1.0, -1.0}) {
        limb(mesh, {0.43, 0.77, 0.055 * side}, {0.4, 0.86, 0.075 * side}, 0.035, 0.012, ears, 6, 10);
    }
    const std::array<std::array<double, 3>, 4> legs{{{0.24, 0.32, 0.075}, {0.24, 0.32, -0.075},
                                                     {-0.26, 0.32, 0.07}, {-0.26, 0.32, -0.07}}};
    for (int i = 0; i < 4; ++i) {
        Vec hip{legs[static_cast<std::size_t>(i)][0], legs[static_cast<std::size_t>(i)][1], legs[static_cast<std::size_t>(i)][2]};
        Vec foot{hip.x + (i < 2 ? 0.02 : -0.02), 0.02, hip.z};
        limb(mesh, hip, foot, 0.045, 0.03, legFrontLeft + i);
    }
    // The tail sweeps down and out in three pieces.
    Vec a{-0.36, 0.47, 0.0}, b{-0.55, 0.36, 0.0}, c{-0.68, 0.22, 0.0}, d{-0.78, 0.15, 0.0};
    limb(mesh, a, b, 0.05, 0.055, tail, 6, 12);
    limb(mesh, b, c, 0.055, 0.045, tail, 6, 12);
    limb(mesh, c, d, 0.045, 0.02, tail, 6, 12);
    return mesh;
}

bool writeBytes(const fs::path& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fernlow_make_collie FOLDER\n";
        return 2;
    }
    const fs::path folder = argv[1];
    std::error_code error;
    fs::create_directories(folder, error);
    const Mesh mesh = buildCollie();
    if (!writeBytes(folder / "CollieVertices.bin", mesh.vertices.data(), mesh.vertices.size() * sizeof(float)) ||
        !writeBytes(folder / "CollieTriangles.bin", mesh.indices.data(), mesh.indices.size() * sizeof(std::uint32_t))) {
        std::cerr << "cannot write the dog's mesh into " << folder << "\n";
        return 1;
    }
    return 0;
}
