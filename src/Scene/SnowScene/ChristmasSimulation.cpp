/*
 * Lays out the snow scene once, in the constructor, and answers questions about where things stand
 * on screen. Order matters there: the tree's screen position and width come first because
 * hidesTree reads them, then the sheep, then the trail to one of them, then the snowball, which
 * keeps clear of the sheep. Placement works by drawing a screen point, casting it to the ground
 * and throwing it away if a rule fails. All of it shares one generator, so an added, removed or
 * reordered draw changes everything laid out after it.
 */
#include "Scene/SnowScene/ChristmasSimulation.h"

#include "SceneBase/Terrain.h"
#include "Scene/Pasture/Simulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace fernlow::scene {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float twoPi = 2 * pi;

// Both pairs are (lowest, highest): a screen row as a fraction of the view's height, and a view
// depth in metres. A candidate must satisfy both.
struct BedRow {
    float2 uvY;
    float2 depth;
};

// Where the sleepers lie: rows of the view from the back to the front, each with its range of view depths.
constexpr BedRow bedRows[8] = {
    {{0.60f, 0.67f}, {11, 16}}, {{0.64f, 0.73f}, {9, 13}},   {{0.71f, 0.81f}, {6.5f, 10}}, {{0.80f, 0.90f}, {5, 7}},
    {{0.61f, 0.69f}, {10, 15}}, {{0.72f, 0.84f}, {6, 9}},    {{0.66f, 0.76f}, {8, 12}},    {{0.84f, 0.92f}, {4.5f, 6}},
};

// Hosts never pass an empty view, but a collapsed window could: the scene is laid out for at least one point each
// way rather than dividing by zero.
float2 usable(float2 size) {
    // Written as "at least 1" so that NaN, which fails every comparison, also becomes 1.
    return {size.x >= 1 ? size.x : 1.0f, size.y >= 1 ? size.y : 1.0f};
}

} // namespace

