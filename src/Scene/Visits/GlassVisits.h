#pragma once

#include "Records/GlassDrawing.h"
#include "Records/VisitReason.h"
#include "Platform/Clock.h"
#include "SceneBase/Vector.h"
#include "Scene/Visits/NoseVisit.h"
#include "Scene/Visits/VisitReminder.h"
#include "Scene/Visits/VisitRequest.h"
#include "Scene/Visits/VisitSurface.h"

#include <optional>
#include <string>
#include <vector>

namespace fernlow::scene {

// The visits at the glass of one pasture scene: the visit showing, the request waiting for a free sheep, the
// periodic reminder, the pause after a friend's visit, the sheep that came last, where the glass shows, and the pen
// and ink of a note being written. It keeps the rules of the queue (which request may wait, when one lapses, when
// the reminder asks); the scene chooses the sheep that comes and tells it when a visit starts. Expiries and
// reminders count on the uptime clock, so they keep counting while the scene is paused; the rest on scene time.
class GlassVisits {
public:
    // Who asked, as the scene knows them: whether a member id is the user's own or no member of the pasture at all.
    struct Askers {
        std::optional<std::string> me;
        bool member = false; // the sender is in the pasture
    };

    // Queues a request; one that may not interrupt what waits or runs is dropped silently. `now` is scene time.
    void request(circle::VisitReason reason, const std::optional<std::string>& from,
                 const std::optional<circle::GlassDrawing>& drawing, bool scribe, const Askers& askers, double now);
    // Asks for the reminder's visit when its interval has passed since the last one; only where the glass shows.
    void remind(double now);
    // Lets a request that waited too long lapse; answers whether one still waits.
    bool keepWaiting();
    // Ends the visit showing, clearing the ink of a note written at the glass.
    void end();
    // Takes the waiting request off the queue, for the visit about to start; there must be one.
    VisitRequest take();
    // Shows a visit from now on; a friend's visit starts the pause before the next bare hello.
    void start(NoseVisit visit, bool fromFriend, double now);

    std::optional<NoseVisit>& visit() { return visit_; }
    const std::optional<NoseVisit>& visit() const { return visit_; }
    std::optional<VisitRequest>& pendingVisit() { return pending_; }
    const std::optional<VisitRequest>& pendingVisit() const { return pending_; }
    std::vector<float4>& draftInk() { return draftInk_; }
    const std::vector<float4>& draftInk() const { return draftInk_; }
    std::optional<float2>& writingCursor() { return writingCursor_; }
    const std::optional<float2>& writingCursor() const { return writingCursor_; }
    VisitSurface surface() const { return surface_; }
    void setSurface(VisitSurface surface) { surface_ = surface; }
    std::optional<int> lastVisitor() const { return lastVisitor_; }
    // Scene time before which a friend's hello without a note is turned away.
    double cooldown() const { return cooldown_; }
    double uptime() const { return clock_->uptime(); }
    // Tests put a manual clock here; it must outlive the visits.
    void setClock(const platform::Clock* clock) { clock_ = clock; }

private:
    std::optional<NoseVisit> visit_;
    VisitReminder reminder_;
    double cooldown_ = 0;
    std::optional<VisitRequest> pending_;
    std::optional<int> lastVisitor_;
    VisitSurface surface_ = VisitSurface::none;
    std::optional<float2> writingCursor_;
    std::vector<float4> draftInk_;
    const platform::Clock* clock_ = &platform::systemClock();
};

} // namespace fernlow::scene
