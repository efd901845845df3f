#include "Render/BakeTree.h"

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

} // namespace

// Preview bakes run on their own worker threads, so the installed tree is handed out under a lock.
std::shared_ptr<const BakeTree> BakeTree::standard() {
    std::lock_guard guard(treeLock());
    return installed();
}

void BakeTree::install(std::optional<BakeTree> tree) {
    std::lock_guard guard(treeLock());
    installed() = tree ? std::make_shared<const BakeTree>(std::move(*tree)) : nullptr;
}

} // namespace fernlow::render
