#pragma once

#include "Scene/Live/HitTarget.h"
#include "Scene/Live/LiveScene.h"
#include "Scene/Ring/SheepChoice.h"
#include "SceneBase/Vector.h"
#include "Wallpaper/Geometry/ScreenInfo.h"

#include <functional>
#include <optional>

namespace fernlow::wallpaper {

// The pointer over one screen's meadow. The meadow's window lies below the desktop icons and lets every click
// through, so the meadow never hears the pointer from the window system; instead the pointer's position is polled
// each frame and forwarded from a global monitor, the scene is hit-tested there, and while a target sits under the
// pointer on the uncovered desktop a tiny panel that never takes focus is kept over that target. A click on the
// target lands on the panel, which hands press, drag and release back here, and from here they go to the scene.
//
// Points arrive in screen points (origin at the bottom left of the primary screen, y up) and reach the scene as
// scene points (origin at the screen's top left, y down). Main thread only.
class PointerTracker {
public:
    using Point = ScreenInfo::Point;

    // The desktop under a target is probed again on every move over it, but at most this often elsewhere, seconds:
    // asking the window system which window is under the pointer is the costly part of hover.
    static constexpr double probeInterval = 0.15;
    // How long hover keeps the screen at its active frame rate, seconds.
    static constexpr double hoverBusy = 1.5;
    // How long a press, a drag or a release does.
    static constexpr double pressBusy = 3;

    // The click-catching panel as the tracker moves it. It never takes the keyboard focus, shows nothing of its
    // own, and hands every press, drag and release on it to the three callbacks, in screen points.
    class Panel {
    public:
        virtual ~Panel() = default;

        // Its frame in screen points.
        virtual ScreenInfo::Rect frame() const = 0;
        virtual void setFrame(const ScreenInfo::Rect& frame) = 0;
        // Shows it above the desktop and its icons, whichever program is active.
        virtual void orderFront() = 0;
        virtual void orderOut() = 0;
        virtual bool isVisible() const = 0;

        std::function<void(Point)> onDown;
        std::function<void(Point)> onDrag;
        std::function<void(Point)> onUp;
    };

    // The sheep ring that a held press on a sheep opens, as far as pressing, dragging and releasing need it. The
    // host keeps it in step with the scene's menu; points are local points (relative to the screen, y up).
    class Ring {
    public:
        virtual ~Ring() = default;

        virtual bool isOpen() const = 0;
        // It opened during the press that is still down.
        virtual bool isHeld() const = 0;
        // The press that held it open has been let go.
        virtual void letGo() = 0;
        // Brings the ring in step with the scene's menu now, opening it (held or as a click menu) for a menu the
        // scene opened since the last frame.
        virtual void sync(bool held) = 0;
        // Closes the scene's menu and the ring without a choice.
        virtual void close() = 0;
        // The item a drag to the point would choose.
        virtual std::optional<scene::SheepChoice> choiceForDrag(Point local) const = 0;
        virtual void highlight(const std::optional<scene::SheepChoice>& choice) = 0;
        // The press was let go where it began, or over the sheep itself.
        virtual bool releasedInPlace(Point local) const = 0;
        // Carries out the item, when the ring is still open.
        virtual void choose(const scene::SheepChoice& choice) = 0;
        // The ring stays open as a menu that takes clicks of its own, and shows the arrow.
        virtual void keepOpenForClicks() = 0;
    };

    // What the tracker asks of its host. Every member must be set.
    struct Host {
        // The host's current scene, which a reset of the flock replaces.
        std::function<scene::LiveScene&()> scene;
        // Hover can reach the scene: no note is being written, interaction is on, the meadow has been revealed and
        // the pace is not stopped.
        std::function<bool()> takesHover;
        std::function<bool()> interactive;
        // Whether the desktop itself, not some window, shows at a point in screen points.
        std::function<bool(Point)> isDesktop;
        // The host's active frame rate holds until the given media time.
        std::function<void(double until)> activeUntil;
        std::function<void(double now)> updateFrameRate;
        // The media time now.
        std::function<double()> now;
        // A press that the scene took: one meadow click.
        std::function<void()> countClick;
        // A press on a sheep or the sheepdog.
        std::function<void()> animalTouched;
    };

    // The tracker of a screen with this frame, in screen points. The panel, when there is one, gets its callbacks
    // from the tracker and must outlive it; without a panel the tracker still follows the pointer.
    PointerTracker(const ScreenInfo::Rect& screenFrame, Host host, Panel* panel = nullptr);
    ~PointerTracker();
    PointerTracker(const PointerTracker&) = delete;
    PointerTracker& operator=(const PointerTracker&) = delete;

    // Another panel, or none; the one before is left without callbacks.
    void setPanel(Panel* panel);
    Panel* panel() const { return panel_; }
    // The ring, once the host has one; none closes nothing.
    void setRing(Ring* ring) { ring_ = ring; }

    // The frame loop's pointer poll at the location read now: a pointer that moved is hover, one that rests inside
    // the meadow is hit-tested again, for a target that moves under it.
    void poll(Point location, double now);
    // A pointer move, from the poll or from the global monitor.
    void pointerMoved(Point location, double now);
    // The pointer rests at the location while the scene moves under it.
    void rehover(Point location, double now);
    // Puts the panel over the hovered target, or hides it.
    void placeProxy();
    // Hides the panel at once: interaction off, the pace stopped, a note opening, the flock reset, tear-down.
    void hideProxy();

    // The panel's press, drag and release; the ring's panel hands on presses that miss the ring the same way.
    void pointerDown(Point location);
    void pointerDragged(Point location);
    void pointerUp(Point location);

    // The pointer is to be reported to the scene anew on the next poll, as when the ring closes.
    void forgetPointer() { lastPointer_.reset(); }
    // The scene lost the pointer without hearing so (a note opened over it, the ring took it).
    void losePointer() { pointerInside_ = false; }
    // A press that will not be released through the panel: the ring was dropped, or the host stopped.
    void cancelPress() { pressed_ = false; }

    const ScreenInfo::Rect& screenFrame() const { return frame_; }
    const std::optional<Point>& lastPointer() const { return lastPointer_; }
    // The scene has the pointer over the uncovered desktop.
    bool pointerInside() const { return pointerInside_; }
    // The last answer of the desktop probe at the pointer, and when it was asked (media time); never before the
    // first probe.
    bool pointerOnDesktop() const { return pointerOnDesktop_; }
    std::optional<double> desktopCheckedAt() const { return desktopCheckedAt_; }
    // A press through the panel is down, and where it began, in local points.
    bool pressed() const { return pressed_; }
    Point pressOrigin() const { return pressOrigin_; }

    // A screen point in the scene points of a screen with this frame, and in its local points.
    static scene::float2 scenePoint(Point screenPoint, const ScreenInfo::Rect& frame);
    static Point localPoint(Point screenPoint, const ScreenInfo::Rect& frame);

private:
    bool ringOpen() const { return ring_ && ring_->isOpen(); }
    bool probeDue(double now) const { return !desktopCheckedAt_ || now - *desktopCheckedAt_ > probeInterval; }
    void probeDesktop(Point location, double now);

    ScreenInfo::Rect frame_;
    Host host_;
    Panel* panel_ = nullptr;
    Ring* ring_ = nullptr;
    std::optional<Point> lastPointer_;
    bool pointerInside_ = false;
    bool pointerOnDesktop_ = false;
    std::optional<double> desktopCheckedAt_;
    bool pressed_ = false;
    Point pressOrigin_;
};

} // namespace fernlow::wallpaper
