#pragma once

#include "Platform/RunLoop.h"
#include "Platform/Wayland/WaylandDisplay.h"
#include "Platform/Wayland/WaylandShmBuffer.h"
#include "Platform/Wayland/WaylandSurface.h"
#include "Wallpaper/Geometry/ScreenInfo.h"
#include "Wallpaper/Hosting/Wayland/LayerSurfaceRole.h"
#include "Wallpaper/Notes/InlineNotes.h"
#include "Wallpaper/Notes/NoteBar.h"

#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;
struct wl_output;

namespace fernlow::scene {
class PastureControls;
}

namespace fernlow::wallpaper {

class NoteAudio;

// A note on a Wayland desktop: the note bar on a layer surface of the overlay layer of the host's output, as large
// as the output and see-through but for the glass's shade and the bar, so that the meadow (and the ink the scene draws
// on its glass) shows beneath. Qt's windows are X11 windows here, which the compositor stacks with the other windows,
// so the bar lives in a Qt widget that is never shown itself and is painted into shared-memory buffers while lifted;
// the pointer's and the keyboard's events on the surface are handed to its widgets as Qt events.
//
// While lifted the surface takes the pointer only over the paper and the bar (everything else still reaches the
// windows and the meadow) and asks for the keyboard exclusively, as the note needs it for its keys; lowered, the
// surface is gone and the keyboard returns to where it was. Needs a QApplication; main thread only.
class WaylandNotePanel final : public InlineNotes {
public:
    // The bar changes little by itself (the ink is the scene's to draw): a few pictures a second keep its own changes
    // (the partner coming and going, a message) in sight, and the pointer and the keys ask for one soon after them.
    static constexpr double paintInterval = 0.25;
    static constexpr double inputPaintDelay = 1.0 / 30;
    static constexpr std::uint32_t leftButton = 0x110;
    static constexpr std::uint32_t rightButton = 0x111;

    WaylandNotePanel(platform::WaylandDisplay& display, wl_output* output, const ScreenInfo& screen,
                     platform::RunLoop& loop, scene::PastureControls& scene, NoteAudio& audio, int bottomInset);
    ~WaylandNotePanel() override;
    WaylandNotePanel(const WaylandNotePanel&) = delete;
    WaylandNotePanel& operator=(const WaylandNotePanel&) = delete;

    void advance(double now) override;
    void suspend() override;
    void close(bool sent, bool immediate) override;
    void lift() override;
    void lower() override;

    NoteBar* bar() const { return bar_; }
    bool isLifted() const { return lifted_; }
    // The surface shows a picture of the bar and was given its place by the compositor.
    bool isShown() const { return painted_ > 0 && surface_ != nullptr; }
    long framesPainted() const { return painted_; }
    // The surface's input region as last set, in surface points.
    const std::vector<platform::WaylandSurface::Rect>& inputRegion() const { return region_; }
    // Whether the compositor gave the surface the keyboard.
    bool hasKeyboard() const { return keyboard_; }
    platform::WaylandSurface* surface() const { return surface_.get(); }
    // Called once, as the panel goes.
    std::function<void()> onGone;

private:
    void paint();
    // A picture soon, for what the pointer or a key changed.
    void paintSoon();
    void updateInputRegion();
    void pointerEvent(const platform::WaylandPointerEvent& event);
    void keyEvent(const platform::WaylandKeyEvent& event);
    // The deepest widget of the bar at a point of the surface.
    QWidget* widgetAt(QPointF at) const;
    void hover(QWidget* over, QPointF at);
    void updateCursor(QWidget* over);

    platform::WaylandDisplay& display_;
    wl_output* output_;
    ScreenInfo screen_;
    platform::RunLoop& loop_;
    // Deleted later, never from inside one of its own handlers.
    QPointer<QWidget> content_;
    QPointer<NoteBar> bar_;
    std::unique_ptr<platform::WaylandSurface> surface_;
    std::unique_ptr<LayerSurfaceRole> role_;
    std::array<std::unique_ptr<platform::WaylandShmBuffer>, 2> buffers_;
    platform::RunLoop::TimerId timer_ = platform::RunLoop::noTimer;
    platform::RunLoop::TimerId soon_ = platform::RunLoop::noTimer;
    std::vector<platform::WaylandSurface::Rect> region_;
    // The widget a press went to, which has the pointer until the release; the widget under the pointer.
    QPointer<QWidget> grab_;
    QPointer<QWidget> hovered_;
    Qt::MouseButtons buttons_ = Qt::NoButton;
    Qt::KeyboardModifiers modifiers_ = Qt::NoModifier;
    std::optional<Qt::CursorShape> cursor_;
    bool lifted_ = false;
    bool keyboard_ = false;
    long painted_ = 0;
    std::shared_ptr<WaylandNotePanel*> self_ = std::make_shared<WaylandNotePanel*>(this);
};

} // namespace fernlow::wallpaper
