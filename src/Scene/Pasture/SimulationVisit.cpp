#include "SceneBase/Motion.h"
#include "Scene/Pasture/Simulation.h"

#include <cmath>
#include <limits>

namespace fernlow::scene {

namespace {

// How long a request may wait for a sheep to be free, seconds of uptime.
constexpr double localPatience = 60;
constexpr double partnerPatience = 16;
// A friend's hello without a note is turned away this long after the last friend's visit began, scene seconds.
constexpr double partnerCooldown = 20;

} // namespace

void Simulation::requestVisit(circle::VisitReason reason, const std::optional<std::string>& from,
                              const std::optional<circle::GlassDrawing>& drawing, bool scribe) {
    if (!from && visit) {
        return;
    }
    if (from) {
        if ((circle.me && *from == *circle.me) || !circle.member(*from)) {
            return;
        }
        if (!drawing && time < visitCooldown) {
            return;
        }
    }
    if (pendingVisit) {
        // A note is never pushed aside, and a bare visit does not push aside a friend's.
        if (pendingVisit->drawing || (pendingVisit->from && !drawing)) {
            return;
        }
    }
    const double patience = (!from || drawing) ? localPatience : partnerPatience;
    pendingVisit = VisitRequest{reason, from, uptime() + patience, drawing, scribe};
}

void Simulation::advanceVisit() {
    if (visit) {
        bool ends = visit->isOver(time);
        if (!ends) {
            const int actor = visit->actor;
            const auto found = std::find_if(sheep.begin(), sheep.end(),
                                            [actor](const std::shared_ptr<Sheep>& s) { return s->id == actor; });
            ends = found == sheep.end() || (*found)->popping || (*found)->sheltered;
        }
        if (ends) {
            if (visit->scribe || visit->fromDraft) {
                draftInk.clear();
            }
            visit.reset();
        }
        return;
    }

    const double now = uptime();
    if (visitSurface != VisitSurface::none && VisitReminder::interval > 0 &&
        now - std::max(VisitReminder::changedAt, visitReminder.last) >= VisitReminder::interval) {
        visitReminder.last = now;
        if (!pendingVisit) {
            requestVisit(VisitReminder::reason);
        }
    }
    if (!pendingVisit) {
        return;
    }
    if (pendingVisit->expiry < now) {
        pendingVisit.reset();
        return;
    }
    if (isDragging() || menuSheep) {
        return;
    }

    const VisitRequest& request = *pendingVisit;
    const bool noted = request.drawing || request.scribe;
    std::shared_ptr<Sheep> actor;
    float best = std::numeric_limits<float>::infinity();
    for (const std::shared_ptr<Sheep>& s : sheep) {
        if (s->popping || s->dropAt || s->spawn < 1 || s->inflate > 0.01f || s->sheltered) {
            continue;
        }
        const bool mine = s->member && circle.me && *s->member == *circle.me;
        if (request.from) {
            if (!s->member || *s->member != *request.from || mine || s->play.busy()) {
                continue;
            }
        } else if (noted) {
            if ((s->member && !mine) || s->play.busy()) {
                continue;
            }
        } else if (s->member || s == companion || s->asleep >= 0.2f) {
            continue;
        }
        const std::optional<SheepSpot> spot = screenSpot(*s);
        if (!spot) {
            continue;
        }
        const float u = spot->feet.x / size.x;
        const float v = spot->feet.y / size.y;
        if (!(u >= 0.015f && u <= 0.985f && v >= 0.2f && v <= 1.04f)) {
            continue;
        }
        // Sheep near the lower middle of the view have the shortest walk to the glass.
        float score = std::fabs(v - 0.69f) + 0.79f * std::fabs(u - 0.645f);
        if (s->skip.lamb) score += 0.27f;
        if (lastVisitor && *lastVisitor == s->id) score += 0.16f;
        if (noted && (s == companion || mine)) score -= 2;
        if (score < best) {
            best = score;
            actor = s;
        }
    }
    if (!actor) {
        return;
    }

    const VisitRequest taken = *pendingVisit;
    pendingVisit.reset();
    pointerMoved(std::nullopt);
    lastVisitor = actor->id;
    NoseVisit started;
    started.actor = actor->id;
    started.start = time;
    started.reason = taken.reason;
    started.origin = actor->pos;
    started.heading = actor->heading;
    if (actor->bed) {
        if (const std::optional<float3> ground = camera.groundPoint(actor->bed->feet)) {
            started.origin = ground->xz();
        }
        started.heading = actor->bed->heading;
    }
    started.reduced = Motion::reduced();
    started.writing = GlassWriting::make(taken.reason, taken.drawing);
    started.scribe = taken.scribe;
    visit = started;
    if (taken.from) {
        visitCooldown = time + partnerCooldown;
    }
}

} // namespace fernlow::scene
