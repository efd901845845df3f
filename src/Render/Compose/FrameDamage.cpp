/*
 * Compares a frame's records with the last frame's and returns the rectangles to repaint. The
 * comparison gives up early when something differs that boxes cannot bound; otherwise it collects
 * boxes from moving records, changed sheep and glows, and runs of ground tiles, then snaps them to
 * cells and joins them. No value means the whole target, while an empty list means nothing to
 * repaint. The last frame, the ground tiles and the per-tile shadow marks live on between calls,
 * so the calls must follow the order in which frames are drawn.
 */
#include "Render/Compose/FrameDamage.h"

#include "Render/Gpu/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace fernlow::render {

namespace {

// Rounding and the rasteriser's half-pixel rules are kept inside this margin.
constexpr float margin = 2;

bool finite(float v) { return std::isfinite(v); }

// Sorts the corners, so a box given right to left still comes out with x0 below x1. One corner
// that is not finite voids the box, which tells the caller that the record cannot be bounded.
std::optional<FrameDamage::Box> grown(float x0, float y0, float x1, float y1) {
    if (!finite(x0) || !finite(y0) || !finite(x1) || !finite(y1)) return std::nullopt;
    return FrameDamage::Box{std::min(x0, x1) - margin, std::min(y0, y1) - margin, std::max(x0, x1) + margin,
                            std::max(y0, y1) + margin};
}

// Both empty, or both the same living texture.
bool sameOwner(const std::weak_ptr<Texture>& a, const std::weak_ptr<Texture>& b) {
    // An empty pointer and one whose texture was released both count as expired; only the owner
    // comparison with a fresh empty pointer tells them apart.
    const bool none = !a.owner_before(std::weak_ptr<Texture>{}) && !std::weak_ptr<Texture>{}.owner_before(a);
    if (a.owner_before(b) || b.owner_before(a)) return false;
    return none || !a.expired();
}

// Compares bits, not values: a NaN equals itself, and 0 against -0 counts as a change, which costs
// only a repaint.
bool same(const frame::float4& a, const frame::float4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The ground box of a cloud's shadow (x and z in metres): the soft ellipse of plateFS reaches no further than one
// over its third lane across and 1 / 0.69 of that along. None for a shadow that adds nothing.
struct GroundBox {
    float lowX, highX, lowZ, highZ;
};
std::optional<GroundBox> shadowOnGround(const frame::float4& c) {
    if (c.w == 0) return std::nullopt;
    constexpr float big = std::numeric_limits<float>::max();
    const float inverse = std::fabs(c.z);
    // A shadow with no usable size or place is taken to cover all the ground, so it can cause
    // extra repainting but never a missed tile.
    if (!finite(c.x) || !finite(c.y) || !finite(c.z) || !finite(c.w) || inverse < 1e-6f) {
        return GroundBox{-big, big, -big, big};
    }
    // The third lane is an inverse radius: 0.01 gives 101 m across and about 146 m along. The
    // extra hundredth is slack round the ellipse.
    const float across = 1.01f / inverse;
    const float along = 1.01f / (0.69f * inverse);
    return GroundBox{c.x - across, c.x + across, c.y - along, c.y + along};
}

bool reaches(const FieldTiles::Tile& tile, const GroundBox& box) {
    // The shadow stage leaves the sky and the far hills alone.
    if (tile.farthest <= 0 || tile.nearest > 400) return false;
    // Touching edges count as overlap. A tile opened to everything by a texel that is no number
    // passes both this test and the depth tests above.
    return tile.lowX <= box.highX && tile.highX >= box.lowX && tile.lowZ <= box.highZ && tile.highZ >= box.lowZ;
}

} // namespace

std::optional<FrameDamage::Box> FrameDamage::of(const frame::SheepInstance& s) {
    const float ppm = std::max(s.place.z, 0.0f);
    // The blur comes in pixels and is turned into the sheep's own units, since the whole box is
    // scaled by ppm below. With ppm 50 a blur of 10 becomes 0.2, so the left edge lies 1.15 * 50 =
    // 57.5 pixels out. The floor of 1 keeps a sheep of no size from dividing by zero.
    const float blur = std::clamp(s.place.w, 0.0f, 24.0f) / std::max(ppm, 1.0f);
    const float slide = s.depth.w;
    // The slide widens only the side it points to: 0.3 moves the right edge from 0.95 to 1.25 and
    // leaves the left one alone.
    const float left = -0.95f - blur + std::min(slide, 0.0f);
    const float right = 0.95f + blur + std::max(slide, 0.0f);
    const float low = -0.22f - blur;
    const float high = 1.2f + std::max(s.extra.w, 0.0f) + blur;
    if (!finite(blur) || !finite(slide) || !finite(high)) return std::nullopt;
    return grown(s.place.x + left * ppm, s.place.y - high * ppm, s.place.x + right * ppm, s.place.y - low * ppm);
}

std::optional<FrameDamage::Box> FrameDamage::of(const frame::CloudInstance& c) {
    // The lanes are two opposite corners, unlike the tree's rectangle, which is a corner and a
    // size.
    return grown(c.rect.x, c.rect.y, c.rect.z, c.rect.w);
}

std::optional<FrameDamage::Box> FrameDamage::of(const frame::GlowInstance& g) {
    const float core = std::max(g.pos.z, 0.0f);
    const float halo = std::max(g.pos.w, 0.0f);
    // With core 2 and halo 4 the reach is 5, and a positive shape.y raises it to 7.2.
    float reach = std::max({2.5f * core, halo, 0.5f});
    if (g.shape.y > 0) reach = std::max(reach, 1.8f * halo);
    // The box spans both the glow's centre and the end of its tail, each with the full reach. A
    // tail of -30 and a reach of 5 give -36 to 6.
    const float lowX = std::min(0.0f, g.tail.x) - reach - 1, highX = std::max(0.0f, g.tail.x) + reach + 1;
    const float lowY = std::min(0.0f, g.tail.y) - reach - 1, highY = std::max(0.0f, g.tail.y) + reach + 1;
    return grown(g.pos.x + lowX, g.pos.y + lowY, g.pos.x + highX, g.pos.y + highY);
}

std::optional<FrameDamage::Box> FrameDamage::of(const frame::SpriteInstance& s) {
    // This must come before the cast below, as turning a NaN or an infinity into an int is
    // undefined.
    if (!finite(s.shape.x)) return std::nullopt;
    const int kind = static_cast<int>(s.shape.x);
    // Kind 6 reaches half its size lanes to each side, the other kinds the full lanes. Kind 10
    // takes both directions from pos.z alone.
    const float scale = kind == 6 ? 0.5f : 1.0f;
    float halfX = std::max(s.pos.z * scale, 0.0f) + 1;
    float halfY = std::max(s.pos.w * scale, 0.0f) + 1;
    if (kind == 10) halfX = halfY = std::max(s.pos.z, 0.0f) + 2;
    // A turned stroke stays within the circle round its box.
    if (kind == 5) halfX = halfY = std::hypot(halfX, halfY);
    return grown(s.pos.x - halfX, s.pos.y - halfY, s.pos.x + halfX, s.pos.y + halfY);
}

std::optional<FrameDamage::Box> FrameDamage::ofTree(const frame::float4& rect, const frame::float4& bend) {
    // The lean shifts the picture sideways only, so the box grows on the side of the lean and
    // keeps its height.
    if (!finite(bend.z)) return std::nullopt;
    return grown(rect.x + std::min(bend.z, 0.0f), rect.y, rect.x + rect.z + std::max(bend.z, 0.0f), rect.y + rect.w);
}

// Marks the cells the boxes touch, gathers them into spans of equal width, then joins spans until
// at most `most` are left. Every marked cell stays covered throughout, so joining can only add
// area.
std::optional<std::vector<FrameDamage::Rect>> FrameDamage::parts(std::span<const Box> boxes, int width, int height,
                                                                 int most, int cell) {
    if (width <= 0 || height <= 0) return std::vector<Rect>{};
    if (cell <= 0) cell = cellFor(height);
    // Rounded up, so a partial cell at the edge counts: a height of 1080 has cells of 32 and 34
    // rows, the last 24 pixels high.
    const int across = (width + cell - 1) / cell;
    const int down = (height + cell - 1) / cell;
    std::vector<std::uint8_t> marked(static_cast<std::size_t>(across) * down, 0);
    int count = 0;
    for (const Box& box : boxes) {
        // Clamping comes before the casts to int, so a box far off the target cannot overflow
        // them. A box wholly outside collapses to no width or height and is skipped.
        const float x0 = std::clamp(box.x0, 0.0f, static_cast<float>(width));
        const float x1 = std::clamp(box.x1, 0.0f, static_cast<float>(width));
        const float y0 = std::clamp(box.y0, 0.0f, static_cast<float>(height));
        const float y1 = std::clamp(box.y1, 0.0f, static_cast<float>(height));
        if (!(x1 > x0) || !(y1 > y0)) continue;
        const int c0 = static_cast<int>(x0) / cell;
        // The end is exclusive and rounded up to a whole cell: with cells of 32, x from 30 to 64.2
        // marks cells 0, 1 and 2.
        const int c1 = std::min((static_cast<int>(std::ceil(x1)) + cell - 1) / cell, across);
        const int r0 = static_cast<int>(y0) / cell;
        const int r1 = std::min((static_cast<int>(std::ceil(y1)) + cell - 1) / cell, down);
        for (int r = r0; r < r1; ++r) {
            for (int c = c0; c < c1; ++c) {
                std::uint8_t& m = marked[static_cast<std::size_t>(r) * across + c];
                // Overlapping boxes count a cell once, so the share below is of real coverage.
                count += m ? 0 : 1;
                m = 1;
            }
        }
    }
    // At 1920 x 1080 there are 60 * 34 = 2040 cells, so more than 1224 marked ones make the frame
    // whole.
    if (static_cast<float>(count) > wholeShare * static_cast<float>(across * down)) return std::nullopt;

    // Runs of marked cells along each row, a run carried down while the next row has the same one.
    struct Span {
        // Cell bounds, with c1 and r1 exclusive.
        int c0, c1, r0, r1;
    };
    std::vector<Span> spans;
    // Indices of the spans that reach the row just above. They are indices and not pointers
    // because `spans` may move its storage as it grows.
    std::vector<std::size_t> open;
    for (int r = 0; r < down; ++r) {
        std::vector<std::size_t> stillOpen;
        for (int c = 0; c < across;) {
            if (!marked[static_cast<std::size_t>(r) * across + c]) {
                ++c;
                continue;
            }
            int end = c;
            while (end < across && marked[static_cast<std::size_t>(r) * across + end]) ++end;
            // Only a run with exactly the same columns is carried down; a wider or narrower one
            // starts a new span, so the spans do not overlap at this stage.
            auto above = std::find_if(open.begin(), open.end(),
                                      [&](std::size_t i) { return spans[i].c0 == c && spans[i].c1 == end; });
            if (above != open.end()) {
                spans[*above].r1 = r + 1;
                stillOpen.push_back(*above);
            } else {
                spans.push_back({c, end, r, r + 1});
                stillOpen.push_back(spans.size() - 1);
            }
            c = end;
        }
        // A span the row did not continue drops out here, so an equal run further down, past a
        // gap, starts afresh.
        open = std::move(stillOpen);
    }
    // Joining costs the square of the spans for each join: scattered damage is gathered in larger cells first.
    constexpr std::size_t mostSpans = 64;
    if (spans.size() > mostSpans) {
        if (cell >= largestCell) return std::nullopt;
        // Starts over from the boxes with cells doubled, for instance 32, 64, then 128, where the
        // check above ends the recursion. The coverage test runs again each time and may give up
        // sooner, as larger cells cover more.
        return parts(boxes, width, height, most, 2 * cell);
    }

    // Then the two spans whose joint box adds the least undamaged area are joined, until few enough are left.
    auto area = [](const Span& s) { return static_cast<long>(s.c1 - s.c0) * (s.r1 - s.r0); };
    auto joined = [](const Span& a, const Span& b) {
        return Span{std::min(a.c0, b.c0), std::max(a.c1, b.c1), std::min(a.r0, b.r0), std::max(a.r1, b.r1)};
    };
    // A limit below 1 counts as 1, so there are two spans to pick from on each pass, and each pass
    // shortens the list by at least one.
    while (static_cast<int>(spans.size()) > std::max(most, 1)) {
        std::size_t bestA = 0, bestB = 1;
        long best = std::numeric_limits<long>::max();
        for (std::size_t a = 0; a < spans.size(); ++a) {
            for (std::size_t b = a + 1; b < spans.size(); ++b) {
                // Two spans of 2 x 1 cells with one cell between them join to 5 cells, a waste of
                // 5 - 2 - 2 = 1. The figure can be negative, since joined boxes may overlap
                // others.
                const long waste = area(joined(spans[a], spans[b])) - area(spans[a]) - area(spans[b]);
                if (waste < best) {
                    best = waste;
                    bestA = a;
                    bestB = b;
                }
            }
        }
        const Span both = joined(spans[bestA], spans[bestB]);
        // The joined box may hold others whole: they go with it.
        std::vector<Span> left{both};
        for (std::size_t i = 0; i < spans.size(); ++i) {
            const Span& s = spans[i];
            // A span only partly inside stays in the list, so the returned rectangles can share
            // pixels.
            const bool inside = s.c0 >= both.c0 && s.c1 <= both.c1 && s.r0 >= both.r0 && s.r1 <= both.r1;
            if (i != bestA && i != bestB && !inside) left.push_back(s);
        }
        spans = std::move(left);
    }
    std::vector<Rect> rects;
    rects.reserve(spans.size());
    for (const Span& s : spans) {
        const int x = s.c0 * cell, y = s.r0 * cell;
        // The last column and row of cells may stick out past the target, so the size is cut at
        // its edge.
        rects.push_back({x, y, std::min(s.c1 * cell, width) - x, std::min(s.r1 * cell, height) - y});
    }
    return rects;
}

FrameDamage::Box FrameDamage::tileBox(const FieldTiles& tiles, int row, int tile, int width, int height,
                                      int skyRows) {
    const float fw = static_cast<float>(tiles.fieldWidth()), fh = static_cast<float>(tiles.fieldHeight());
    const int firstColumn = tile * tiles.columns();
    // A tile ends on the column where the next begins; the last tile stops at the grid's final
    // column, the field's width + 1.
    const int lastColumn = std::min(firstColumn + tiles.columns(), tiles.fieldWidth() + 1);
    const float gridTop = fh > 0 ? static_cast<float>(skyRows) / fh : 0;
    // Column c stands at (c - 0.5) / width of the field: with 480 texels over 1920 pixels, column
    // 4 lies at pixel 14. The clamp puts the outermost columns exactly on the target's edges.
    const float x0 = std::clamp((static_cast<float>(firstColumn) - 0.5f) / fw, 0.0f, 1.0f);
    const float x1 = std::clamp((static_cast<float>(lastColumn) - 0.5f) / fw, 0.0f, 1.0f);
    // Clamping to gridTop keeps the first row from reaching up into the sky rows.
    const float y0 = std::clamp((static_cast<float>(row) - 0.5f) / fh, gridTop, 1.0f);
    const float y1 = std::clamp((static_cast<float>(row) + 0.5f) / fh, gridTop, 1.0f);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    return {x0 * w - margin, y0 * h - margin, x1 * w + margin, y1 * h + margin};
}

void FrameDamage::tilesFor(const std::shared_ptr<Texture>& field) {
    // Skips the readback while the same field lives. The expiry test matters because a released
    // field cannot vouch for the tiles, and an empty pointer also counts as expired.
    if (!tilesField_.expired() && !tilesField_.owner_before(field) && !field.owner_before(tilesField_)) return;
    tilesField_ = field;
    // The old tiles go before the format check, so a field that cannot be read leaves an empty
    // table and not the previous field's bounds.
    tiles_ = FieldTiles{};
    if (!field || field->format() != PixelFormat::rgba16Float) return;
    // A plate set's field never changes: it is read once, and the GPU finished writing it long before it is shown.
    const std::vector<std::uint8_t> bytes = field->read(0);
    std::vector<std::uint16_t> halves(bytes.size() / 2);
    std::memcpy(halves.data(), bytes.data(), halves.size() * 2);
    tiles_ = FieldTiles(halves, field->width(), field->height(), tileColumns_);
}

std::optional<std::vector<FrameDamage::Rect>> FrameDamage::next(Frame frame, const std::shared_ptr<Texture>& field) {
    std::optional<Frame> last = std::move(last_);
    // Stored before any return, so a frame composed whole still becomes the baseline. It is a copy
    // because the code below goes on reading `frame` and moves its boxes out.
    last_ = frame;
    // Cleared first, so that after a whole frame knowsShadows() does not answer from older marks.
    shadowedTiles_.clear();
    if (frame.whole || !last || last->whole || last->target != frame.target || last->width != frame.width ||
        last->height != frame.height || !sameOwner(last->plate, frame.plate) || !sameOwner(last->field, frame.field) ||
        !sameOwner(last->sunlight, frame.sunlight) || last->region != frame.region ||
        last->plateKey != frame.plateKey || last->skyRows != frame.skyRows) {
        return std::nullopt;
    }
    tilesFor(field);
    std::vector<Box> boxes = std::move(frame.boxes);
    boxes.insert(boxes.end(), last->boxes.begin(), last->boxes.end());
    // A changed record is repainted where it was and where it is; another order or light repaints them all.
    const bool reordered = last->stack != frame.stack || last->layers != frame.layers;
    bool relit = false;
    for (std::size_t i = 0; i < frame.sheepLight.size(); ++i) {
        relit = relit || !same(last->sheepLight[i], frame.sheepLight[i]);
    }
    // Records are matched by index, so each box list must run parallel to its records. If five
    // sheep become four, the fifth has no partner and its old box is added, which clears it from
    // the target.
    auto changed = [&](const auto& then, const auto& now, const std::vector<Box>& thenBoxes,
                       const std::vector<Box>& nowBoxes, bool all) {
        const std::size_t most = std::max(then.size(), now.size());
        for (std::size_t i = 0; i < most; ++i) {
            const bool was = i < then.size(), is = i < now.size();
            if (!all && was && is && std::memcmp(&then[i], &now[i], sizeof now[i]) == 0) continue;
            if (was) boxes.push_back(thenBoxes[i]);
            if (is) boxes.push_back(nowBoxes[i]);
        }
    };
    changed(last->sheep, frame.sheep, last->sheepBoxes, frame.sheepBoxes, reordered || relit);
    // Light is left out here: sheepLight reaches the sheep alone.
    changed(last->glows, frame.glows, last->glowBoxes, frame.glowBoxes, reordered);

    // The ground the plate's changing light reaches: the shadows that moved, where they were and where they are.
    std::vector<GroundBox> shadowed;
    // The count and the tint act on all shadows at once, so a change in either damages the ground
    // under each, even those that stood still.
    const bool allShadows = last->shadowCount != frame.shadowCount || !same(last->shadowTint, frame.shadowTint);
    const bool showsNow = frame.shadowCount > 0 && frame.shadowTint.w > 0;
    const bool showedThen = last->shadowCount > 0 && last->shadowTint.w > 0;
    for (std::size_t i = 0; i < frame.shadows.size(); ++i) {
        const frame::float4& then = last->shadows[i];
        const frame::float4& now = frame.shadows[i];
        if (!allShadows && same(then, now)) continue;
        // Slots at or past a frame's count are not drawn in it, so leftover values there must not
        // add damage.
        if (showedThen && static_cast<int>(i) < last->shadowCount) {
            if (auto box = shadowOnGround(then)) shadowed.push_back(*box);
        }
        if (showsNow && static_cast<int>(i) < frame.shadowCount) {
            if (auto box = shadowOnGround(now)) shadowed.push_back(*box);
        }
    }
    // The breeze's step moves the grass between its near and far depths.
    const bool breezeStepped = last->breeze != frame.breeze && (last->breeze[1] > 0 || frame.breeze[1] > 0);
    const float breezeNear = std::min(last->breeze[2], frame.breeze[2]);
    const float breezeFar = std::max(last->breeze[3], frame.breeze[3]);

    if (!shadowed.empty() || breezeStepped) {
        // Without tiles there is no telling where on the target the changed ground lies, so the
        // whole frame is composed.
        if (tiles_.empty()) return std::nullopt;
        for (int row = std::max(frame.skyRows, 0); row < tiles_.rows(); ++row) {
            int runStart = -1;
            // Runs one past the last tile, where `changes` stays false, to close a run that
            // reaches the row's end.
            for (int tile = 0; tile <= tiles_.across(); ++tile) {
                bool changes = false;
                if (tile < tiles_.across()) {
                    const FieldTiles::Tile& t = tiles_.at(row, tile);
                    changes = breezeStepped && t.farthest > breezeNear && t.nearest < breezeFar && t.farthest > 0;
                    for (const GroundBox& box : shadowed) changes = changes || reaches(t, box);
                }
                if (changes && runStart < 0) runStart = tile;
                if (!changes && runStart >= 0) {
                    // Tiles of a row share their top and bottom, so one box from the first tile's
                    // left edge to the last one's right covers the run.
                    const Box first = tileBox(tiles_, row, runStart, frame.width, frame.height, frame.skyRows);
                    const Box end = tileBox(tiles_, row, tile - 1, frame.width, frame.height, frame.skyRows);
                    boxes.push_back({first.x0, first.y0, end.x1, end.y1});
                    runStart = -1;
                }
            }
        }
    }

    std::optional<std::vector<Rect>> rects = parts(boxes, frame.width, frame.height);
    // The marks serve only a frame drawn in parts, so they are skipped when there is nothing to
    // draw or no shadow shows.
    if (rects && !rects->empty() && showsNow && !tiles_.empty()) {
        std::vector<GroundBox> now;
        // All the shadows of this frame count here, not just the moved ones: a repainted tile
        // needs the shadows that stand still as well.
        for (int i = 0; i < frame.shadowCount; ++i) {
            if (auto box = shadowOnGround(frame.shadows[static_cast<std::size_t>(i)])) now.push_back(*box);
        }
        // Laid out row by row like the tiles, as shadowReaches() indexes it. Sky rows keep their
        // 0.
        shadowedTiles_.assign(static_cast<std::size_t>(tiles_.rows()) * static_cast<std::size_t>(tiles_.across()), 0);
        for (int row = std::max(frame.skyRows, 0); row < tiles_.rows(); ++row) {
            for (int tile = 0; tile < tiles_.across(); ++tile) {
                const FieldTiles::Tile& t = tiles_.at(row, tile);
                bool any = false;
                for (const GroundBox& box : now) any = any || reaches(t, box);
                shadowedTiles_[static_cast<std::size_t>(row) * static_cast<std::size_t>(tiles_.across()) +
                               static_cast<std::size_t>(tile)] = any ? 1 : 0;
            }
        }
    }
    // Clipping comes after the joining and may leave an empty list, which means nothing to repaint
    // within the region. A result that calls for the whole target passes through unclipped.
    if (rects && frame.region) {
        const Rect& r = *frame.region;
        std::vector<Rect> inside;
        for (const Rect& part : *rects) {
            const int x0 = std::max(part.x, r.x), y0 = std::max(part.y, r.y);
            const int x1 = std::min(part.x + part.width, r.x + r.width);
            const int y1 = std::min(part.y + part.height, r.y + r.height);
            if (x1 > x0 && y1 > y0) inside.push_back({x0, y0, x1 - x0, y1 - y0});
        }
        rects = std::move(inside);
    }
    return rects;
}

} // namespace fernlow::render
