#include "Render/BakeTree.h"

#include <mutex>

namespace fernlow::render {

namespace {

std::mutex& treeLock() {
    static std::mutex lock;
    return lock;
}

std::optional<BakeTree>& installed() {
    static std::optional<BakeTree> tree;
    return tree;
}

} // namespace

// Preview bakes run on their own worker threads, so the installed tree is read under a lock and handed out as a copy.
std::optional<BakeTree> BakeTree::standard() {
    std::lock_guard guard(treeLock());
    return installed();
}

void BakeTree::install(std::optional<BakeTree> tree) {
    std::lock_guard guard(treeLock());
    installed() = std::move(tree);
}

} // namespace fernlow::render
