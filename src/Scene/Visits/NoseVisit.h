#pragma once

#include "Records/GlassDrawing.h"
#include "Records/VisitReason.h"
#include "Frame/GpuRecords.h"
#include "SceneBase/Camera.h"
#include "SceneBase/SheepLook.h"
#include "SceneBase/Theme.h"
#include "SceneBase/Vector.h"
#include "Scene/Visits/GlassWriting.h"

#include <optional>
#include <vector>

namespace fernlow::scene {

class GlassVisits;
class Sheep;

// A sheep at the screen glass: it walks up to the glass, presses its nose against it from the inside, writes on the
// fogged pane (a reminder's word or a note) and walks off. Its timeline runs on scene time from `start`.
struct NoseVisit {
    // Seconds into the timeline at which the pen touches the glass; the timeline waits there while the writing plays.
    static constexpr double penDown = 5.8;
    // Where the sheep turns to leave; finishing a note without a drawing jumps here.
    static constexpr double departure = 7.68;
    // The last moment of a scribe visit's approach: the sheep waits here while the user writes.
    static constexpr double scribeHold = 2.86;
    // A visit without writing lasts this long; with writing, this plus the writing's duration.
    static constexpr double length = 10;

    // What the pose reads of the scene the visit shows in.
    struct Stage {
        double time = 0; // scene time
        float2 size;     // the view, points
        const Camera& camera;
        const Theme& theme;
        // The glass: the ink the user draws and where their pen is.
        const GlassVisits& visits;
        // The visiting sheep's outfit, when it has one.
        std::optional<SheepLook> look;
    };

    int actor = 0;    // id of the visiting sheep
    double start = 0; // scene time
    circle::VisitReason reason = circle::VisitReason::hello;
    float2 origin; // ground point the sheep starts from, metres
    float heading = 0;
    bool reduced = false;
    std::optional<GlassWriting> writing;
    bool scribe = false;
    bool departing = false;
    bool fromDraft = false;

    // Ends a scribe visit's wait: without a drawing the sheep leaves at once; with one it writes the note.
    void finishNote(double now, const std::optional<circle::GlassDrawing>& preview);

    // Seconds of the choreography at a scene time: it stands still at the glass while the user writes and while
    // the writing plays.
    double timeline(double now) const;
    // Whether the visit has run its course at a scene time (a waiting scribe visit never has).
    bool isOver(double now) const;

    // The visit pass's record for this frame, or none while the glass shows nothing. Moves, turns and fades the
    // sheep's own record along the walk (depth is its sorting depth in metres) and appends the ink on the glass,
    // in glass units (from x, from y, to x, to y), to `ink`.
    std::optional<frame::VisitUniforms> pose(const Stage& scene, const Sheep& sheep,
                                             frame::SheepInstance& instance, float& depth, float scale,
                                             std::vector<frame::float4>& ink) const;
};

} // namespace fernlow::scene
