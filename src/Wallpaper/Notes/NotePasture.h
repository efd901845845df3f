#pragma once

#include "Records/CircleSnapshot.h"
#include "Records/GlassDrawing.h"
#include "Records/VisitReason.h"

#include <functional>
#include <optional>
#include <string>

namespace fernlow::wallpaper {

// What the note bar and the visit menus need of the shared pasture, installed once by the application over its
// pasture hub. Each hook left unset answers as a program in no pasture would: nobody to write to, nothing sent.
// Main thread only.
struct NotePasture {
    struct Partner {
        std::string id;
        std::string name;
    };

    // The one friend a note can go to now: in a two-person pair, the partner whose live link can take it.
    std::function<std::optional<Partner>()> writingPartner;
    std::function<bool()> inPasture;
    // The pasture is a two-person pair.
    std::function<bool()> inPair;
    // Sends the note to the member over the live link; false when it could not go.
    std::function<bool(const circle::GlassDrawing&, const std::string& to)> sendDrawing;
    std::function<circle::CircleSnapshot()> snapshot;
    // The member's live link is up and takes visits and notes.
    std::function<bool(const std::string& id)> canSendVisit;
    std::function<void(circle::VisitReason, const std::string& to)> sendVisit;

    std::optional<Partner> partner() const { return writingPartner ? writingPartner() : std::nullopt; }
    bool isInPasture() const { return inPasture && inPasture(); }
    bool isInPair() const { return inPair && inPair(); }
    bool send(const circle::GlassDrawing& drawing, const std::string& to) const {
        return sendDrawing && sendDrawing(drawing, to);
    }
    circle::CircleSnapshot currentSnapshot() const { return snapshot ? snapshot() : circle::CircleSnapshot{}; }
    bool canVisit(const std::string& id) const { return canSendVisit && canSendVisit(id); }

    // The process's hooks.
    static NotePasture& shared();
};

} // namespace fernlow::wallpaper
