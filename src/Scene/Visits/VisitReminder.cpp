/*
 * Turns an unusable interval into 0 and restarts the countdown even when the value is unchanged.
 */
#include "Scene/Visits/VisitReminder.h"

#include <cmath>

namespace fernlow::scene {

void VisitReminder::setInterval(double seconds, double uptime) {
    interval = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    changedAt = uptime;
}

} // namespace fernlow::scene
