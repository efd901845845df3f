/*
 * Shows a hidden Qt widget's children on a Wayland layer surface and turns the surface's pointer
 * events into the ring's callbacks. Ordering the panel front makes the surface and its role once,
 * then starts a timer that paints; ordering it out stops the timer and detaches the picture but
 * keeps the surface for the next time. A picture needs a configured role, so the first one usually
 * comes from the configure callback. Clicks are caught through the input region, which follows the
 * widget's children.
 */
#include "Wallpaper/Hosting/Wayland/WaylandRingPanel.h"

#include "Platform/Log.h"
#include "Wallpaper/Hosting/Wayland/WaylandHandCursor.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fernlow::wallpaper {

WaylandRingPanel::WaylandRingPanel(platform::WaylandDisplay& display, wl_output* output, const ScreenInfo& screen,
                                   platform::RunLoop& loop)
    : display_(display), output_(output), screen_(screen), loop_(loop), frame_(screen.frame),
      content_(std::make_unique<QWidget>()) {
    // The widget can be laid out and rendered without a window of its own appearing on the
    // desktop.
    content_->setAttribute(Qt::WA_DontShowOnScreen);
    content_->resize(static_cast<int>(screen.frame.width), static_cast<int>(screen.frame.height));
}

WaylandRingPanel::~WaylandRingPanel() {
    // Runs first, while the surface and the content still exist for whoever is told.
    if (onGone) onGone();
    if (timer_ != platform::RunLoop::noTimer) loop_.cancel(timer_);
    // The role was built on the surface, so it has to go before it.
    role_.reset();
    surface_.reset();
}

QWidget* WaylandRingPanel::contentView() const { return content_.get(); }

void WaylandRingPanel::orderFront() {
    if (visible_) return;
    visible_ = true;
    if (!surface_) {
        auto made = platform::WaylandSurface::make(display_);
        if (!made) {
            platform::logError("wallpaper", "No surface for the sheep ring: " + made.error().message);
            return;
        }
        surface_ = std::move(made).value();
        // Until it catches clicks, every press goes to what lies below.
        surface_->setInputRegion({});
        role_ = std::make_unique<LayerSurfaceRole>(*surface_, output_, LayerSurfaceRole::Layer::overlay);
        role_->onConfigure = [this] {
            if (visible_) paint();
        };
        // Surface points run down from the top left, screen points up from the bottom left, hence
        // the subtraction. On a 1920 by 1080 screen at the origin, with a surface of that size, y
        // 100 becomes 980. The screen's size stands in while the role has none, which also avoids
        // dividing by zero.
        surface_->setPointerHandler([this](const platform::WaylandPointerEvent& event) {
            const double width = role_->width() > 0 ? role_->width() : screen_.frame.width;
            const double height = role_->height() > 0 ? role_->height() : screen_.frame.height;
            handle(event, {screen_.frame.minX() + event.x * screen_.frame.width / width,
                           screen_.frame.maxY() - event.y * screen_.frame.height / height});
        });
        // A cursor chosen before there was a surface was only remembered; it is applied here.
        setCursor(cursor_);
    } else if (!role_->isConfigured()) {
        // Shown before: a commit without a buffer asks for the configure that must come before the next picture.
        surface_->commit();
    }
    // The timer holds the panel weakly, so a tick that comes after the panel is gone finds nothing
    // to lock and does nothing.
    std::weak_ptr<WaylandRingPanel*> weak = self_;
    timer_ = loop_.every(paintInterval, [weak] {
        if (auto self = weak.lock()) (*self)->paint();
    });
    paint();
}

void WaylandRingPanel::orderOut() {
    if (!visible_) return;
    visible_ = false;
    if (timer_ != platform::RunLoop::noTimer) loop_.cancel(timer_);
    timer_ = platform::RunLoop::noTimer;
    if (surface_) {
        // Committing a null buffer unmaps the surface. The role is told afterwards, since a layer
        // surface must be configured anew before it may show another buffer.
        wl_surface_attach(surface_->surface(), nullptr, 0, 0);
        surface_->commit();
        role_->unmapped();
    }
}