// The camera reads the member size, already made usable, not the raw viewSize; this relies on size
// being declared before camera.
ChristmasSimulation::ChristmasSimulation(float2 viewSize, const Theme& theme, std::uint64_t seed)
    : size(usable(viewSize)), camera(size.x / size.y), theme(theme), rng(seed ^ layoutSalt),
      tree(ChristmasTree::standard()) {
    // The sky is a pasture scene of its own, grown from the seed itself, with its sheep taken away.
    sky = std::make_unique<Simulation>(size, theme, seed);
    sky->dropSheep();
    sky->setWindStrength(theme.windStrength);
    sky->sky().setStyle({.cloudScale = 0.58f, .cloudSoftness = 0.34f, .cloudRagged = 0.5f});
    sky->restyleClouds(3);

    if (const auto foot = camera.project(tree.base)) {
        treeFootScreen = size * foot->uv;
        treeDepth = foot->depth;
    }
    if (const auto top = camera.project(tree.top())) treeTopScreen = size * top->uv;
    // Needs treeDepth from the projection above, since points per metre depend on depth.
    treeHalfWidth = ChristmasTree::radius * ppm(treeDepth);

    lampTwinkle.reserve(tree.lamps.size());
    for (std::size_t i = 0; i < tree.lamps.size(); ++i) {
        const float phase = rng.range(0, twoPi);
        const float rate = rng.range(0.5f, 1.4f);
        lampTwinkle.push_back({phase, rate});
    }

    bokeh.reserve(95);
    for (int i = 0; i < 95; ++i) {
        Bokeh b;
        // The power pulls v towards 0, so the discs crowd at the bottom edge. Before the random
        // factor, v = 0 gives y = 1 and radius 8.6, while v = 1 gives y = 0.76 and radius 2.6.
        const float v = std::pow(rng.unit(), 1.5f);
        b.uv = {rng.range(-0.02f, 1.02f), 1 - 0.24f * v};
        const float grown = 6 * (1 - v) * (1 - v) + 2.6f;
        b.radius = grown * rng.range(0.75f, 1.25f);
        b.warm = rng.unit() < 0.3f;
        const float base = (0.5f * (1 - v) + 0.5f) * rng.range(0.03f, 0.2f);
        b.alpha = base * (rng.unit() < 0.12f ? 2.2f : 1.0f);
        b.phase = rng.range(0, twoPi);
        b.rate = rng.range(0.15f, 0.6f);
        bokeh.push_back(b);
    }

    // Six sheep for a squarish view, up to eight for a wide one.
    const long wanted = std::lround(4.6f * size.x / size.y);
    const int rows = static_cast<int>(std::clamp(wanted, 6L, 8L));
    for (int row = 0; row < rows; ++row) {
        std::optional<float2> spot = bedSpot(bedRows[row].uvY, bedRows[row].depth, 1.9f);
        // A full row falls back to nearly the whole field. If that fails too, the sheep is left
        // out, so the flock can be smaller than rows, or even empty.
        if (!spot) spot = bedSpot({0.62f, 0.88f}, {5, 15}, 1.9f);
        if (!spot) continue;
        std::shared_ptr<Sheep> made = makeSheep(*spot, Mode::asleep);
        made->cap = rng.range(0.55f, 1);
        sheep.push_back(std::move(made));
    }

    // Footprints from the bottom right to the sheep nearest the tree.
    if (!sheep.empty()) {
        const Sheep* nearest = nullptr;
        float best = std::numeric_limits<float>::infinity();
        for (const auto& s : sheep) {
            const float d = distance(s->pos, tree.base.xz());
            if (d < best) {
                best = d;
                nearest = s.get();
            }
        }
        const std::optional<float3> start = camera.groundPoint({0.8f, 0.985f});
        // No trail when the corner misses the ground or the sheep is already within 0.9 m.
        if (start && distance(start->xz(), nearest->pos) > 0.9f) {
            float2 point = start->xz();
            float side = 1;
            for (int i = 0; i < 60; ++i) {
                // The direction is taken afresh at each step, so the sideways wobble cannot lead
                // the trail astray. Each pass starts more than 0.9 m from the sheep and moves 0.34
                // m, so the vector never shrinks to zero before it is normalized.
                const float2 d = normalize(nearest->pos - point);
                const float w = 0.12f * std::sin(0.35f * static_cast<float>(i));
                const float2 s = normalize(float2{d.x - w * d.y, d.y + w * d.x});
                point += s * 0.34f;
                Hollow print;
                // The offset is at right angles to the step, and side flips each time, so left and
                // right prints lie 9 cm either side of the path.
                print.pos = point + float2{-s.y, s.x} * (0.09f * side);
                print.size = {0.045f, 0.06f};
                print.angle = std::atan2(s.y, s.x);
                print.depth = 0.38f;
                print.life = std::numeric_limits<float>::infinity();
                print.seed = rng.unit();
                hollows.push_back(print);
                side = -side;
                if (distance(point, nearest->pos) <= 0.9f) break;
            }
        }
    }

    placeSnowball(true);

    flakes.reserve(110);
    for (int i = 0; i < 110; ++i) flakes.push_back(makeFlake(true));
}

// Defined here because the header only forward-declares Simulation, and deleting it through
// unique_ptr needs the complete type.
ChristmasSimulation::~ChristmasSimulation() = default;

bool ChristmasSimulation::isLively() const {
    if (grip || !powder.empty() || cursorStir > 0.03f || std::fabs(leanVel) > 0.02f || std::fabs(lean) > 0.01f) {
        return true;
    }
    if (star.kind != StarState::Kind::onTree || snowball.phase != Snowball::Phase::resting) return true;
    // A sheep that is merely awake or asleep does not count; it must be falling, fading in,
    // wobbling, or part of the way into or out of the snow.
    return std::any_of(sheep.begin(), sheep.end(), [](const std::shared_ptr<Sheep>& s) {
        return s->mode == Mode::falling || s->born < 1 || std::fabs(s->squashVel) > 0.05f ||
               (s->sink > 0.01f && s->sink < 0.99f);
    });
}

