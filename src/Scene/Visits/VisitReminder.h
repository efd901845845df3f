#pragma once

#include "Records/VisitReason.h"

namespace fernlow::scene {

// The periodic visit reminder. The interval and reason are the user's, one for the whole program and kept only
// while it runs; each scene remembers when it last fired one. Every time here is system uptime, so a reminder keeps
// counting while a scene is paused.
struct VisitReminder {
    // The choices the visit menus offer, seconds; 0 is off.
    static constexpr double offered[] = {0, 15, 900, 1800, 2700, 3600};

    static inline double interval = 0;
    static inline circle::VisitReason reason = circle::VisitReason::water;
    // When the interval was last changed; the first reminder comes one interval after it.
    static inline double changedAt = 0;

    // A negative or non-finite interval turns the reminder off.
    static void setInterval(double seconds, double uptime);

    double last = 0; // system uptime of the last reminder fired in this scene
};

} // namespace fernlow::scene
