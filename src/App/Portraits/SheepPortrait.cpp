/*
 * Draws a sheep's picture larger than its frame, with the lower part fading away. The widget's
 * setters ignore equal values and otherwise schedule a repaint, and paintEvent passes the state to
 * the static paint, which also serves callers with a painter of their own. There the picture is
 * drawn into an off-screen layer, masked, desaturated if dimmed and only then put on the target.
 */
#include "App/Portraits/SheepPortrait.h"

#include "App/Portraits/SheepPortraitPainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace fernlow::app {

namespace {

constexpr double frameHeight = 1.08;
constexpr double pictureWidth = 2.1;
// The picture fades from opaque at this share of its height to clear at the next.
constexpr double fadeFrom = 0.81;
constexpr double fadeTo = 0.87;

// Pulls each channel towards the pixel's brightness. At 0.55 an opaque (200, 0, 0) has a grey of
// 42.5 and becomes (129, 19, 19). The pixels are premultiplied, so no channel may exceed alpha,
// which is the upper limit of the clamp.
void desaturate(QImage& image, double saturation) {
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = row[x];
            const double r = qRed(c), g = qGreen(c), b = qBlue(c);
            const double grey = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            auto mix = [&](double v) {
                return std::clamp(static_cast<int>(std::lround(grey + saturation * (v - grey))), 0, qAlpha(c));
            };
            row[x] = qRgba(mix(r), mix(g), mix(b), qAlpha(c));
        }
    }
}

} // namespace

WoolPortrait::WoolPortrait(scene::SheepLook look, double size, bool dim, QWidget* parent)
    : QWidget(parent), look_(std::move(look)), size_(size), dim_(dim) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

QSize WoolPortrait::sizeHint() const {
    // Rounded up so that a fractional size is not cut off: 45.5 gives 46 by 50.
    return QSize(static_cast<int>(std::ceil(size_)), static_cast<int>(std::ceil(size_ * frameHeight)));
}

void WoolPortrait::setLook(const scene::SheepLook& look) {
    if (look == look_) return;
    look_ = look;
    update();
}

void WoolPortrait::setDim(bool dim) {
    if (dim == dim_) return;
    dim_ = dim;
    update();
}

void WoolPortrait::setLift(double points) {
    if (points == lift_) return;
    lift_ = points;
    update();
}

void WoolPortrait::paint(QPainter& painter, const scene::SheepLook& look, double size, bool dim,
                         std::function<void()> ready) {
    if (size <= 0) return;
    const QImage picture = SheepPortraitPainter::picture(look, std::move(ready));
    // With no picture nothing is drawn; the test also protects the division by its width below.
    if (picture.isNull() || picture.width() == 0) return;
    const double dpr = std::max(1.0, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    // The picture is wider than the frame and centred on it; whatever reaches past the frame shows where the
    // painter lets it (a widget clips it, the meadow portrait does not).
    const double w = pictureWidth * size;
    const double h = w * picture.height() / picture.width();
    // The offsets are usually negative: for size 100 and a square picture, the 210 by 210 target
    // starts at (-55, -51).
    const QRectF target((size - w) / 2, (size * frameHeight - h) / 2, w, h);
    // The layer is sized in device pixels to stay sharp: 210 points at ratio 2 make 420 pixels.
    // Once the ratio is set, drawing into it uses points again.
    QImage layer(static_cast<int>(std::ceil(w * dpr)), static_cast<int>(std::ceil(h * dpr)),
                 QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, w, h), picture);
        // The mask keeps the picture above 81 % of its height and lets it fade out by 87 %.
        QLinearGradient mask(0, fadeFrom * h, 0, fadeTo * h);
        mask.setColorAt(0, QColor(0, 0, 0, 255));
        mask.setColorAt(1, QColor(0, 0, 0, 0));
        // DestinationIn multiplies what is already there by the mask's alpha. Applied directly to
        // the target it would also erase the background, hence the separate layer.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.fillRect(QRectF(0, 0, w, h), mask);
    }
    // The block above has ended its painter by now, so the layer's pixels can be changed directly.
    if (dim) desaturate(layer, dimSaturation);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, layer);
    painter.restore();
}

void WoolPortrait::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.translate(0, -lift_);
    // The callback may run after the widget is gone; the guarded pointer is then null and nothing
    // happens.
    QPointer<WoolPortrait> self(this);
    paint(p, look_, size_, dim_, [self] {
        if (self) self->update();
    });
}

} // namespace fernlow::app
