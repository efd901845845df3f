/*
 * Keeps pictures of the back clouds in two sheets, drawn for two scene times on either side of the
 * present, and works out how the main pass copies from them. refresh tracks how long each cloud's
 * look has held, lists the settled ones, and then keeps the sheets, advances one or redraws both
 * through drawSheet. prepareBlits reads whatever sheets refresh left behind, so it is to run after
 * it with the same frame and cloud count. Clouds missing from either sheet get no copy.
 */
#include "Render/Bake/CloudPictureCache.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace fernlow::render {

namespace {

// The result bounds both the keys and the clouds, so any index below it is valid in either vector.
// Asking for 5 with 4 keys and 6 clouds gives 4.
int backCount(const frame::FrameData& frame, int backClouds) {
    const int keyed = static_cast<int>(frame.cloudKeys.size());
    const int clouds = static_cast<int>(frame.clouds.size());
    return std::max(0, std::min({backClouds, keyed, clouds}));
}

// m must come from backCount: std::equal reads as many frame keys as there are settled ones, and
// the size test ties that number to m.
bool sameKeys(const std::vector<frame::CloudKey>& settled, const frame::FrameData& frame, int m) {
    if (static_cast<int>(settled.size()) != m) return false;
    return std::equal(settled.begin(), settled.end(), frame.cloudKeys.begin());
}

} // namespace

void CloudPictureCache::reset() {
    earlier_ = Sheet{};
    later_ = Sheet{};
    cloudLooks_.clear();
    settledKeys_.clear();
}

// True does not promise a picture for each cloud: one still settling is left out of the sheets,
// and prepareBlits then skips it.
bool CloudPictureCache::refresh(const frame::FrameData& frame, int backClouds, Painter& painter, Options options) {
    const float now = frame.uniforms.time.x;
    const int m = backCount(frame, backClouds);

    if (!options.keepsPictures || m < 1) {
        if (earlier_.texture || !cloudLooks_.empty()) reset();
        return false;
    }
    // Settled keys are stored only after a call that listed all m clouds with no failed draw, so
    // equal keys inside the sheets' time span leave nothing to do. The end is exclusive: at
    // later_.time itself the sheets have to advance.
    if (sameKeys(settledKeys_, frame, m) && earlier_.time <= now && now < later_.time) return true;

    // Cleared before any other way out, so that a cloud still settling or a failed draw brings the
    // next frame through the full check again.
    settledKeys_.clear();
    std::vector<int> list;
    std::set<std::int64_t> seen;
    for (int i = 0; i < m; ++i) {
        const frame::CloudKey& key = frame.cloudKeys[static_cast<std::size_t>(i)];
        seen.insert(key.id);
        const auto known = cloudLooks_.find(key.id);
        if (known != cloudLooks_.end() && known->second.look == key.look && known->second.since <= now) {
            // A look that changed at time 5.0 is listed again from about 5.2. Until then the cloud
            // is tracked but not pictured.
            if (now - known->second.since >= settleTime) list.push_back(i);
            continue;
        }
        // A cloud seen for the first time counts as long settled and is pictured at once; a changed look (or a
        // record from a later time after a jump back) starts its settling now.
        const float since = known != cloudLooks_.end() ? now : now - 1.0f;
        cloudLooks_[key.id] = Seen{key.look, since};
        // True only for a new cloud, whose start was set back by a second. That is more than
        // settleTime, so it also passes the test above on the following frames.
        if (now > since) list.push_back(i);
    }
    // By now each id in seen has an entry, so a larger map means that it still holds clouds which
    // have left the frame.
    if (cloudLooks_.size() > seen.size()) {
        std::erase_if(cloudLooks_, [&](const auto& entry) { return seen.count(entry.first) == 0; });
    }
    // The textures stay for reuse, but sheets without clouds match no later list and give
    // prepareBlits nothing to copy.
    if (list.empty()) {
        earlier_.clouds.clear();
        later_.clouds.clear();
        return true;
    }

    drawFailed_ = false;
    bool redrawBoth = true;
    if (matches(earlier_, list, frame) && matches(later_, list, frame) && earlier_.time <= now) {
        if (now < later_.time) {
            redrawBoth = false;
        } else if (now - later_.time < options.age) {
            // Leapfrog: the later sheet becomes the earlier one and the old earlier sheet is drawn a step ahead.
            std::swap(earlier_, later_);
            // The step counts from the earlier sheet and not from now, which keeps the sheet times
            // evenly spaced. With an age of 0.25 and sheets at 10 and 10.25, a frame at 10.3 swaps
            // them and draws one sheet for 10.5. A frame at 10.6 is too late for that and redraws
            // both, for 10.6 and 10.85.
            drawSheet(later_, list, earlier_.time + options.age, frame, painter);
            redrawBoth = false;
        }
    }
    if (redrawBoth) {
        drawSheet(earlier_, list, now, frame, painter);
        drawSheet(later_, list, now + options.age, frame, painter);
    }
    // A sheet that could not be drawn must be drawn again on the next frame, so nothing counts as settled.
    if (static_cast<int>(list.size()) == m && !drawFailed_) {
        settledKeys_.assign(frame.cloudKeys.begin(), frame.cloudKeys.begin() + m);
    }
    return true;
}

