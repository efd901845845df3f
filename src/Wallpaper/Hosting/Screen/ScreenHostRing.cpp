/*
 * Shows the sheep menu as a ring on a panel of its own and turns presses on it into choices. The
 * scene decides whether a menu exists: syncRing compares its menu anchor with ring_ and opens or
 * closes the ring to match. While ringHeld_ is set, the press that opened the ring drives it
 * through the pointer tracker; otherwise the panel's own move, down and up callbacks do. closeRing
 * and choose both end in ringGone, which hides the panel after a delay, whereas dropRing tears
 * everything down at once. pressThrough_ marks a press that began on the panel but is handed to
 * the pointer tracker.
 */
#include "Wallpaper/Hosting/Screen/ScreenHost.h"

#include "Scene/Pasture/PastureControls.h"
#include "Wallpaper/Pacing/DesktopCoverage.h"

namespace fernlow::wallpaper {

namespace {

// Busy time of the ring: opening it, and moving over it or closing it.
constexpr double ringOpenBusy = 3;
constexpr double ringBusy = 2;
// The panel stays up a little longer than a dismissed ring takes to leave.
constexpr double panelHideDelay = 0.45;

} // namespace

// What the pointer tracker asks of the ring while a press through the click-catching panel is down.
class ScreenHost::TrackerRing final : public PointerTracker::Ring {
public:
    explicit TrackerRing(ScreenHost& host) : host_(host) {}

