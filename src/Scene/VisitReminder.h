#pragma once

namespace fernlow::scene {

// The periodic visit reminder as one scene sees it. The process-wide interval and reason, and the firing of
// reminders, come with the nose visits.
struct VisitReminder {
    double last = 0; // system uptime of the last reminder fired in this scene
};

} // namespace fernlow::scene