// Positions are not compared: a cloud that only drifted keeps its picture, and prepareBlits makes
// up for the movement.
bool CloudPictureCache::matches(const Sheet& sheet, std::span<const int> list, const frame::FrameData& frame) const {
    if (!sheet.texture || sheet.clouds.size() != list.size()) return false;
    for (const int i : list) {
        const frame::CloudKey& key = frame.cloudKeys[static_cast<std::size_t>(i)];
        const auto found = sheet.clouds.find(key.id);
        if (found == sheet.clouds.end() || found->second.look != key.look) return false;
    }
    return true;
}

// Stacks the pictures in one column from row 0 down, so the sheet must be as wide as the widest
// and as high as all of them together. The list must hold valid indices into both clouds and
// cloudKeys.
void CloudPictureCache::drawSheet(Sheet& sheet, std::span<const int> list, float moment,
                                  const frame::FrameData& frame, Painter& painter) {
    const frame::FrameUniforms& u = frame.uniforms;
    const float now = u.time.x;
    // Very tall drawables picture their clouds at a reduced scale when the frame asks for it.
    float g = 1;
    if (u.sunScreen.w > 0.5f && u.viewport.y > 0) g = std::min(1024.0f / u.viewport.y, 1.0f);
    sheet.scale = g;

    std::vector<int> widths;
    std::vector<int> heights;
    int widest = 0;
    int total = 0;
    for (const int i : list) {
        const frame::float4 rect = frame.clouds[static_cast<std::size_t>(i)].rect;
        // The 3 extra texels cover the margin and the rounding of the corner. At scale 1 a rect
        // from 10.4 to 20.6 gives 11 + 3 = 14 texels; its corner is at 9, so the picture reaches
        // to 23.
        const int w = static_cast<int>(std::ceil(g * (rect.z - rect.x))) + 3;
        const int h = static_cast<int>(std::ceil(g * (rect.w - rect.y))) + 3;
        widths.push_back(w);
        heights.push_back(h);
        widest = std::max(widest, w);
        total += h;
    }

    // Reuse the sheet until it is too small or far taller than needed.
    const SheetTexture* texture = sheet.texture.get();
    if (!texture || texture->width < widest || texture->height < total || texture->height > 2 * total + 256) {
        // Rounding up spares a new texture for each small growth: a width of 130 becomes 192, a
        // height of 300 becomes 512. The spare height is at most 255 rows, which stays under the
        // limit for a sheet that is too tall.
        const int width = (widest + 63) / 64 * 64;
        const int height = (total + 255) / 128 * 128;
        sheet.texture = painter.makeSheet(width, height);
        texture = sheet.texture.get();
    }
    sheet.clouds.clear();
    sheet.time = moment;

    SheetDrawing drawing;
    drawing.texture = texture;
    std::map<std::int64_t, Picture> placed;
    int y = 0;
    // Moves the cloud clock to the sheet's moment: a sheet 0.25 seconds ahead is drawn 0.003
    // further on.
    const float clock = u.time.y + (moment - now) * cloudChurn;
    for (std::size_t n = 0; n < list.size(); ++n) {
        const int i = list[n];
        const frame::CloudInstance& cloud = frame.clouds[static_cast<std::size_t>(i)];
        const frame::CloudKey& key = frame.cloudKeys[static_cast<std::size_t>(i)];
        const float yf = static_cast<float>(y);
        // One texel of margin around every picture.
        const frame::float2 corner{(std::floor(g * cloud.rect.x) - 1) / g, (std::floor(g * cloud.rect.y) - 1) / g};
        Slot slot;
        slot.instance = i;
        // The second value is the drawable y that falls on the sheet's row 0, which puts the
        // corner itself on row y. The last two are 2 divided by the sheet's size in drawable
        // pixels.
        slot.sheetMap = {corner.x, corner.y - yf / g, 2 * g / static_cast<float>(texture->width),
                         2 * g / static_cast<float>(texture->height)};
        slot.sheetClock = {clock, 0, 0, 0};
        slot.y = y;
        slot.width = widths[n];
        slot.height = heights[n];
        drawing.slots.push_back(slot);
        placed[key.id] = Picture{key.look, corner, {cloud.origin.x, cloud.origin.y}, {0, yf / g}};
        y += heights[n];
    }
    // A sheet whose pass could not be encoded keeps its time but holds no clouds, so that it fails to match on
    // the next frame and both sheets are drawn again.
    if (painter.draw(drawing)) {
        sheet.clouds = std::move(placed);
    } else {
        drawFailed_ = true;
    }
}

