#pragma once

#include "Wallpaper/Ring/RingPanel.h"

#include <QRegion>

#include <memory>

namespace fernlow::wallpaper {

class RawPressWatch;

// The ring panel on the Linux desktop: a frameless Qt window over its screen that the window manager leaves alone
// (override-redirect), so it stays above the desktop and its icons on every workspace, never takes the keyboard
// focus and stays out of the task bar.
//
// The window is as large as its screen, but only the ring's own drops and titles are of it: its X Shape bounding
// region follows what the ring views inside it show, frame by frame. Shaped windows need no compositing manager,
// so without one the meadow and the other programs' windows stay in sight around the ring instead of a black
// screen, and clicks beside the ring go where the user meant them. While passive the panel is transparent for input
// (an empty input shape), so a press held on the click-catching panel keeps its drag there; while it catches clicks
// it takes those on its ring, and sees every other press on the display, on any screen and in any program, through
// XInput2 raw events without taking them: a left or right press elsewhere is reported as onElsewhere.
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

    // The part of the window that shows and takes clicks, in the widget's coordinates.
    const QRegion& shape() const { return shape_; }
    // Whether presses elsewhere are being watched (a display with XInput 2, while catching clicks and shown).
    bool watchesElsewhere() const;

private:
    class CatchView;

    // Follows the ring views' footprints; sets the window's shape when it changed or always.
    void reshape(bool always = false);
    void applyShape();
    void updateWatch();
    void pressedSomewhere(int button, ScreenInfo::Point pixel);

    std::unique_ptr<CatchView> view_;
    std::unique_ptr<RawPressWatch> elsewhere_;
    ScreenInfo::Rect frame_;
    QRegion shape_;
    bool catches_ = false;
};

} // namespace fernlow::wallpaper
