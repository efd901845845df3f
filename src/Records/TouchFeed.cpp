/*
 * Holds the one process-wide mailbox behind TouchFeed's static functions. Writers change it and
 * raise the revision in the same call, which is how readers notice. Nothing here locks, and the
 * getters return references into the live containers, so calls belong on one thread and a reader
 * copies what it must keep past the next write.
 */
#include "Records/TouchFeed.h"

namespace fernlow::circle {

namespace {

struct Mailbox {
    std::int64_t revision = 0;
    std::vector<DewInfo> dews;
    std::map<std::string, TouchFeed::Latest> latest;
    std::deque<TouchMoment> moments;
    bool reconnecting = false;
    std::int64_t nextSeq = 1;
};

Mailbox& mailbox() {
    static Mailbox shared;
    return shared;
}

bool sameShown(const std::map<std::string, TouchFeed::Latest>& current,
               const std::map<std::string, TouchFeed::Latest>& incoming) {
    // With equal sizes, finding every incoming friend in the current map proves the keys are the
    // same, so no reverse pass is needed.
    if (current.size() != incoming.size()) return false;
    for (const auto& [friendId, entry] : incoming) {
        const auto found = current.find(friendId);
        if (found == current.end()) return false;
        // When only stateAt differs, post drops the whole update and the mailbox keeps the old
        // stateAt.
        if (found->second.state != entry.state || found->second.at != entry.at) return false;
    }
    return true;
}

} // namespace

std::int64_t TouchFeed::revision() { return mailbox().revision; }
const std::vector<DewInfo>& TouchFeed::dews() { return mailbox().dews; }
const std::map<std::string, TouchFeed::Latest>& TouchFeed::latest() { return mailbox().latest; }
const std::deque<TouchMoment>& TouchFeed::moments() { return mailbox().moments; }
bool TouchFeed::reconnecting() { return mailbox().reconnecting; }

void TouchFeed::post(std::vector<DewInfo> dews, std::map<std::string, Latest> latest, bool reconnecting) {
    Mailbox& box = mailbox();
    if (box.dews == dews && box.reconnecting == reconnecting && sameShown(box.latest, latest)) return;
    box.dews = std::move(dews);
    box.latest = std::move(latest);
    box.reconnecting = reconnecting;
    box.revision += 1;
}

void TouchFeed::moment(TouchMoment::Kind kind, std::string friendId) {
    Mailbox& box = mailbox();
    box.moments.push_back({box.nextSeq, kind, std::move(friendId)});
    // Numbers are not reused when old moments fall off: after the 25th, the queue holds 2 to 25.
    box.nextSeq += 1;
    while (box.moments.size() > maxMoments) box.moments.pop_front();
    box.revision += 1;
}

void TouchFeed::reset() {
    Mailbox& box = mailbox();
    box.dews.clear();
    box.latest.clear();
    box.moments.clear();
    box.reconnecting = false;
    // nextSeq is left alone: restarted at 1, new moments would look already played to readers.
    box.revision += 1;
}

} // namespace fernlow::circle
