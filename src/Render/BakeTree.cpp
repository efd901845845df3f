/*
 * Turns needle sprays, snow lumps and lamps into one tree value, and keeps a process-wide
 * installed tree that install() replaces and standard() hands out, both under one lock.
 */
#include "Render/BakeTree.h"

#include <cstring>
#include <mutex>

namespace fernlow::render {

namespace {

std::mutex& treeLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<const BakeTree>& installed() {
    static std::shared_ptr<const BakeTree> tree;
    return tree;
}

// Copies raw bytes, so both types must share one layout; the assertion compares only their sizes.
template <typename Gpu>
std::vector<BakeTree::Record> records(std::span<const Gpu> from) {
    static_assert(sizeof(Gpu) == sizeof(BakeTree::Record));
    std::vector<BakeTree::Record> out(from.size());
    if (!from.empty()) std::memcpy(out.data(), from.data(), from.size() * sizeof(Gpu));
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
    return installed();
}

// Without a value the installed tree is cleared. Callers already holding the old one keep it alive
// through their shared pointer.
void BakeTree::install(std::optional<BakeTree> tree) {
    std::lock_guard guard(treeLock());
    installed() = tree ? std::make_shared<const BakeTree>(std::move(*tree)) : nullptr;
}

} // namespace fernlow::render