std::string ChristmasSimulation::summary() const {
    // Counts every sheep that is not asleep, so carried and falling ones are included.
    const auto awake = std::count_if(sheep.begin(), sheep.end(),
                                     [](const std::shared_ptr<Sheep>& s) { return s->mode != Mode::asleep; });
    char ball[32];
    std::snprintf(ball, sizeof ball, "%.2f", static_cast<double>(snowball.radius));
    return "sheep=" + std::to_string(sheep.size()) + " awake=" + std::to_string(awake) +
           " powder=" + std::to_string(powder.size()) + " ball=" + ball;
}

// ---- placement ----

bool ChristmasSimulation::hidesTree(float3 ground) const {
    const auto p = camera.project(ground);
    // Only points nearer than the tree can cover it; the negated test also lets an undefined depth
    // through as not hiding.
    if (!p || !(p->depth < treeDepth)) return false;
    const float2 screen = size * p->uv;
    // Screen y grows downwards, so a point passes once it is drawn at least 9% of the view's
    // height below the foot: 72 points in a view 800 high.
    return std::fabs(screen.x - treeFootScreen.x) < 0.8f * treeHalfWidth &&
           screen.y < treeFootScreen.y + 0.09f * size.y;
}

// Tries up to 80 random points and returns the first that keeps all the rules, or nothing. The
// number of draws depends on the sheep already in the list, so the caller must add each one before
// asking for the next spot.
std::optional<float2> ChristmasSimulation::bedSpot(float2 uvY, float2 depth, float apart) {
    for (int attempt = 0; attempt < 80; ++attempt) {
        const float u = rng.range(0.07f, 0.93f);
        const float v = rng.range(uvY.x, uvY.y);
        const std::optional<float3> g = camera.groundPoint({u, v});
        if (!g) continue;
        const float d = viewDepth(*g);
        if (d < depth.x || d > depth.y) continue;
        if (distance(g->xz(), tree.base.xz()) < ChristmasTree::radius + 0.9f) continue;
        const bool crowded = std::any_of(sheep.begin(), sheep.end(), [&](const std::shared_ptr<Sheep>& s) {
            // A carried sheep takes up no room on the ground.
            return s->mode != Mode::carried && distance(s->pos, g->xz()) < apart;
        });
        if (crowded || hidesTree(*g)) continue;
        return g->xz();
    }
    return std::nullopt;
}

// Builds a sheep but does not add it to the list; that is left to the caller.
std::shared_ptr<ChristmasSimulation::Sheep> ChristmasSimulation::makeSheep(float2 at, Mode mode) {
    auto made = std::make_shared<Sheep>();
    // Most sheep lie nearly side-on to the view; one in four faces more towards or away from it.
    const float b = rng.unit();
    const float c = rng.unit();
    const float e = c < 0.25f ? rng.range(0.8f, 0.95f) : rng.range(0.12f, 0.45f);
    const float x = b < 0.5f ? e : -e;
    // Turns the chosen cosine x into an angle between 0 and π. For x = -0.3 the sine is 0.954 and
    // the heading about 1.88 radians.
    made->heading = std::atan2(std::sqrt(1 - x * x), x);
    // Raised before use, so the first sheep gets id 2 and no id is handed out twice.
    nextID += 1;
    made->id = nextID;
    made->seed = rng.unit();
    made->breath = rng.range(0, twoPi);
    made->pos = at;
    made->mode = mode;
    return made;
}

