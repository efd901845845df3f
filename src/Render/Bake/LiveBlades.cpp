/*
 * Turns the raw blade records of a bake into what the compositor draws. compact drops the empty
 * slots, layout derives the camera, the ground rectangle and the level-of-detail runs from the
 * packed records, and make joins that layout with a GPU buffer of the same records. layout counts
 * each record it is given without looking at live marks, so empty slots have to be gone by then.
 */
#include "Render/Bake/LiveBlades.h"

#include "Render/Bake/BakeUniforms.h"
#include "Render/Gpu/GPU.h"
#include "SceneBase/Camera.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace fernlow::render {

namespace {

// Copies the bytes because a byte span promises no alignment for a float. There is no bounds
// check: the caller keeps the record within the span.
float floatAt(std::span<const std::uint8_t> records, std::size_t record, std::size_t offset) {
    float value;
    std::memcpy(&value, records.data() + record * LiveBlades::stride + offset, sizeof value);
    return value;
}

// The mark is the low half of word 3, which in little-endian order is the two bytes at offset 12.
std::uint16_t markAt(std::span<const std::uint8_t> raw, std::size_t record) {
    std::uint16_t mark;
    std::memcpy(&mark, raw.data() + record * LiveBlades::stride + 12, sizeof mark);
    return mark;
}

// The number of leading records whose key is below the distance: the keys never decrease, so bisect.
int leadingBelow(std::span<const std::uint8_t> records, int count, float distance) {
    // Records before lo are below the distance and those from hi on are not. For keys 5, 12, 13,
    // 20 and a distance of 13 the search ends at 2, as an equal key does not count as below.
    int lo = 0;
    int hi = count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (floatAt(records, static_cast<std::size_t>(mid), 36) < distance) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

} // namespace

LiveBlades::Bytes LiveBlades::compact(std::span<const std::uint8_t> raw, std::size_t slots) {
    // Limits the count to whole records present, so neither a partial record at the end nor too
    // large a slot count is read.
    slots = std::min(slots, raw.size() / stride);
    Bytes out;
    std::size_t run = 0; // first slot of the current run of live records
    bool inRun = false;
    // Runs one step past the last slot, where live is false, so that a run reaching the end is
    // copied too. Marks 1, 1, 0, 1 copy slots 0 and 1 at i = 2 and slot 3 at i = 4.
    for (std::size_t i = 0; i <= slots; ++i) {
        const bool live = i < slots && markAt(raw, i) != 0;
        if (live && !inRun) {
            run = i;
            inRun = true;
        } else if (!live && inRun) {
            out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(run * stride),
                       raw.begin() + static_cast<std::ptrdiff_t>(i * stride));
            inRun = false;
        }
    }
    return out;
}

std::optional<LiveBlades::Layout> LiveBlades::layout(std::span<const std::uint8_t> records,
                                                     const BakeSettings& settings, const scene::Theme& theme) {
    if (records.size() < stride || records.size() % stride != 0) return std::nullopt;
    if (records.size() / stride > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
    Layout layout;
    const int n = static_cast<int>(records.size() / stride);
    layout.count = n;

    const float aspect = static_cast<float>(settings.width) / static_cast<float>(settings.height);
    const scene::Camera camera = scene::Camera::scene(aspect, theme);
    const BakeUniforms block = BakeUniforms::make(settings, theme, camera, std::nullopt);
    layout.viewProj = camera.proj * camera.view;
    layout.camera = camera;
    layout.zone = block.slot(BakeUniforms::liveZoneOffset);
    const scene::float2 heading = scene::normalize(camera.forward.xz());
    layout.apex = camera.position.xz() - block.slot(BakeUniforms::seedOffset).y * heading;

    float minX = std::numeric_limits<float>::infinity();
    float minZ = minX;
    float maxX = -minX;
    float maxZ = -minX;
    for (int i = 0; i < n; ++i) {
        const float x = floatAt(records, static_cast<std::size_t>(i), 0);
        const float z = floatAt(records, static_cast<std::size_t>(i), 8);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minZ = std::min(minZ, z);
        maxZ = std::max(maxZ, z);
    }
    // One metre of margin on each side keeps the rectangle from having no area, even for a single
    // blade. Roots from x = 2 to 7 give an origin of 1 and a width of 7.
    const float originX = minX - 1;
    const float originZ = minZ - 1;
    layout.ground = {originX, originZ, maxX + 1 - originX, maxZ + 1 - originZ};

    const int a = leadingBelow(records, n, nearSegments);
    const int b = leadingBelow(records, n, middleSegments);
    // Keeps the middle run from getting a negative count. Of 100 blades with 30 keys below 13 and
    // 70 below 24, the first 30 get three segments, the next 40 two and the last 30 one, widened
    // by 1.18. Empty runs are left out, so there may be fewer than three.
    const int m = std::max(a, b);
    if (a > 0) layout.runs.push_back({0, a, 3, 1.0f});
    if (m - a > 0) layout.runs.push_back({a, m - a, 2, 1.0f});
    if (n - m > 0) layout.runs.push_back({m, n - m, 1, 1.18f});
    return layout;
}

std::shared_ptr<const LiveBlades> LiveBlades::make(const GPU& gpu, Bytes records, const BakeSettings& settings,
                                                   const scene::Theme& theme) {
    // Comes before the upload, so refused records never take GPU memory.
    std::optional<Layout> planned = layout(records, settings, theme);
    if (!planned) return nullptr;
    // Not mapped: a mapping belongs to the context that made it, and the bake thread's context goes after the bake
    // while the meadow lives on.
    std::shared_ptr<Buffer> buffer = gpu.makeBuffer(records, StorageMode::privateGpu, "live blades");
    if (!buffer) return nullptr;
    return std::make_shared<const LiveBlades>(std::move(buffer), std::move(*planned));
}

LiveBlades::Bytes LiveBlades::data() const { return buffer_->read(); }

} // namespace fernlow::render
