#pragma once

#include "Records/GlassDrawing.h"
#include "Records/VisitReason.h"

#include <optional>
#include <string>

namespace fernlow::scene {

// A visit at the glass that was asked for and not yet shown.
struct VisitRequest {
    circle::VisitReason reason = circle::VisitReason::hello;
    std::optional<std::string> from; // the sender's member id; none for a local request
    double expiry = 0;               // system uptime after which the request lapses
    std::optional<circle::GlassDrawing> drawing;
    bool scribe = false;             // the sheep stays at the glass while the user writes live
};

} // namespace fernlow::scene
