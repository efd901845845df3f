/*
 * Places a ring of choices round a sheep so that the drops stay inside the safe rectangle and off
 * the avoided ones. The plain ring wins outright when it has room. Otherwise make searches moved
 * centres and larger radii, scores whole rings and fans by cost, and then refines round the
 * cheapest one. When the search finds nothing, a set that holds the note may get a shallow arch,
 * and the last resort is the plain ring pushed towards free room.
 */
#include "Scene/Ring/RingLayout.h"

#include "Platform/Fatal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string_view>

namespace fernlow::scene {

namespace {

using Point = RingLayout::Point;
using Rect = RingLayout::Rect;
using Angles = RingLayout::Angles;

constexpr double pi = std::numbers::pi;
constexpr double degree = pi / 180;

Point along(Point from, double radius, double angle) {
    return {from.x + radius * std::cos(angle), from.y + radius * std::sin(angle)};
}

double gapBetween(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A negative amount grows the rectangle. Too large a positive one leaves a negative width or
// height, which shifted tests for.
Rect inset(const Rect& r, double by) { return {r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by}; }

// Overlap with some area; rectangles that only touch do not intersect.
bool intersects(const Rect& a, const Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY() &&
           !a.isEmpty() && !b.isEmpty();
}

double reduced(double angle) {
    // fmod keeps the sign of its input, so -90 degrees stays negative here and becomes 270 on the
    // next line.
    double a = std::fmod(angle, 2 * pi);
    return a < 0 ? a + 2 * pi : a;
}

double angularDistance(double a, double b) {
    double difference = std::fabs(reduced(a) - reduced(b));
    // Takes the shorter way round: 350 and 10 degrees differ by 340, which gives 20.
    return std::min(difference, 2 * pi - difference);
}

// How the search sees the screen: where drops may go, what they keep out of, and the sheep's ellipse they keep clear
// of.
struct Field {
    Point sheep;
    double base;
    Rect inner;
    // The avoided rectangles widened by the margin, so that a drop can be tested as a mere point.
    std::vector<Rect> grown;
    double ax;
    double ay;
    double threshold = 0;

    bool free(Point p) const {
        if (!inner.contains(p)) return false;
        return std::none_of(grown.begin(), grown.end(), [&](const Rect& r) { return r.contains(p); });
    }
    // Gives 1 on the ellipse, less inside and more outside. It grows with the square of the
    // distance: halfway out to the edge it is 0.25.
    double clearance(Point p) const {
        double x = (p.x - sheep.x) / ax;
        double y = (p.y - sheep.y) / ay;
        return x * x + y * y;
    }
};

// Lower is better. The choices must not be empty, since the mean divides by their number.
double cost(const std::vector<SheepChoice>& choices, const Field& field, Point center, double radius, double offset,
            const Angles& angles, double premium) {
    std::vector<Point> points;
    points.reserve(choices.size());
    for (const SheepChoice& choice : choices) points.push_back(along(center, radius, angles.at(choice)));

    double sum = 0;
    for (Point p : points) sum += gapBetween(p, field.sheep);
    double mean = sum / static_cast<double>(points.size());

    std::vector<double> directions;
    for (Point p : points) directions.push_back(std::atan2(p.y - field.sheep.y, p.x - field.sheep.x));
    std::sort(directions.begin(), directions.end());
    double gaps = 0;
    for (std::size_t i = 0; i < directions.size(); ++i) {
        // The last direction is followed by the first one a full turn later, so a single drop has
        // a gap of 360 degrees and pays nothing.
        double next = i + 1 < directions.size() ? directions[i + 1] : directions.front() + 2 * pi;
        double gap = (next - directions[i]) / degree;
        // Only gaps under 20 degrees as seen from the sheep are charged: 12 degrees adds 8 here,
        // which weighs 12 in the total.
        gaps += std::max(0.0, 20 - gap);
    }

    int crossings = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        double u = gapBetween(points[i], field.sheep);
        // A drop practically on the sheep has no direction, and dividing by its distance would
        // blow up.
        if (u <= 1) continue;
        double ex = (points[i].x - field.sheep.x) / u;
        double ey = (points[i].y - field.sheep.y) / u;
        for (std::size_t j = 0; j < points.size(); ++j) {
            if (j == i || points[j] == points[i]) continue;
            double dx = points[j].x - field.sheep.x;
            double dy = points[j].y - field.sheep.y;
            double ahead = ex * dx + ey * dy;
            double across = std::fabs(ey * dx - ex * dy);
            // Counts drop j when it lies nearer than drop i and within 34 of the straight line
            // from the sheep to i, so that the way to i leads past j.
            if (ahead > 0 && ahead < u && across < 34) ++crossings;
        }
    }
    return premium + 40 * crossings + 0.5 * offset + mean + 1.5 * gaps;
}

// The radii from `from` upwards in steps while not above `to`; `to` is reached only when a step lands on it.
template <typename Body> void stepping(double from, double to, double step, Body body) {
    // Each radius is computed from k, so rounding errors do not add up. From 84 to 151.2 in tens
    // the last radius is 144.
    for (int k = 0;; ++k) {
        double r = from + step * k;
        if (r > to) break;
        body(r);
    }
}

} // namespace

bool RingLayout::oldWay() {
    // Read once per process, so a later change of the variable has no effect.
    static const bool shift = [] {
        const char* value = std::getenv("WENDLE_RING_LAYOUT");
        return value && std::string_view(value) == "shift";
    }();
    return shift;
}

double RingLayout::angle(const SheepChoice& choice) const {
    auto found = angles.find(choice);
    return found != angles.end() ? found->second : choice.angle();
}

double RingLayout::distance(const SheepChoice& choice) const {
    auto found = radii.find(choice);
    return found != radii.end() ? found->second : radius;
}

RingLayout::Point RingLayout::point(const SheepChoice& choice) const {
    return along(center, distance(choice), angle(choice));
}

RingLayout RingLayout::make(const std::vector<SheepChoice>& choices, Point sheep, double sheepHalf, double base,
                            const Rect& safe, const std::vector<Rect>& avoid) {
    Angles pref;
    for (const SheepChoice& choice : choices) {
        // The maps have one entry per choice, so a repeated choice would get a single angle and
        // both drops would land on the same point.
        if (!pref.emplace(choice, choice.angle()).second) {
            platform::fatal("a ring holds " + describe(choice) + " twice");
        }
    }
    RingLayout plain{sheep, base, pref, true, pi / 3, {}};
    if (oldWay()) return shifted(plain, safe, avoid);
    if (choices.empty()) return plain;

    Field field{sheep, base, inset(safe, margin), {}, sheepHalf + 27, 0.75 * sheepHalf + 27};
    for (const Rect& r : avoid) field.grown.push_back(inset(r, -margin));

    // Room is tested a little outside the ring, at 1.05 times its radius. Clearance from the sheep
    // is not asked of the plain ring, since it sets the measure for the others.
    bool fits = std::all_of(choices.begin(), choices.end(),
                            [&](const SheepChoice& c) { return field.free(along(sheep, 1.05 * base, pref.at(c))); });
    if (fits) return plain;

    double nearest = 1e300;
    for (const SheepChoice& c : choices) nearest = std::min(nearest, field.clearance(along(sheep, base, pref.at(c))));
    // A candidate may come about as near to the sheep as the plain ring does, but need not keep
    // further off than the ellipse asks: a nearest clearance of 0.8 gives 0.76, and 1.4 gives
    // 0.95.
    field.threshold = 0.95 * std::min(nearest, 1.0);

    // The fan's sample directions, every 3 degrees, worked out once rather than for every candidate.
    constexpr int samples = 120;
    Point sampleDirections[samples];
    for (int k = 0; k < samples; ++k) {
        double a = k * 3 * degree;
        sampleDirections[k] = {std::cos(a), std::sin(a)};
    }

    std::vector<Point> ownDirections;
    for (const SheepChoice& item : choices) ownDirections.push_back({std::cos(pref.at(item)), std::sin(pref.at(item))});

    std::optional<RingLayout> best;
    double bestCost = 0;
    auto consider = [&](Point offset, double r) {
        double d = std::hypot(offset.x, offset.y);
        Point c{sheep.x + offset.x, sheep.y + offset.y};
        // No layout here can cost less than this: the offset weighs half, and a drop r from a
        // centre that is d from the sheep is at least r - d from the sheep. With r 100 and d 40
        // the bound is 80, so a best of 75 ends the attempt without changing the result.
        double bound = 0.5 * d + std::max(r - d, 0.0);
        if (best && bestCost <= bound) return;

        // A whole ring is tried only while the sheep is well inside it.
        if (d <= 0.4 * r) {
            bool whole = std::all_of(ownDirections.begin(), ownDirections.end(), [&](Point u) {
                Point out{c.x + 1.05 * r * u.x, c.y + 1.05 * r * u.y};
                Point on{c.x + r * u.x, c.y + r * u.y};
                return field.free(out) && field.clearance(on) >= field.threshold;
            });
            if (whole) {
                double value = cost(choices, field, c, r, d, pref, 0);
                if (!best || value < bestCost) {
                    best = RingLayout{c, r, pref, true, pi / 3, {}};
                    bestCost = value;
                }
                // Returns even when the ring was not cheaper, so a fan is never tried where a
                // whole ring fits.
                return;
            }
        }

        // A fan also pays the premium of 25, so its bound is higher by that much.
        if (best && bestCost <= bound + 25) return;
        bool open[samples];
        int freeCount = 0;
        double reach = 1.05 * r;
        for (int k = 0; k < samples; ++k) {
            open[k] = field.free({c.x + reach * sampleDirections[k].x, c.y + reach * sampleDirections[k].y});
            freeCount += open[k];
        }
        // With nothing open there is no arc, and with everything open there is no blocked
        // direction for the walk below to start from.
        if (freeCount == 0 || freeCount == samples) return;
        // Starting just after a blocked direction keeps an open run that crosses 0 degrees in one
        // piece. Of equally long runs the first one met is kept.
        int blocked = static_cast<int>(std::find(open, open + samples, false) - open);
        int runStart = 0, runLength = 0, current = 0, currentStart = 0;
        for (int step = 1; step <= samples; ++step) {
            int k = (blocked + step) % samples;
            if (!open[k]) {
                current = 0;
                continue;
            }
            if (current == 0) currentStart = k;
            ++current;
            if (current > runLength) {
                runLength = current;
                runStart = currentStart;
            }
        }
        // A run of 31 open samples spans 30 steps, so 90 degrees. The start plus the length may
        // pass 360, which the sine and cosine do not mind.
        std::optional<Fan> arc = fan(choices, runStart * 3 * degree, (runLength - 1) * 3 * degree, r, base);
        if (!arc) return;
        for (const auto& [item, a] : arc->angles) {
            if (field.clearance(along(c, r, a)) < field.threshold) return;
        }
        double value = cost(choices, field, c, r, d, arc->angles, 25);
        if (!best || value < bestCost) {
            best = RingLayout{c, r, arc->angles, false, arc->spacing, {}};
            bestCost = value;
        }
    };

    std::vector<std::pair<int, Point>> offsets;
    for (int i = -10; i <= 10; ++i) {
        for (int j = -10; j <= 10; ++j) {
            // 16 * sqrt(i^2 + j^2) <= 168, in whole numbers.
            int square = i * i + j * j;
            if (256 * square <= 168 * 168) offsets.push_back({square, {16.0 * i, 16.0 * j}});
        }
    }
    // Near offsets come first: a good layout found early lets the bounds skip more, and at equal
    // cost the earlier one stays.
    std::stable_sort(offsets.begin(), offsets.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [square, offset] : offsets) {
        stepping(base, 1.8 * base, 10, [&](double r) { consider(offset, r); });
    }

    if (best) {
        // Copied out first because consider replaces best during the loops, which would otherwise
        // move the grid they walk. The refinement covers 16 to each side in steps of 4 and the
        // radius by 10 either way, within the same limits as before.
        Point found{best->center.x - sheep.x, best->center.y - sheep.y};
        double foundRadius = best->radius;
        for (int i = -4; i <= 4; ++i) {
            for (int j = -4; j <= 4; ++j) {
                Point offset{found.x + 4.0 * i, found.y + 4.0 * j};
                stepping(std::max(foundRadius - 10, base), std::min(foundRadius + 10, 1.8 * base), 2,
                      [&](double r) { consider(offset, r); });
            }
        }
        return *best;
    }

    if (std::find(choices.begin(), choices.end(), SheepChoice::note()) != choices.end()) {
        if (std::optional<RingLayout> arch = shallowFan(choices, sheep, sheepHalf, safe, avoid)) return *arch;
    }
    return shifted(plain, safe, avoid);
}

std::optional<RingLayout::Fan> RingLayout::fan(const std::vector<SheepChoice>& choices, double start, double length,
                                               double radius, double base) {
    // Keeps both ends of the arc free by a fixed length along it, so the angle shrinks as the
    // radius grows.
    double edge = base * 0.19 / radius;
    double usable = length - 2 * edge;
    if (usable < 0) return std::nullopt;
    // The angle at which neighbours stand 62 apart in a straight line, about 36 degrees at radius
    // 100. The cap keeps asin defined for radii under 31.
    double separation = 2 * std::asin(std::min(62 / (2 * radius), 1.0));
    std::size_t n = choices.size();
    // With base and radius 100, an arc of 150 degrees leaves about 128 usable. Three drops could
    // stand 64 apart, are held to 60, and leave a slack of about 8.
    double spacing = n >= 2 ? std::min(usable / static_cast<double>(n - 1), pi / 3) : 0;
    if (!(n == 1 || spacing >= separation)) return std::nullopt;

    std::vector<SheepChoice> sorted = choices;
    // Sorted round the circle, so that only the starting choice has to be tried below and
    // neighbours stay neighbours.
    std::stable_sort(sorted.begin(), sorted.end(), [](const SheepChoice& a, const SheepChoice& b) {
        return reduced(a.angle()) < reduced(b.angle());
    });
    std::vector<double> prefs, weights;
    for (const SheepChoice& item : sorted) {
        prefs.push_back(item.angle());
        // A heavier choice pays more for each radian away from its own angle, so it ends up nearer
        // to it.
        double weight = 1;
        if (item == SheepChoice::cloud()) weight = 2;
        if (item == SheepChoice::wake() || item == SheepChoice::mood(circle::CircleMember::Mood::tired)) weight = 1.5;
        weights.push_back(weight);
    }

    double slack = usable - spacing * static_cast<double>(n - 1);
    int steps = static_cast<int>(std::floor(slack / (4 * degree))) + 1;
    // A slack of 8.2 degrees gives three shifts: 0, 4.1 and 8.2. Rounding can leave the slack just
    // under 0, hence the lower limit.
    int count = std::clamp(steps, 1, 24);
    double bestShift = 0, bestEnergy = 0;
    std::size_t bestRotation = 0;
    bool any = false;
    for (int i = 0; i < count; ++i) {
        // A single try sits in the middle of the slack, which also avoids dividing by a count of
        // 0.
        double shift = steps < 2 ? slack / 2 : slack * i / (count - 1);
        for (std::size_t j = 0; j < n; ++j) {
            double energy = 0;
            for (std::size_t k = 0; k < n; ++k) {
                std::size_t at = (j + k) % n;
                energy += weights[at] * angularDistance(start + edge + shift + spacing * k, prefs[at]);
            }
            // The tolerance keeps the earliest of practically equal placements, so rounding noise
            // does not decide.
            if (!any || energy < bestEnergy - 0.000001) {
                any = true;
                bestEnergy = energy;
                bestShift = shift;
                bestRotation = j;
            }
        }
    }

    Fan result;
    result.spacing = spacing;
    for (std::size_t k = 0; k < n; ++k) {
        result.angles[sorted[(bestRotation + k) % n]] = start + edge + bestShift + spacing * k;
    }
    return result;
}

// Spreads the choices evenly in x along a flat parabola, for which each needs its own distance
// from the centre. Whether the drops clear the avoided rectangles is not tested one by one.
std::optional<RingLayout> RingLayout::shallowFan(const std::vector<SheepChoice>& choices, Point sheep,
                                                 double sheepHalf, const Rect& safe, const std::vector<Rect>& avoid) {
    double lo = safe.minY(), hi = safe.maxY();
    for (const Rect& r : avoid) {
        if (!intersects(r, safe)) continue;
        // Only rectangles that reach the upper or lower limit of y narrow the band; one floating
        // in between is left out.
        if (r.maxY() >= safe.maxY()) hi = std::min(hi, r.minY());
        if (r.minY() <= safe.minY()) lo = std::max(lo, r.maxY());
    }
    std::size_t n = choices.size();
    // Needs at least two choices, as the step divides by n - 1. Five choices need a width of 296,
    // which is just enough for steps of 54 with 40 kept at either side.
    if (n < 2 || safe.width < 54.0 * static_cast<double>(n - 1) + 80) return std::nullopt;

    std::vector<SheepChoice> sorted = choices;
    std::stable_sort(sorted.begin(), sorted.end(), [](const SheepChoice& a, const SheepChoice& b) {
        double ca = std::cos(a.angle()), cb = std::cos(b.angle());
        // Orders the choices by x, the order in which the arch is filled, so each keeps its side.
        if (ca != cb) return ca < cb;
        return a.angle() < b.angle();
    });
    double step = std::clamp((safe.width - 116) / static_cast<double>(n - 1), 54.0, 62.0);
    double half = step * static_cast<double>(n - 1) / 2;
    double depth = std::clamp(hi - lo - 64, 0.0, 76.0);
    std::vector<Point> arch;
    for (std::size_t i = 0; i < n; ++i) {
        double x = step * static_cast<double>(i) - half;
        double share = x / half;
        // The ends stand 18 from the centre line and the middle drop at depth + 18. A band 100
        // high gives a depth of 36.
        arch.push_back({x, depth * (1 - share * share) + 18});
    }

    std::optional<RingLayout> best;
    double bestScore = 0;
    for (double bulge : {1.0, -1.0}) {
        Angles angles, distances;
        double largest = 0;
        for (std::size_t i = 0; i < n; ++i) {
            angles[sorted[i]] = std::atan2(bulge * arch[i].y, arch[i].x);
            double r = std::hypot(arch[i].x, arch[i].y);
            distances[sorted[i]] = r;
            largest = std::max(largest, r);
        }
        // Puts the middle of the arch's height on the middle of the band, whichever way it bulges.
        double cy = (lo + hi) / 2 - bulge * (depth / 2 + 18);
        stepping(safe.minX() + 40 + half, safe.maxX() - 40 - half, 4, [&](double cx) {
            // Starting from this value caps the reward: once all drops are that far from the
            // sheep, only the sideways shift still counts.
            double nearest = sheepHalf + margin;
            for (Point p : arch) nearest = std::min(nearest, gapBetween(sheep, Point{cx + p.x, cy + bulge * p.y}));
            double score = nearest - 0.08 * std::fabs(cx - sheep.x);
            if (!best || score > bestScore) {
                best = RingLayout{{cx, cy}, largest, angles, false, pi / 3, distances};
                bestScore = score;
            }
        });
    }
    return best;
}

RingLayout RingLayout::shifted(const RingLayout& layout, const Rect& safe, const std::vector<Rect>& avoid) {
    Rect s = safe;
    for (const Rect& r : avoid) {
        // Only a rectangle whose middle lies in the half with the smaller y cuts the area: 0 to 80
        // out of 0 to 600 leaves 80 to 600. The next one is judged against what is left.
        double midY = r.minY() + r.height / 2;
        if (midY < s.minY() + s.height / 2 && r.maxY() > s.minY()) {
            s = {s.minX(), r.maxY(), s.width, std::max(s.maxY() - r.maxY(), 0.0)};
        }
    }
    Rect room = inset(s, layout.radius * 1.05 + margin + 6);
    RingLayout moved = layout;
    // Without room on an axis the limits would be reversed, which clamp does not allow, so the
    // centre stays put there.
    if (room.width > 0) moved.center.x = std::clamp(moved.center.x, room.minX(), room.maxX());
    if (room.height > 0) moved.center.y = std::clamp(moved.center.y, room.minY(), room.maxY());
    return moved;
}

} // namespace fernlow::scene
