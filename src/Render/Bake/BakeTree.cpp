/*
 * Keeps one tree for the whole process, either installed outright or grown at the first request,
 * and converts sprays and lumps into the records a tree holds. install and installGrower each
 * replace what the other had set. standard hands out shared ownership, so a caller's tree outlives
 * a later replacement.
 */
#include "Render/Bake/BakeTree.h"

#include <mutex>

namespace fernlow::render {

namespace {

// Guards installed() and grower(), which are touched only with this lock held.
std::mutex& treeLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<const BakeTree>& installed() {
    static std::shared_ptr<const BakeTree> tree;
    return tree;
}

std::function<BakeTree()>& grower() {
    static std::function<BakeTree()> grow;
    return grow;
}

scene::float4 lanesOf(const frame::float4& v) { return {v.x, v.y, v.z, v.w}; }

// The records keep their lanes in order, three four-float vectors each, as the GPU reads them.
std::vector<BakeTree::Record> records(std::span<const frame::NeedleSpray> from) {
    std::vector<BakeTree::Record> out;
    out.reserve(from.size());
    for (const frame::NeedleSpray& r : from) out.push_back({lanesOf(r.origin), lanesOf(r.along), lanesOf(r.across)});
    return out;
}

std::vector<BakeTree::Record> records(std::span<const frame::SnowLump> from) {
    std::vector<BakeTree::Record> out;
    out.reserve(from.size());
    for (const frame::SnowLump& r : from) out.push_back({lanesOf(r.centre), lanesOf(r.axisX), lanesOf(r.axisZ)});
    return out;
}

} // namespace

BakeTree BakeTree::grown(scene::float3 base, std::span<const frame::NeedleSpray> sprays,
                         std::span<const frame::SnowLump> lumps, std::vector<scene::float4> lamps) {
    return BakeTree{base, records(sprays), records(lumps), std::move(lamps)};
}

// Preview bakes run on their own worker threads, so the installed tree is handed out under a lock.
std::shared_ptr<const BakeTree> BakeTree::standard() {
    std::lock_guard guard(treeLock());
    // The grower runs under the lock: callers arriving meanwhile wait and receive the same tree.
    // It must not call standard or either install function, as the mutex is not recursive.
    if (!installed() && grower()) {
        installed() = std::make_shared<const BakeTree>(grower()());
        grower() = nullptr;
    }
    return installed();
}

void BakeTree::install(std::optional<BakeTree> tree) {
    std::lock_guard guard(treeLock());
    // Without a tree both slots end up empty, and standard returns null.
    installed() = tree ? std::make_shared<const BakeTree>(std::move(*tree)) : nullptr;
    grower() = nullptr;
}

void BakeTree::installGrower(std::function<BakeTree()> grow) {
    std::lock_guard guard(treeLock());
    // The old tree has to go, or standard would keep returning it and never call the new grower.
    installed() = nullptr;
    grower() = std::move(grow);
}

} // namespace fernlow::render
