#include "Wallpaper/Hosting/Screen/ScreenHost.h"

#include "Scene/Pasture/PastureControls.h"

#include <algorithm>
#include <cmath>

namespace fernlow::wallpaper {

bool ScreenHost::writeNote() {
    if (!interactive_ || windowOnly_ || !revealed_ || pace_.isStopped() || !pastureControls() || !env_.makeNotes) {
        return false;
    }
    pendingWrite_ = true;
    presentNotesIfReady();
    return true;
}

void ScreenHost::presentNotesIfReady() {
    scene::PastureControls* controls = pastureControls();
    if (!pendingWrite_ || !controls || invalidated_) return;
    if (notes_) {
        pendingWrite_ = false;
        return;
    }
    // A sheep at the glass, or a friend's visit on its way, has the glass first; a local reminder does not.
    if (controls->visitBusy()) return;
    pendingWrite_ = false;
    // The glass takes the screen: the ring around a sheep goes first.
    dropRing();
    pointer_.hideProxy();
    pointer_.cancelPress();
    sim_->pointerMoved(std::nullopt);
    pointer_.losePointer();
    // The room the panels keep at the bottom of the screen, so the bar stays clear of them.
    double inset = std::max(screen_.visibleFrame.minY() - screen_.frame.minY(), 0.0);
    notes_ = env_.makeNotes(*controls, noteAudio_, screen_, static_cast<int>(std::lround(inset)));
    // The note takes the pointer; a file carried over the meadow is let go of.
    if (notes_) fileAbandoned();
    if (!notes_) return;
    std::weak_ptr<ScreenHost> weak = weak_from_this();
    notes_->onClose = [weak] {
        if (auto host = weak.lock()) host->notesClosed();
    };
    notes_->lift();
}

void ScreenHost::notesClosed() {
    // The bar may be closing from inside its own handlers: let it go once the loop is back.
    if (notes_) {
        std::shared_ptr<InlineNotes> closed(std::move(notes_));
        closed->lower();
        env_.loop->post([closed] {});
    }
    backdropAsked_.reset();
    pointer_.forgetPointer();
    activeUntil_ = std::max(activeUntil_, mediaNow() + 2);
}

void ScreenHost::drawBackdrop(const frame::FrameData& frame, const render::Meadow& meadow) {
    // A read-back that never came back (a lost command buffer) is given up after a second.
    constexpr double backdropPatience = 1;
    const double now = mediaNow();
    if (backdropAsked_ && now - *backdropAsked_ < backdropPatience && now >= *backdropAsked_) return;
    const int width = bakeSettings_.width;
    const int height = bakeSettings_.height;
    std::weak_ptr<ScreenHost> weak = weak_from_this();
    const bool started = surface_->drawStill(frame, meadow, width, height, [weak, width, height](std::vector<std::uint8_t> bgra) {
        auto host = weak.lock();
        if (!host) return;
        host->backdropAsked_.reset();
        if (host->notes_) host->notes_->showBackdrop(std::move(bgra), width, height);
    });
    if (started) backdropAsked_ = now;
}

void ScreenHost::endNotes() {
    if (!notes_) return;
    notes_->close(false, true);
    // A bar that did not report its close is let go all the same.
    if (notes_) notesClosed();
    noteAudio_.stop();
}

} // namespace fernlow::wallpaper
