/*
 * Hosts the label layer in a frameless window that takes no input, and cuts that window to the
 * pills. The layer is updated first, because its revision and stored list then decide whether to
 * reshape, move, show or hide the window.
 */
#include "Wallpaper/Labels/SceneLabelPanel.h"

namespace fernlow::wallpaper {

SceneLabelPanel::SceneLabelPanel(QRect frame)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnBottomHint | Qt::NoDropShadowWindowHint),
      layer_(new SceneLabelLayer(this)) {
    setObjectName("sceneLabelPanel");
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(frame);
    layer_->setGeometry(rect());
}

void SceneLabelPanel::update(const scene::LiveScene* scene, QRect frame) {
    layer_->update(scene, 1);
    if (shaped_ != layer_->revision()) {
        shaped_ = layer_->revision();
        // A pill's soft shadow and rim reach a point beyond its capsule.
        QRegion shape;
        // The extra point at the bottom covers the downward shadow: a 20 by 5 part becomes 22 by
        // 8.
        for (const QRect& part : layer_->pillRegion()) shape += part.adjusted(-1, -1, 1, 2);
        // An empty mask would unmask the whole window, so the previous shape stays.
        if (!shape.isEmpty()) setMask(shape);
    }
    if (!layer_->last().empty()) {
        if (geometry() != frame) setGeometry(frame);
        if (!isVisible()) show();
    } else if (isVisible()) {
        hide();
    }
}

void SceneLabelPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layer_->setGeometry(rect());
}

} // namespace fernlow::wallpaper
