#pragma once

#include "Records/GlassDrawing.h"
#include "Records/VisitReason.h"
#include "SceneBase/SheepLook.h"
#include "SceneBase/Theme.h"
#include "SceneBase/Vector.h"
#include "Scene/Live/HitTarget.h"
#include "Scene/Live/SceneLabel.h"
#include "Scene/Live/ScreenRect.h"
#include "Scene/Ring/SheepChoice.h"
#include "Scene/Visits/NoseVisit.h"
#include "Scene/Visits/VisitRequest.h"
#include "Scene/Visits/VisitSurface.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::scene {

// What a host reaches of the pasture scene beyond the live-scene interface: the theme and the user's own sheep
// changed in place, the desktop's answers the scene asks for, the sheep menu, the labels, the room left for the
// dews, and the glass the note bar writes on. A pasture scene hands it out through `LiveScene::pasture()`, so a
// host never needs to know which class its scene is. Main thread only, like the scene itself.
//
// The note bar holds it weakly (`weak_from_this`), so that a bar outliving its scene finds nothing to write on.
class PastureControls : public std::enable_shared_from_this<PastureControls> {
public:
    // The middle and half size of the menu sheep's rectangle, points.
    struct MenuAnchor {
        float2 center;
        float2 half;
    };

    virtual ~PastureControls() = default;

    // --- the theme and the user's own sheep, in place ---
    // Between the offered pasture themes only; any other change needs a new scene, which the host makes.
    virtual void changeWeather(const Theme& to) = 0;
    // Stores the user's own outfit and shows or hides their sheep.
    virtual void setLocalLook(const std::optional<SheepLook>& look) = 0;
    virtual const Theme& theme() const = 0;
    // The view size in points the scene was made for.
    virtual float2 size() const = 0;
    // Whether the scene shows any member of a pasture.
    virtual bool hasMembers() const = 0;

    // --- what the host tells the scene about itself ---
    // A long press on the user's own sheep opens the sheep menu.
    virtual void setHoldOpensMenu(bool opens) = 0;
    // Where the glass of a visit shows.
    virtual void setVisitSurface(VisitSurface surface) = 0;
    // Whether the desktop is uncovered at a point; the host's answer holds the host only weakly.
    virtual void setDesktopShows(std::function<bool(float2)> shows) = 0;
    // Whether the user gave any input in the last 120 seconds.
    virtual void setSomeoneThere(std::function<bool()> there) = 0;
    // The part of the view the dews may use, and the rectangles they keep out of.
    virtual void setDewSafe(std::optional<ScreenRect> safe) = 0;
    virtual void setDewAvoid(std::vector<ScreenRect> avoid) = 0;

    // --- the sheep menu ---
    virtual std::optional<MenuAnchor> menuAnchor() const = 0;
    virtual std::optional<HitTarget> menuTarget() const = 0;
    virtual std::vector<SheepChoice> menuChoices() const = 0;
    // writeNote runs at once when the note is chosen.
    virtual void chooseMenuItem(const SheepChoice& choice, const std::function<void()>& writeNote) = 0;
    virtual void closeMenu() = 0;
    // Lets go of a play gesture in progress.
    virtual void cancelGesture() = 0;

    // From now on live play reaches the scene; the pasture feed calls it once it brought the scene a snapshot.
    virtual void joinPlay() = 0;

    // The labels over the scene for this frame; every friend's name when showNames, else only the hovered one's.
    virtual std::vector<SceneLabel> sceneLabels(bool showNames) const = 0;

    // --- the glass the note bar writes on ---
    // The scene's own clock, seconds.
    virtual double time() const = 0;
    // The visit at the glass, and the one that waits for it.
    virtual std::optional<NoseVisit>& visit() = 0;
    virtual const std::optional<NoseVisit>& visit() const = 0;
    virtual std::optional<VisitRequest>& pendingVisit() = 0;
    virtual const std::optional<VisitRequest>& pendingVisit() const = 0;
    // The ink drawn so far, and where the pen is, in glass coordinates.
    virtual std::vector<float4>& draftInk() = 0;
    virtual std::optional<float2>& writingCursor() = 0;
    // Queues a visit at the glass; a request that may not interrupt what waits or runs is dropped silently.
    virtual void requestVisit(circle::VisitReason reason, const std::optional<std::string>& from,
                              const std::optional<circle::GlassDrawing>& drawing, bool scribe) = 0;

    // A visit shows, or one from a friend waits: the note bar may not open meanwhile.
    bool visitBusy() const { return visit() || (pendingVisit() && pendingVisit()->from); }
};

} // namespace fernlow::scene
