#include "Wallpaper/Hosting/Wayland/WaylandLabelPanel.h"

#include "Platform/Log.h"
#include "Wallpaper/Labels/SceneLabelLayer.h"

#include <QImage>
#include <QWidget>

#include <wayland-client.h>

#include <algorithm>

namespace fernlow::wallpaper {

WaylandLabelPanel::WaylandLabelPanel(platform::WaylandDisplay& display, platform::WaylandSurface& meadow, int width,
                                     int height, int scale)
    : display_(display), meadow_(meadow), width_(width), height_(height), scale_(std::max(1, scale)),
      content_(std::make_unique<QWidget>()),
      layer_(new SceneLabelLayer(content_.get())) {
    // The content is never a window of its own: the layer shows and hides itself as its list changes, and only
    // its picture reaches the compositor.
    content_->setAttribute(Qt::WA_DontShowOnScreen);
    content_->resize(width, height);
    layer_->setGeometry(0, 0, width, height);
}

WaylandLabelPanel::~WaylandLabelPanel() {
    if (onGone) onGone();
    if (subsurface_) wl_subsurface_destroy(subsurface_);
    surface_.reset();
}

void WaylandLabelPanel::update(const scene::LiveScene* scene, QRect frame) {
    layer_->update(scene, 1);
    if (frame.width() > 0 && frame.height() > 0 && (frame.width() != width_ || frame.height() != height_)) {
        // The screen's size changed under the same host: the next picture is of the new size.
        width_ = frame.width();
        height_ = frame.height();
        content_->resize(width_, height_);
        layer_->setGeometry(0, 0, width_, height_);
        paintedRevision_ = -1;
    }
    if (layer_->last().empty()) {
        orderOut();
        return;
    }
    shown_ = true;
    if (!surface_) {
        if (!display_.subcompositor()) return;
        auto made = platform::WaylandSurface::make(display_);
        if (!made) {
            platform::logError("wallpaper", "No surface for the scene labels: " + made.error().message);
            return;
        }
        surface_ = std::move(made).value();
        surface_->setInputRegion({});
        // Drawn at the output's own pixels: a picture of points the compositor enlarges reads soft.
        surface_->setBufferScale(scale_);
        subsurface_ = wl_subcompositor_get_subsurface(display_.subcompositor(), surface_->surface(), meadow_.surface());
        // Its pictures show as they are committed, not with the meadow's next frame.
        wl_subsurface_set_desync(subsurface_);
        wl_subsurface_set_position(subsurface_, 0, 0);
    }
    if (paintedRevision_ != layer_->revision()) paint();
}

void WaylandLabelPanel::orderOut() {
    if (!shown_) return;
    shown_ = false;
    paintedRevision_ = -1;
    if (surface_) {
        wl_surface_attach(surface_->surface(), nullptr, 0, 0);
        surface_->commit();
    }
}

void WaylandLabelPanel::paint() {
    if (!surface_ || width_ <= 0 || height_ <= 0) return;
    // Both buffers still with the compositor: the next update tries again.
    const int pixelsWide = width_ * scale_;
    const int pixelsHigh = height_ * scale_;
    platform::WaylandShmBuffer* target =
        platform::WaylandShmBuffer::idleOf(buffers_, display_, pixelsWide, pixelsHigh);
    if (!target) return;
    // Painted straight into the buffer: premultiplied ARGB in the machine's byte order is the buffer's format.
    QImage picture(target->pixels(), pixelsWide, pixelsHigh, target->stride(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale_);
    picture.fill(Qt::transparent);
    content_->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    long covered = 0;
    for (int y = 0; y < pixelsHigh; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
        for (int x = 0; x < pixelsWide; ++x) covered += (row[x] >> 24) != 0;
    }
    coveredShare_ = static_cast<double>(covered) / (static_cast<double>(pixelsWide) * pixelsHigh);
    bufferSize_ = QSize(pixelsWide, pixelsHigh);
    wl_surface_attach(surface_->surface(), target->buffer(), 0, 0);
    wl_surface_damage(surface_->surface(), 0, 0, width_, height_);
    target->setBusy();
    surface_->commit();
    paintedRevision_ = layer_->revision();
    ++painted_;
}

} // namespace fernlow::wallpaper
