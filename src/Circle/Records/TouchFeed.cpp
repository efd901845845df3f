/*
 * Keeps the touch data shown by the scenes in one process-wide State and counts its changes in a
 * revision. post replaces the current picture, moment appends one-time events, and reset clears
 * both. The getters return references into that State, so what a reader holds changes with the
 * next write, and no lock guards it.
 */
#include "Circle/Records/TouchFeed.h"

#include <algorithm>

namespace fernlow::circle {

namespace {

struct State {
    std::int64_t revision = 0;
    std::vector<DewInfo> dews;
    std::map<std::string, TouchFeed::Latest, std::less<>> latest;
    std::vector<TouchMoment> moments;
    bool reconnecting = false;
    std::int64_t nextSeq = 1;
};

State& state() {
    static State s;
    return s;
}

bool sameLatest(const std::map<std::string, TouchFeed::Latest, std::less<>>& a,
                const std::map<std::string, TouchFeed::Latest, std::less<>>& b) {
    // Equal sizes plus finding each id of b in a prove that both maps have the same keys.
    if (a.size() != b.size()) return false;
    for (const auto& [id, entry] : b) {
        const auto found = a.find(id);
        if (found == a.end() || found->second.state != entry.state || found->second.at != entry.at) return false;
    }
    return true;
}

} // namespace

double DewInfo::newest() const {
    double best = 0;
    for (const Touch& t : touches) best = std::max(best, t.last);
    return best;
}

std::int64_t TouchFeed::revision() { return state().revision; }
const std::vector<DewInfo>& TouchFeed::dews() { return state().dews; }
const std::map<std::string, TouchFeed::Latest, std::less<>>& TouchFeed::latest() { return state().latest; }
const std::vector<TouchMoment>& TouchFeed::moments() { return state().moments; }
bool TouchFeed::reconnecting() { return state().reconnecting; }

void TouchFeed::post(std::vector<DewInfo> dews, std::map<std::string, Latest, std::less<>> latest,
                     bool reconnecting) {
    State& s = state();
    // A post that differs only in a stateAt is dropped whole, so the earlier stateAt stays.
    if (s.dews == dews && s.reconnecting == reconnecting && sameLatest(s.latest, latest)) return;
    s.dews = std::move(dews);
    s.latest = std::move(latest);
    s.reconnecting = reconnecting;
    ++s.revision;
}

void TouchFeed::moment(TouchMoment::Kind kind, std::string friendId) {
    State& s = state();
    s.moments.push_back(TouchMoment{s.nextSeq++, kind, std::move(friendId)});
    // Trimming follows the append, so a 25th moment pushes out the oldest and the newest stays at
    // the back.
    if (s.moments.size() > momentsKept) {
        s.moments.erase(s.moments.begin(), s.moments.end() - static_cast<std::ptrdiff_t>(momentsKept));
    }
    ++s.revision;
}

void TouchFeed::reset() {
    State& s = state();
    s.dews.clear();
    s.latest.clear();
    s.moments.clear();
    s.reconnecting = false;
    ++s.revision;
}

} // namespace fernlow::circle