// Replaces the whole snowball, so speed, size and roll go back to their defaults. The opening ball
// is drawn from a narrower window than later ones.
void ChristmasSimulation::placeSnowball(bool first) {
    Snowball ball;
    // Kept if all 30 attempts fail; in that case the ball rests at once instead of appearing.
    ball.pos = {1.2f, -6.5f};
    bool placed = false;
    for (int attempt = 0; attempt < 30 && !placed; ++attempt) {
        const float u = first ? rng.range(0.52f, 0.7f) : rng.range(0.15f, 0.85f);
        const float v = first ? rng.range(0.8f, 0.88f) : rng.range(0.74f, 0.9f);
        const std::optional<float3> g = camera.groundPoint({u, v});
        if (!g) continue;
        const float d = viewDepth(*g);
        if (d < 4.5f || d > 11) continue;
        if (distance(g->xz(), tree.base.xz()) < ChristmasTree::radius + 0.9f) continue;
        const bool crowded = std::any_of(sheep.begin(), sheep.end(), [&](const std::shared_ptr<Sheep>& s) {
            return s->mode != Mode::carried && distance(s->pos, g->xz()) < 1.4f;
        });
        if (crowded || hidesTree(*g)) continue;
        ball.pos = g->xz();
        placed = true;
    }
    ball.seed = rng.unit();
    ball.phase = first || !placed ? Snowball::Phase::resting : Snowball::Phase::appearing;
    snowball = ball;
}

ChristmasSimulation::Flake ChristmasSimulation::makeFlake(bool anywhere) {
    Flake f;
    // Distances run from 1.2 to 41.2 m, packed towards the camera by the power: a draw of 0.5
    // gives about 14.4 m.
    const float r = std::pow(rng.unit(), 1.6f) * 40 + 1.2f;
    // The sideways range widens with distance as the view does, with 15% to spare beyond each
    // edge.
    const float l = rng.range(-1.15f, 1.15f) * r * camera.tanHalfFovX;
    const float3 at = camera.position + camera.forward * r + camera.right * l;
    // The opening flakes fill the air up to 7 m; later ones start above that, at 7 to 8 m, so none
    // pops up halfway down.
    const float lift = anywhere ? rng.range(0, 7) : 7 + rng.range(0, 1);
    f.pos = {at.x, Terrain::height(at.x, at.z) + lift, at.z};
    f.fall = rng.range(0.45f, 0.85f);
    f.phase = rng.range(0, twoPi);
    f.size = rng.range(0.004f, 0.009f);
    return f;
}

// ---- screen queries ----

std::optional<ChristmasSimulation::SheepScreen> ChristmasSimulation::sheepScreen(const Sheep& s) const {
    const auto p = camera.project(Terrain::point(s.pos.x, s.pos.y));
    if (!p) return std::nullopt;
    return SheepScreen{size * p->uv, p->depth, ppm(p->depth)};
}

std::optional<ChristmasSimulation::BallScreen> ChristmasSimulation::snowballScreen() const {
    // Raised by its radius, so that the ball rests on the ground instead of being centred in it.
    const float3 centre = Terrain::point(snowball.pos.x, snowball.pos.y) + float3{0, snowball.radius, 0};
    const auto p = camera.project(centre);
    if (!p) return std::nullopt;
    return BallScreen{size * p->uv, snowball.radius * ppm(p->depth), p->depth};
}

float2 ChristmasSimulation::starSeatScreen() const {
    const auto p = camera.project(tree.starSeat());
    float2 seat = p ? size * p->uv : treeTopScreen;
    const float m = ppm(treeDepth);
    const float H = ChristmasTree::height;
    // The seat lies 7 cm above the nominal height, a fraction of about 1.02 that bend clamps to 1,
    // so the star takes the full lean.
    seat.x += ChristmasTree::bend((H + 0.07f) / H) * lean * m;
    // Lowers the seat whichever way the tree leans. With a lean of 0.5 m at 50 points per metre
    // the star moves 25 points sideways and 1.5 down.
    seat.y += 0.06f * std::fabs(lean) * m;
    return seat;
}

bool ChristmasSimulation::ballHittable() const {
    if (!(snowball.radius > 0.05f)) return false;
    if (snowball.phase == Snowball::Phase::hatching) return false;
    // While appearing, the ball can be taken only after its first half second.
    return !(snowball.phase == Snowball::Phase::appearing && snowball.phaseTime <= 0.5f);
}

// Returns shared ownership, or null when no sheep has the id.
std::shared_ptr<ChristmasSimulation::Sheep> ChristmasSimulation::sheepWithID(int id) const {
    for (const auto& s : sheep) {
        if (s->id == id) return s;
    }
    return nullptr;
}

} // namespace fernlow::scene
