/*
 * Runs visits of a sheep to the glass: requests are queued, and each step either watches the visit
 * in progress or looks for a sheep to start the waiting one. A request is taken from the queue
 * only when a suitable sheep has been found, so a failed search costs nothing but the step. The
 * chosen sheep is recorded by id together with its starting place and heading.
 */
#include "SceneBase/Motion.h"
#include "Scene/Pasture/Simulation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fernlow::scene {

void Simulation::requestVisit(circle::VisitReason reason, const std::optional<std::string>& from,
                              const std::optional<circle::GlassDrawing>& drawing, bool scribe) {
    visits.request(reason, from, drawing, scribe, GlassVisits::Askers{circle.me, from && circle.member(*from)}, time);
}

// At most one visit shows at a time. While one does, this only checks whether it must end, and the
// step that ends it starts no other.
void Simulation::advanceVisit() {
    if (const std::optional<NoseVisit>& showing = visits.visit()) {
        bool ends = showing->isOver(time);
        if (!ends) {
            const int actor = showing->actor;
            // Looked up by id each step, so a sheep that has left the flock is noticed and ends
            // the visit.
            const auto found = std::find_if(flock_.sheep().begin(), flock_.sheep().end(),
                                            [actor](const std::shared_ptr<Sheep>& s) { return s->id == actor; });
            ends = found == flock_.sheep().end() || (*found)->popping || (*found)->sheltered;
        }
        if (ends) {
            visits.end();
        }
        return;
    }

    visits.remind(time);
    if (!visits.keepWaiting()) {
        return;
    }
    // The request stays pending here, and can be tried again on a later step.
    if (isDragging() || menu_.isOpen()) {
        return;
    }

    // Dereferenced without a test, so this relies on keepWaiting having just returned true.
    const VisitRequest& request = *visits.pendingVisit();
    const std::optional<int> lastVisitor = visits.lastVisitor();

    const bool noted = request.drawing || request.scribe;
    std::shared_ptr<Sheep> actor;
    float best = std::numeric_limits<float>::infinity();
    for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
        if (s->popping || s->dropAt || s->spawn < 1 || s->inflate > 0.01f || s->sheltered) {
            continue;
        }
        const bool mine = s->member && circle.me && *s->member == *circle.me;
        // A request from a member can be carried only by that member's sheep, and never by the
        // user's own. A note or scribe request takes an unowned sheep or the user's own. Any other
        // request takes an unowned, wakeful sheep that is not the companion.
        if (request.from) {
            if (!s->member || *s->member != *request.from || mine || s->play.busy()) {
                continue;
            }
        } else if (noted) {
            if ((s->member && !mine) || s->play.busy()) {
                continue;
            }
        } else if (s->member || s == flock_.companion() || s->asleep >= 0.2f) {
            continue;
        }
        const std::optional<SheepSpot> spot = screenSpot(*s);
        if (!spot) {
            continue;
        }
        const float u = spot->feet.x / size.x;
        const float v = spot->feet.y / size.y;
        // The feet must be in view, though they may lie slightly below the bottom edge, up to 1.04
        // of the height.
        if (!(u >= 0.015f && u <= 0.985f && v >= 0.2f && v <= 1.04f)) {
            continue;
        }
        // Sheep near the lower middle of the view have the shortest walk to the glass.
        float score = std::fabs(v - 0.69f) + 0.79f * std::fabs(u - 0.645f);
        if (s->skip.lamb) score += 0.27f;
        if (lastVisitor && *lastVisitor == s->id) score += 0.16f;
        // The lowest score wins. Without this bonus a score stays under 1.42 inside the window
        // above, so subtracting 2 puts the user's own sheep ahead of all others.
        if (noted && (s == flock_.companion() || mine)) score -= 2;
        if (score < best) {
            best = score;
            actor = s;
        }
    }
    if (!actor) {
        return;
    }

    // From here on the taken copy is used, since the pending request has been handed over.
    const VisitRequest taken = visits.take();
    pointerMoved(std::nullopt);
    NoseVisit started;
    started.actor = actor->id;
    started.start = time;
    started.reason = taken.reason;
    started.origin = actor->pos;
    started.heading = actor->heading;
    // A sheep in bed starts from the ground under its bed's feet. If no ground is found there its
    // pasture position stays, but the bed's heading is used either way.
    if (actor->bed) {
        if (const std::optional<float3> ground = camera.groundPoint(actor->bed->feet)) {
            started.origin = ground->xz();
        }
        started.heading = actor->bed->heading;
    }
    started.reduced = Motion::reduced();
    started.writing = GlassWriting::make(taken.reason, taken.drawing);
    started.scribe = taken.scribe;
    visits.start(started, taken.from.has_value(), time);
}

} // namespace fernlow::scene
