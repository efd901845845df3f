/*
 * Paints a 21-pixel sign from the preview image that the tray's status object holds. The
 * constructor registers an observer there, each call of it schedules a repaint, and paintEvent
 * reads the image afresh, so no frame is stored here.
 */
#include "App/MainWindow/MenuExpressionIndicator.h"

#include "App/Widgets/MeadowStyle.h"
#include "App/Widgets/PanelSymbol.h"

#include <QPainter>

namespace fernlow::app {

MenuExpressionIndicator::MenuExpressionIndicator(CloudLambStatus& status, QWidget* parent)
    : QWidget(parent), status_(status) {
    setObjectName("expressionIndicator");
    setFixedSize(21, 21);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The entry stays in the list when this widget is gone, so it holds alive_ weakly: after the
    // destructor has reset it the lock fails and `this` is not touched.
    status_.previewObservers.push_back([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) update();
    });
}

MenuExpressionIndicator::~MenuExpressionIndicator() { alive_.reset(); }

void MenuExpressionIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const std::optional<QIcon>& frame = status_.previewImage();
    if (!frame) {
        PanelSymbol::paint(p, PanelSymbol::Name::playCircleFill, QRectF(rect()), MeadowStyle::accent(MeadowStyle::isDark(*this)));
        return;
    }
    // The frame as a template: its shape in the row's text colour.
    const qreal ratio = devicePixelRatioF();
    QImage shape = frame->pixmap(size(), ratio).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter tint(&shape);
        // SourceIn keeps the frame's alpha and replaces its colours.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(shape.rect(), palette().color(QPalette::WindowText));
    }
    shape.setDevicePixelRatio(ratio);
    p.drawImage(QRectF(rect()), shape);
}

} // namespace fernlow::app