    bool isOpen() const override { return host_.ring_ != nullptr; }
    bool isHeld() const override { return host_.ringHeld_; }
    // Clears only the held flag: the ring stays open, and from here ringMoved, ringDown and
    // ringElsewhere stop ignoring the panel's events.
    void letGo() override { host_.ringHeld_ = false; }
    void sync(bool held) override { host_.syncRing(held); }
    void close() override { host_.closeRing(); }
    std::optional<scene::SheepChoice> choiceForDrag(Point local) const override {
        return host_.ring_ ? host_.ring_->choiceForDrag(local) : std::nullopt;
    }
    void highlight(const std::optional<scene::SheepChoice>& choice) override {
        if (host_.ring_) host_.ring_->setHighlighted(choice);
    }
    bool releasedInPlace(Point local) const override {
        return host_.ring_ && host_.ring_->releasedInPlace(local);
    }
    void choose(const scene::SheepChoice& choice) override {
        if (host_.ring_ && host_.pastureControls()) host_.choose(choice);
    }
    void keepOpenForClicks() override {
        if (!host_.ring_) return;
        if (host_.ringPanelStore_) host_.ringPanelStore_->setCatchesClicks(true);
        host_.setRingCursor(RingPanel::Cursor::arrow);
    }

private:
    ScreenHost& host_;
};

void ScreenHost::attachRing() {
    trackerRing_ = std::make_unique<TrackerRing>(*this);
    // The tracker gets a bare pointer; trackerRing_ keeps ownership, so it has to stay in place as
    // long as the tracker may call the ring.
    pointer_.setRing(trackerRing_.get());
}

// Makes the panel on first need and keeps it for later rings. Its callbacks hold the host weakly,
// because the host owns the panel and a strong reference would keep both alive for good.
RingPanel* ScreenHost::ringPanelMade() {
    if (ringPanelStore_) return ringPanelStore_.get();
    // The panel is the desktop's own kind of window: without one the ring stays closed.
    if (env_.makeRingPanel) ringPanelStore_ = env_.makeRingPanel(screen_);
    if (!ringPanelStore_) return nullptr;
    std::weak_ptr<ScreenHost> weak = weak_from_this();
    ringPanelStore_->onMove = [weak](Point p) {
        if (auto host = weak.lock()) host->ringMoved(p);
    };
    ringPanelStore_->onDown = [weak](Point p) {
        if (auto host = weak.lock()) host->ringDown(p);
    };
    ringPanelStore_->onUp = [weak](Point p) {
        if (auto host = weak.lock()) host->ringUp(p);
    };
    ringPanelStore_->onElsewhere = [weak] {
        if (auto host = weak.lock()) host->ringElsewhere();
    };
    return ringPanelStore_.get();
}

void ScreenHost::setRingCursor(RingPanel::Cursor cursor) {
    if (ringPanelStore_) ringPanelStore_->setCursor(cursor);
}

// Does nothing when ring and anchor already agree, so repeated calls are harmless. `held` matters
// only when a ring opens.
void ScreenHost::syncRing(bool held) {
    scene::PastureControls* pasture = pastureControls();
    if (!pasture || invalidated_) return;
    std::optional<scene::PastureControls::MenuAnchor> anchor = pasture->menuAnchor();

    if (!ring_ && anchor) {
        const auto& frame = screen_.frame;
        const auto& visible = screen_.visibleFrame;
        constexpr double inset = 6;
        // Screen-local and measured from the bottom left. With a frame of 1440x900 at 0,0 and a
        // visible area 790 high starting at y 80, the result is 6, 86, 1428 wide and 778 high.
        SheepRing::Rect safe{visible.minX() - frame.minX() + inset, visible.minY() - frame.minY() + inset,
                             visible.width - 2 * inset, visible.height - 2 * inset};
        RingPanel* panel = ringPanelMade();
        if (!panel) return;
        if (ringPanelHide_ != platform::RunLoop::noTimer) {
            env_.loop->cancel(std::exchange(ringPanelHide_, platform::RunLoop::noTimer));
        }
        if (panel->frame() != frame) panel->setFrame(frame);
        if (!panel->contentView()) return;
        std::vector<scene::SheepChoice> choices = pasture->menuChoices();
        // With nothing to offer, the scene's menu is closed too; otherwise its anchor would remain
        // and the next sync would try to open the ring again.
        if (choices.empty()) {
            pasture->closeMenu();
            return;
        }
        // The anchor's y is flipped to count from the bottom: on a screen 900 points high, 200
        // becomes 700.
        SheepRing::Point sheep{anchor->center.x, pointSize_.y - anchor->center.y};
        ring_ = std::make_unique<SheepRing>(std::move(choices), sheep, anchor->half.x, safe,
                                            std::vector<SheepRing::Rect>{}, panel->contentView(), nullptr,
                                            *env_.loop);
        ring_->pressOrigin = pointer_.pressOrigin();
        ringHeld_ = held;
        if (!held) {
            // A click menu: the panel takes the clicks, and the click-catching panel has nothing left to catch.
            panel->setCatchesClicks(true);
            pointer_.hideProxy();
        } else {
            // The press still belongs to the click-catching panel, which keeps its drag, unless it was passed on.
            panel->setCatchesClicks(pressThrough_);
        }
        panel->orderFront();
        setRingCursor(RingPanel::Cursor::arrow);
        activeUntil_ = mediaNow() + ringOpenBusy;
        return;
    }
    if (ring_ && !anchor) {
        // The scene closed its menu by itself.
        closeRing();
    }
}

// The ring is dismissed before ringGone destroys it, and the panel outlasts it by the hide delay.
// Closing the menu here keeps a later syncRing from finding an anchor and reopening the ring.
void ScreenHost::closeRing() {
    if (!ring_) return;
    if (scene::PastureControls* pasture = pastureControls()) pasture->closeMenu();
    ring_->dismiss(std::nullopt);
    ringGone();
}

void ScreenHost::ringMoved(Point p) {
    // Tested before ring_, since a passed-on press has already closed the ring and its drag must
    // still reach the tracker.
    if (pressThrough_) {
        pointer_.pointerDragged(p);
        return;
    }
    if (!ring_ || ringHeld_) return;
    std::optional<scene::SheepChoice> over = ring_->choiceAt(PointerTracker::localPoint(p, screen_.frame));
    ring_->setHighlighted(over);
    setRingCursor(over ? RingPanel::Cursor::pointingHand : RingPanel::Cursor::arrow);
    activeUntil_ = mediaNow() + ringBusy;
}

// A press on an item is only remembered; ringUp makes the choice. A press beside the items closes
// the ring, and goes on to the meadow if it hits something other than the menu's own sheep.
void ScreenHost::ringDown(Point p) {
    if (!ring_ || ringHeld_) return;
    if (std::optional<scene::SheepChoice> item = ring_->choiceAt(PointerTracker::localPoint(p, screen_.frame))) {
        ringTap_ = item;
        ring_->setHighlighted(item);
        return;
    }
    bool through = false;
    if (interactive_) {
        scene::float2 at = PointerTracker::scenePoint(p, screen_.frame);
        std::optional<scene::HitTarget> target = sim_->hitTest(at);
        const scene::PastureControls* pasture = pastureControls();
        // Read before closeRing, which closes the menu this target belongs to.
        std::optional<scene::HitTarget> menuSheep = pasture ? pasture->menuTarget() : std::nullopt;
        // The ring's panel lies over every window, so a press where a window hides the meadow only closes it.
        bool desktop = !env_.coverage || env_.coverage->isDesktop(p);
        through = target && target != menuSheep && desktop;
    }
    // Set before closeRing, because ringGone would otherwise release the panel in the middle of
    // the press. The closed hand comes last for a similar reason: ringGone resets the cursor to
    // the arrow.
    pressThrough_ = through;
    closeRing();
    if (through) {
        pointer_.pointerDown(p);
        setRingCursor(RingPanel::Cursor::closedHand);
    }
}

void ScreenHost::ringUp(Point p) {
    if (pressThrough_) {
        pressThrough_ = false;
        pointer_.pointerUp(p);
        // The release that ringGone held back happens now, unless the pointer's up has opened a
        // new ring that needs the panel.
        if (!ring_) releaseRingPanel();
        return;
    }
    if (!ring_ || !ringTap_) return;
    // Taking the item out clears ringTap_, so one press can choose at most once. The copy also
    // outlives the ring, which choose destroys.
    scene::SheepChoice tapped = *std::exchange(ringTap_, std::nullopt);
    if (ring_->choiceAt(PointerTracker::localPoint(p, screen_.frame)) == tapped) {
        if (pastureControls()) choose(tapped);
    } else {
        // The press slid off its item.
        ring_->setHighlighted(std::nullopt);
    }
}

void ScreenHost::ringElsewhere() {
    if (ring_ && !ringHeld_) closeRing();
}

// `choice` is still used after the ring is destroyed, so callers must not pass a reference into
// the ring's own storage.
void ScreenHost::choose(const scene::SheepChoice& choice) {
    if (!ring_) return;
    ring_->dismiss(choice);
    ringGone();
    scene::PastureControls* pasture = pastureControls();
    if (!pasture) return;
    std::weak_ptr<ScreenHost> weak = weak_from_this();
    pasture->chooseMenuItem(choice, [weak] {
        auto host = weak.lock();
        // The scene may call back later, so the host's state is tested again at that moment, not
        // when the item was chosen.
        if (host && host->interactive_ && !host->windowOnly_ && host->revealed_ && !host->pace_.isStopped()) {
            host->writeNote();
        }
    });
}

void ScreenHost::ringGone() {
    ring_.reset();
    ringHeld_ = false;
    ringTap_.reset();
    if (!pressThrough_) releaseRingPanel();
    setRingCursor(RingPanel::Cursor::arrow);
    pointer_.forgetPointer();
    activeUntil_ = mediaNow() + ringBusy;
}

// Clicks pass the panel by at once, but it is ordered out only after the delay, 0.45 s when slow()
// is 1. A second call restarts the wait.
void ScreenHost::releaseRingPanel() {
    if (!ringPanelStore_) return;
    ringPanelStore_->setCatchesClicks(false);
    if (ringPanelHide_ != platform::RunLoop::noTimer) env_.loop->cancel(ringPanelHide_);
    std::weak_ptr<ScreenHost> weak = weak_from_this();
    ringPanelHide_ = env_.loop->after(panelHideDelay * SheepRing::slow(), [weak] {
        auto host = weak.lock();
        if (!host) return;
        host->ringPanelHide_ = platform::RunLoop::noTimer;
        // A ring opened or a press passed on during the wait keeps the panel up.
        if (!host->ring_ && !host->pressThrough_ && host->ringPanelStore_) host->ringPanelStore_->orderOut();
    });
}

// Unlike closeRing, this also cancels the scene's gesture and the tracker's press, and takes the
// panel away without the delay. It works with no ring open, so callers need not check first.
void ScreenHost::dropRing() {
    if (scene::PastureControls* pasture = pastureControls()) {
        pasture->cancelGesture();
        pasture->closeMenu();
    }
    if (ring_) ring_->remove();
    ring_.reset();
    ringHeld_ = false;
    pointer_.cancelPress();
    pressThrough_ = false;
    ringTap_.reset();
    if (ringPanelHide_ != platform::RunLoop::noTimer) {
        env_.loop->cancel(std::exchange(ringPanelHide_, platform::RunLoop::noTimer));
    }
    if (ringPanelStore_) {
        ringPanelStore_->setCatchesClicks(false);
        ringPanelStore_->orderOut();
    }
}

} // namespace fernlow::wallpaper
