#include "Scene/Visits/GlassVisits.h"

#include <algorithm>

namespace fernlow::scene {

namespace {

// How long a request may wait for a sheep to be free, seconds of uptime.
constexpr double localPatience = 60;
constexpr double partnerPatience = 16;
// A friend's hello without a note is turned away this long after the last friend's visit began, scene seconds.
constexpr double partnerCooldown = 20;

} // namespace

void GlassVisits::request(circle::VisitReason reason, const std::optional<std::string>& from,
                          const std::optional<circle::GlassDrawing>& drawing, bool scribe, const Askers& askers,
                          double now) {
    if (!from && visit_) {
        return;
    }
    if (from) {
        if ((askers.me && *from == *askers.me) || !askers.member) {
            return;
        }
        if (!drawing && now < cooldown_) {
            return;
        }
    }
    if (pending_) {
        // A note is never pushed aside, and a bare visit does not push aside a friend's.
        if (pending_->drawing || (pending_->from && !drawing)) {
            return;
        }
    }
    const double patience = (!from || drawing) ? localPatience : partnerPatience;
    pending_ = VisitRequest{reason, from, uptime() + patience, drawing, scribe};
}

void GlassVisits::remind(double now) {
    const double at = uptime();
    if (surface_ != VisitSurface::none && VisitReminder::interval > 0 &&
        at - std::max(VisitReminder::changedAt, reminder_.last) >= VisitReminder::interval) {
        reminder_.last = at;
        if (!pending_) {
            request(VisitReminder::reason, std::nullopt, std::nullopt, false, Askers{}, now);
        }
    }
}

bool GlassVisits::keepWaiting() {
    if (!pending_) {
        return false;
    }
    if (pending_->expiry < uptime()) {
        pending_.reset();
        return false;
    }
    return true;
}

void GlassVisits::end() {
    if (visit_ && (visit_->scribe || visit_->fromDraft)) {
        draftInk_.clear();
    }
    visit_.reset();
}

VisitRequest GlassVisits::take() {
    const VisitRequest taken = *pending_;
    pending_.reset();
    return taken;
}

void GlassVisits::start(NoseVisit visit, bool fromFriend, double now) {
    lastVisitor_ = visit.actor;
    visit_ = std::move(visit);
    if (fromFriend) {
        cooldown_ = now + partnerCooldown;
    }
}

} // namespace fernlow::scene
