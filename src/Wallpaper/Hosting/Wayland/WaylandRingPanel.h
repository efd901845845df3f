#pragma once

#include "Platform/RunLoop.h"
#include "Platform/Wayland/WaylandDisplay.h"
#include "Platform/Wayland/WaylandShmBuffer.h"
#include "Platform/Wayland/WaylandSurface.h"
#include "Wallpaper/Geometry/ScreenInfo.h"
#include "Wallpaper/Hosting/Wayland/LayerSurfaceRole.h"
#include "Wallpaper/Ring/RingPanel.h"

#include <QSize>

#include <array>
#include <memory>

struct wl_output;

namespace fernlow::wallpaper {

// The sheep ring's panel on a Wayland desktop: a layer surface on the overlay layer of the host's output, as large
// as the output and see-through wherever the ring is not, so the meadow shows around it. Its content view is a Qt
// widget that is never shown itself: while the panel is shown it is painted into shared-memory buffers a few dozen
// times a second. The input region is empty while the panel is passive (a held press stays with the meadow's
// surface) and the ring's own area while it catches clicks, so nothing beside the ring is taken from the windows.
// Over it the pointer shows the theme's arrow and pointing hand, and the meadow's own closed hand. Needs a
// QApplication; main thread only.
class WaylandRingPanel final : public RingPanel {
public:
    static constexpr double paintInterval = 1.0 / 30;
    // The button codes of the kernel's input events.
    static constexpr std::uint32_t leftButton = 0x110;
    static constexpr std::uint32_t rightButton = 0x111;

    WaylandRingPanel(platform::WaylandDisplay& display, wl_output* output, const ScreenInfo& screen,
                     platform::RunLoop& loop);
    ~WaylandRingPanel() override;
    WaylandRingPanel(const WaylandRingPanel&) = delete;
    WaylandRingPanel& operator=(const WaylandRingPanel&) = delete;

    ScreenInfo::Rect frame() const override { return frame_; }
    void setFrame(const ScreenInfo::Rect& frame) override { frame_ = frame; }
    void orderFront() override;
    void orderOut() override;
    bool isVisible() const override { return visible_; }
    bool catchesClicks() const override { return catches_; }
    void setCatchesClicks(bool catches) override;
    void setCursor(Cursor cursor) override;
    Cursor cursor() const { return cursor_; }
    QWidget* contentView() const override;

    // Pictures that reached the surface, and the share of the last one's pixels that are not see-through.
    long framesPainted() const { return painted_; }
    double coveredShare() const { return coveredShare_; }
    // The last picture's size in pixels: the output's size in points times its scale.
    QSize bufferSize() const { return bufferSize_; }
    // A press, move or release of the pointer elsewhere on the panel's output (on the meadow), while it catches.
    void pointerElsewhere(const platform::WaylandPointerEvent& event, Point location);
    // Called once, as the panel goes.
    std::function<void()> onGone;

private:
    void paint();
    void updateInputRegion();
    void handle(const platform::WaylandPointerEvent& event, Point location);

    platform::WaylandDisplay& display_;
    wl_output* output_;
    ScreenInfo screen_;
    platform::RunLoop& loop_;
    ScreenInfo::Rect frame_;
    std::unique_ptr<QWidget> content_;
    std::unique_ptr<platform::WaylandSurface> surface_;
    std::unique_ptr<LayerSurfaceRole> role_;
    std::array<std::unique_ptr<platform::WaylandShmBuffer>, 2> buffers_;
    platform::RunLoop::TimerId timer_ = platform::RunLoop::noTimer;
    bool visible_ = false;
    bool catches_ = false;
    Cursor cursor_ = Cursor::arrow;
    long painted_ = 0;
    double coveredShare_ = 0;
    QSize bufferSize_;
    std::shared_ptr<WaylandRingPanel*> self_ = std::make_shared<WaylandRingPanel*>(this);
};

} // namespace fernlow::wallpaper
