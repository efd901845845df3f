/*
 * Holds one process-wide snapshot with a revision number; post() replaces the first and raises the
 * second, and bring() compares the revision with the caller's own.
 */
#include "Records/CircleFeed.h"

namespace fernlow::circle {

namespace {

struct Mailbox {
    CircleSnapshot snapshot;
    std::int64_t revision = 0;
};

Mailbox& mailbox() {
    static Mailbox shared;
    return shared;
}

} // namespace

const CircleSnapshot& CircleFeed::snapshot() { return mailbox().snapshot; }
std::int64_t CircleFeed::revision() { return mailbox().revision; }

void CircleFeed::post(CircleSnapshot snapshot) {
    Mailbox& box = mailbox();
    box.snapshot = std::move(snapshot);
    box.revision += 1;
}

bool CircleFeed::bring(const std::function<void(const CircleSnapshot&)>& apply, std::int64_t& seen) {
    const Mailbox& box = mailbox();
    if (seen == box.revision) return false;
    // Noted before apply runs, so a post made from within it is still delivered at the next call.
    seen = box.revision;
    // The scene gets its own copy; only the flock room inside stays shared.
    const CircleSnapshot copy = box.snapshot;
    apply(copy);
    return true;
}

} // namespace fernlow::circle
