/*
 * Keeps the waiting hosts in order and passes the bake on when the front one leaves.
 */
#include "Wallpaper/Hosting/Screen/BakeQueue.h"

#include "Wallpaper/Hosting/Screen/ScreenHost.h"

#include <algorithm>

namespace fernlow::wallpaper {

void BakeQueue::join(ScreenHost& host, bool primary) {
    if (primary) {
        // With A and B queued, a primary P gives A, P, B, leaving A's running bake in front.
        hosts_.insert(hosts_.begin() + std::min<std::ptrdiff_t>(1, static_cast<std::ptrdiff_t>(hosts_.size())),
                      &host);
    } else {
        hosts_.push_back(&host);
    }
}

void BakeQueue::leave(ScreenHost& host) {
    // Read before the erase, which changes who is first.
    bool wasFirst = isFirst(host);
    std::erase(hosts_, &host);
    if (wasFirst && !hosts_.empty()) hosts_.front()->beginBake();
}

bool BakeQueue::contains(const ScreenHost& host) const {
    return std::find(hosts_.begin(), hosts_.end(), &host) != hosts_.end();
}

} // namespace fernlow::wallpaper