std::vector<CloudPictureCache::Run> CloudPictureCache::prepareBlits(const frame::FrameData& frame, int backClouds) {
    blits_.clear();
    std::vector<Run> runs;
    if (!earlier_.texture || !later_.texture) return runs;
    const float now = frame.uniforms.time.x;
    const int m = backCount(frame, backClouds);
    // The blend weight of the later sheet: with sheets at 10 and 10.25, a frame at 10.1 gives 0.4.
    // The lower bound on the divisor guards against two equal times.
    const float f = std::clamp((now - earlier_.time) / std::max(later_.time - earlier_.time, 0.0001f), 0.0f, 1.0f);
    for (int i = 0; i < m; ++i) {
        const frame::CloudKey& key = frame.cloudKeys[static_cast<std::size_t>(i)];
        const auto e = earlier_.clouds.find(key.id);
        const auto l = later_.clouds.find(key.id);
        if (e == earlier_.clouds.end() || l == later_.clouds.end()) continue;
        const frame::CloudInstance& cloud = frame.clouds[static_cast<std::size_t>(i)];
        // A skipped cloud ends the run, while the blits stay packed. Clouds 0, 1 and 3 give the
        // runs {0, 0, 2} and {3, 2, 1}.
        if (!runs.empty() && runs.back().cloud + runs.back().count == i) {
            ++runs.back().count;
        } else {
            runs.push_back(Run{i, static_cast<int>(blits_.size()), 1});
        }
        const Picture& ep = e->second;
        const Picture& lp = l->second;
        const float ox = cloud.origin.x;
        const float oy = cloud.origin.y;
        Blit blit;
        blit.rect = cloud.rect;
        // Subtracting a shift from a drawable position undoes the cloud's drift since its picture
        // was drawn and gives the place in that sheet, still in drawable pixels; the sheet's scale
        // in mix turns it into texels.
        blit.shift = {ox - ep.origin.x + ep.corner.x - ep.place.x, oy - ep.origin.y + ep.corner.y - ep.place.y,
                      ox - lp.origin.x + lp.corner.x - lp.place.x, oy - lp.origin.y + lp.corner.y - lp.place.y};
        blit.mix = {f, cloud.look.y, earlier_.scale, later_.scale};
        blits_.push_back(blit);
    }
    return runs;
}

} // namespace fernlow::render
