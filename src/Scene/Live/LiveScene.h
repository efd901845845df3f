#pragma once

#include "SceneBase/Vector.h"
#include "Scene/Live/HitTarget.h"
#include "Scene/Live/ScreenRect.h"

#include <optional>
#include <string>
#include <vector>

namespace fernlow::circle {
struct CircleSnapshot;
}

namespace fernlow::frame {
struct FrameData;
}

namespace fernlow::scene {

class PastureControls;

// What a host (a desktop screen, the main window's stage) sees of the scene it shows. Hosts drive their scene only
// through these members, on the main thread. Screen points are in the view's points: origin top-left, y down.
//
// Each displayed frame a host calls, in this order: pointerMoved(to) when the pointer moved, applyCircle when the
// pasture feed has a newer snapshot, step(dt) n times, then frame(scale). Presses, drags and releases arrive between
// frames.
class LiveScene {
public:
    virtual ~LiveScene() = default;

    // Animating: the host runs at its active frame rate.
    virtual bool isLively() const = 0;
    // A pointer drag is held by the scene; the host leaves its click-catching panel where it is meanwhile.
    virtual bool isDragging() const = 0;
    // The target under the pointer, as of the last step.
    virtual std::optional<HitTarget> hoveredTarget() const = 0;
    // The number of creatures.
    virtual int population() const = 0;
    // A one-line status text.
    virtual std::string summary() const = 0;

    // None when the pointer left the view.
    virtual void pointerMoved(std::optional<float2> to) = 0;
    // What lies under a point, without side effects.
    virtual std::optional<HitTarget> hitTest(float2 point) const = 0;
    // Where a target is on screen, for placing the click-catching panel and rings.
    virtual std::optional<ScreenRect> rect(HitTarget target) const = 0;
    // True when the scene took the press.
    virtual bool pointerDown(float2 at) = 0;
    virtual void pointerDragged(float2 to) = 0;
    virtual void pointerUp(float2 at) = 0;

    // Desktop files carried over the view. Scenes without files ignore them.
    virtual void fileLifted(float2 from);
    // None when the file left the view.
    virtual void fileCarried(std::optional<float2> to);
    // None when it was dropped outside.
    virtual void fileDropped(std::optional<float2> at);
    // Where files rest, for the host to remember across restarts.
    virtual std::vector<float2> keptFiles() const;
    virtual void restoreFiles(const std::vector<float2>& points);

    // A newer pasture snapshot.
    virtual void applyCircle(const circle::CircleSnapshot& snapshot);

    // The pasture scene's own controls (the sheep menu, the theme and look in place, the glass), which only the
    // pasture scene has; none for the seasonal scenes. Hosts ask this instead of guessing the scene's class.
    virtual PastureControls* pasture();
    virtual const PastureControls* pasture() const;

    // Advances the scene by one sub-step of dt seconds.
    virtual void step(float dt) = 0;
    // The frame's draw data; scale is the view's pixels per point.
    virtual frame::FrameData frame(float scale) const = 0;
};

} // namespace fernlow::scene
