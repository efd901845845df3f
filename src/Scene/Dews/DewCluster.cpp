/*
 * Keeps the drops in line with the feed's dews and answers questions about the cluster's state.
 * Sync matches drops by friend id and marks departed friends as leaving instead of erasing them,
 * so that they can fade out; the lookups by friend then skip those drops. The times passed in must
 * come from the same clock as the stored start times.
 */
#include "Scene/Dews/DewCluster.h"

#include <algorithm>

namespace fernlow::scene {

double DewCluster::Drop::newest() const {
    double best = 0;
    for (const circle::Touch& t : touches) best = std::max(best, t.last);
    return best;
}

void DewCluster::sync(const std::vector<circle::DewInfo>& dews, const std::function<int(const std::string&)>& kinds,
                      double time) {
    std::vector<const circle::DewInfo*> incoming;
    for (const circle::DewInfo& d : dews) incoming.push_back(&d);
    std::stable_sort(incoming.begin(), incoming.end(),
                     [](const circle::DewInfo* a, const circle::DewInfo* b) { return a->newest() > b->newest(); });

    for (const circle::DewInfo* info : incoming) {
        // The search includes leaving drops, so a friend who comes back reuses the fading drop
        // instead of getting a second one.
        const auto found = std::find_if(drops.begin(), drops.end(),
                                        [&](const Drop& d) { return d.friendId == info->friendId; });
        if (found == drops.end()) {
            Drop d;
            d.friendId = info->friendId;
            d.kind = kinds(info->friendId);
            d.touches = info->touches;
            d.pos = anchor.value_or(sheepCenter) + float2{0, -6};
            drops.push_back(std::move(d));
            continue;
        }
        found->touches = info->touches;
        // For 0.4 s after its opening began, a drop the feed still lists goes on fading; without
        // this test the sync would bring it back.
        const bool justOpened = opening && opening->friendId == found->friendId && time - opening->start < 0.4;
        if (found->leaving && !justOpened) {
            found->leaving = false;
        }
    }
    for (Drop& d : drops) {
        const bool waiting = std::any_of(incoming.begin(), incoming.end(),
                                         [&](const circle::DewInfo* info) { return info->friendId == d.friendId; });
        if (!waiting) d.leaving = true;
    }
    sortDrops();

    if (incoming.size() < 2 && phase == Phase::open) {
        phase = Phase::rest;
        ring.reset();
    }
    if (incoming.empty() && phase == Phase::pressed) {
        phase = Phase::rest;
    }
}

void DewCluster::sortDrops() {
    std::stable_sort(drops.begin(), drops.end(), [](const Drop& a, const Drop& b) {
        if (a.leaving != b.leaving) return !a.leaving;
        return a.newest() > b.newest();
    });
}

std::vector<std::string> DewCluster::friends() const {
    std::vector<std::string> ids;
    for (const Drop& d : drops) {
        if (!d.leaving) ids.push_back(d.friendId);
    }
    return ids;
}

const DewCluster::Drop* DewCluster::drop(const std::string& friendId) const {
    for (const Drop& d : drops) {
        if (!d.leaving && d.friendId == friendId) return &d;
    }
    return nullptr;
}

bool DewCluster::isEmpty() const { return drops.empty() && !opening && !bubble && !replayTag && !pending; }

bool DewCluster::isLively(double time) const {
    if (moving || pressing || phase != Phase::rest || opening || pending) return true;
    // For a replay at 10 s with a bubble from 11.5 to 18 s, the tag animates until 13.2 s and the
    // bubble during its first and last 0.6 s, so from 13.2 to 17.4 s neither asks for frames.
    if (replayTag && time - replayTag->start < 3.2) return true;
    if (bubble) {
        if (std::abs(time - bubble->start) < 0.6 && time >= bubble->start) return true;
        if (bubble->until - time < 0.6 && bubble->until >= time) return true;
    }
    return false;
}

// The opening and the pending replay are left alone, so an opened drop still gets its replay after
// the ring closes.
void DewCluster::close() {
    phase = Phase::rest;
    ring.reset();
    lit.reset();
}

} // namespace fernlow::scene