void WaylandRingPanel::setCursor(Cursor cursor) {
    cursor_ = cursor;
    if (!surface_) return;
    switch (cursor) {
    case Cursor::arrow: display_.setCursor(surface_->surface(), platform::WaylandCursor::arrow()); break;
    case Cursor::pointingHand: display_.setCursor(surface_->surface(), platform::WaylandCursor::pointingHand()); break;
    case Cursor::closedHand: display_.setCursor(surface_->surface(), WaylandHandCursor::closedHand()); break;
    }
}

void WaylandRingPanel::setCatchesClicks(bool catches) {
    if (catches_ == catches) return;
    catches_ = catches;
    updateInputRegion();
    // An input region is pending state in Wayland and takes effect with a commit, so it does not
    // wait for the next picture.
    if (surface_) surface_->commit();
}

void WaylandRingPanel::updateInputRegion() {
    if (!surface_) return;
    if (!catches_) {
        surface_->setInputRegion({});
        return;
    }
    // The bounding box of the child widgets, in the widget's points, which are the surface's
    // points too.
    const QRect ring = content_->childrenRect();
    surface_->setInputRegion({{ring.x(), ring.y(), ring.width(), ring.height()}});
}

void WaylandRingPanel::paint() {
    if (!visible_ || !surface_ || !role_->isConfigured()) return;
    const int width = role_->width();
    const int height = role_->height();
    // Drawn at the output's own pixels: a picture of points the compositor enlarges reads soft.
    const int scale = std::max(1, static_cast<int>(std::lround(screen_.scale)));
    platform::WaylandShmBuffer* target =
        platform::WaylandShmBuffer::idleOf(buffers_, display_, width * scale, height * scale);
    // Without a buffer to draw into this picture is skipped, and the next tick tries again.
    if (!target) return;
    if (content_->width() != width || content_->height() != height) content_->resize(width, height);
    // Painted straight into the buffer: premultiplied ARGB in the machine's byte order is the buffer's format.
    QImage picture(target->pixels(), target->width(), target->height(), target->stride(),
                   QImage::Format_ARGB32_Premultiplied);
    // Lets the widget go on painting in points while the image holds scale times as many pixels
    // each way.
    picture.setDevicePixelRatio(scale);
    // The buffer is used again and may still hold an older picture, which would show through the
    // clear parts.
    picture.fill(Qt::transparent);
    // Drawing the children without the window background is what leaves the space around the ring
    // see-through.
    content_->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    long covered = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
        // The top byte of a pixel is its alpha, so even a faint shadow counts as covered.
        for (int x = 0; x < picture.width(); ++x) covered += (row[x] >> 24) != 0;
    }
    coveredShare_ = static_cast<double>(covered) / (static_cast<double>(picture.width()) * picture.height());
    bufferSize_ = QSize(picture.width(), picture.height());
    // Set before the commit below, so that the region and the picture it belongs to change
    // together.
    if (catches_) updateInputRegion();
    surface_->setBufferScale(scale);
    wl_surface_attach(surface_->surface(), target->buffer(), 0, 0);
    // Damage is given here in surface points, not buffer pixels, so the scale is left out.
    wl_surface_damage(surface_->surface(), 0, 0, width, height);
    // Marked before the commit, as the compositor may read the pixels from then until it releases
    // the buffer.
    target->setBusy();
    surface_->commit();
    ++painted_;
}

void WaylandRingPanel::pointerElsewhere(const platform::WaylandPointerEvent& event, Point location) {
    if (visible_ && catches_) handle(event, location);
}

void WaylandRingPanel::handle(const platform::WaylandPointerEvent& event, Point location) {
    using Kind = platform::WaylandPointerEvent::Kind;
    switch (event.kind) {
    // Entering counts as a move, since it brings a position and no motion need follow it.
    case Kind::enter:
    case Kind::motion:
        if (onMove) onMove(location);
        break;
    case Kind::press:
        if (event.button == leftButton && onDown) onDown(location);
        else if (event.button == rightButton && onElsewhere) onElsewhere();
        break;
    case Kind::release:
        if (event.button == leftButton && onUp) onUp(location);
        break;
    case Kind::leave:
        break;
    }
}

} // namespace fernlow::wallpaper
