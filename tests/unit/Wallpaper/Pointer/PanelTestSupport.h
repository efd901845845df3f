#pragma once

// Stand-ins for what the pointer tracker drives: a scene made of rectangles that can be hit, a panel that remembers
// where it was put, and a ring that records what was asked of it.

#include "Frame/FrameData.h"
#include "Scene/Live/LiveScene.h"
#include "Wallpaper/Pointer/PointerTracker.h"

#include <optional>
#include <string>
#include <vector>

namespace fernlow::wallpaper::testing {

// Targets are rectangles in scene points; the topmost (last) one holding a point is hit. Like the real scenes, the
// scene hovers what lies under the pointer it was last told about.
class RectScene : public scene::LiveScene {
public:
    struct Target {
        scene::HitTarget target;
        scene::ScreenRect rect;
    };

    bool isLively() const override { return false; }
    bool isDragging() const override { return dragging; }
    std::optional<scene::HitTarget> hoveredTarget() const override { return hovered; }
    int population() const override { return static_cast<int>(targets.size()); }
    std::string summary() const override { return "rectangles"; }

    void pointerMoved(std::optional<scene::float2> to) override {
        moves.push_back(to);
        hovered = to ? hitTest(*to) : std::nullopt;
    }
    std::optional<scene::HitTarget> hitTest(scene::float2 p) const override {
        ++hitTests;
        for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
            if (p.x >= it->rect.min.x && p.x < it->rect.max.x && p.y >= it->rect.min.y && p.y < it->rect.max.y) {
                return it->target;
            }
        }
        return std::nullopt;
    }
    std::optional<scene::ScreenRect> rect(scene::HitTarget target) const override {
        for (const Target& t : targets) {
            if (t.target == target) return t.rect;
        }
        return std::nullopt;
    }
    bool pointerDown(scene::float2 at) override {
        downs.push_back(at);
        return hitTest(at).has_value();
    }
    void pointerDragged(scene::float2 to) override { drags.push_back(to); }
    void pointerUp(scene::float2 at) override { ups.push_back(at); }
    void step(float) override {}
    frame::FrameData frame(float) const override { return {}; }

    // Moves a target, as a walking sheep moves.
    void move(scene::HitTarget target, scene::ScreenRect rect) {
        for (Target& t : targets) {
            if (t.target == target) t.rect = rect;
        }
    }

    std::vector<Target> targets;
    bool dragging = false;
    std::optional<scene::HitTarget> hovered;
    std::vector<std::optional<scene::float2>> moves;
    std::vector<scene::float2> downs;
    std::vector<scene::float2> drags;
    std::vector<scene::float2> ups;
    mutable int hitTests = 0;
};

class FakePanel : public PointerTracker::Panel {
public:
    ScreenInfo::Rect frame() const override { return rect; }
    void setFrame(const ScreenInfo::Rect& frame) override {
        rect = frame;
        ++framesSet;
    }
    void orderFront() override {
        visible = true;
        ++ordersFront;
    }
    void orderOut() override {
        visible = false;
        ++ordersOut;
    }
    bool isVisible() const override { return visible; }

    ScreenInfo::Rect rect{0, 0, 10, 10};
    bool visible = false;
    int framesSet = 0;
    int ordersFront = 0;
    int ordersOut = 0;
};

// A ring whose answers the test sets; it records what the tracker does with it.
class FakeRing : public PointerTracker::Ring {
public:
    bool isOpen() const override { return open; }
    bool isHeld() const override { return held; }
    void letGo() override { held = false; }
    void sync(bool heldNow) override {
        syncs.push_back(heldNow);
        if (!open && menuWaiting) {
            open = true;
            held = heldNow;
            menuWaiting = false;
        }
    }
    void close() override {
        ++closes;
        open = false;
        held = false;
    }
    std::optional<scene::SheepChoice> choiceForDrag(PointerTracker::Point local) const override {
        askedAt.push_back(local);
        return dragChoice;
    }
    void highlight(const std::optional<scene::SheepChoice>& choice) override { highlights.push_back(choice); }
    bool releasedInPlace(PointerTracker::Point) const override { return inPlace; }
    void choose(const scene::SheepChoice& choice) override {
        chosen.push_back(choice);
        open = false;
    }
    void keepOpenForClicks() override { ++keptForClicks; }

    bool open = false;
    bool held = false;
    // The scene opened its menu; the next sync shows its ring.
    bool menuWaiting = false;
    std::optional<scene::SheepChoice> dragChoice;
    bool inPlace = false;
    std::vector<bool> syncs;
    int closes = 0;
    mutable std::vector<PointerTracker::Point> askedAt;
    std::vector<std::optional<scene::SheepChoice>> highlights;
    std::vector<scene::SheepChoice> chosen;
    int keptForClicks = 0;
};

} // namespace fernlow::wallpaper::testing
