#pragma once

#include "Wallpaper/RingPanel.h"

#include <memory>

namespace fernlow::wallpaper {

// The ring panel on the Linux desktop: a frameless, see-through Qt window that the window manager leaves alone
// (override-redirect), so it stays above the desktop and its icons on every workspace, never takes the keyboard
// focus and stays out of the task bar. While passive it
// is transparent for input (on X11 an empty input shape), so a press held on the click-catching panel keeps its
// drag there. While it catches clicks it covers its screen with a nearly invisible wash, so that the window system
// hands it the presses, and reports them.
class SheepRingPanel final : public RingPanel {
public:
    // The panel over a screen frame in screen points, ordered out. Needs a QApplication.
    explicit SheepRingPanel(const ScreenInfo::Rect& frame);
    ~SheepRingPanel() override;
    SheepRingPanel(const SheepRingPanel&) = delete;
    SheepRingPanel& operator=(const SheepRingPanel&) = delete;

    ScreenInfo::Rect frame() const override { return frame_; }
    void setFrame(const ScreenInfo::Rect& frame) override;
    void orderFront() override;
    void orderOut() override;
    bool isVisible() const override;
    bool catchesClicks() const override { return catches_; }
    void setCatchesClicks(bool catches) override;
    void setCursor(Cursor cursor) override;
    QWidget* contentView() const override;

    // The widget's geometry in Qt's global coordinates, for a frame in screen points.
    static ScreenInfo::Rect globalGeometry(const ScreenInfo::Rect& frame);

private:
    class CatchView;

    std::unique_ptr<CatchView> view_;
    ScreenInfo::Rect frame_;
    bool catches_ = false;
};

} // namespace fernlow::wallpaper
