/*
 * Paints the word mark from one shared logo picture. A paint event renders an image at the
 * screen's pixel density, and render() picks the colouring: the Christmas Eve fills come first,
 * then the single colour for dark surfaces, then the picture as it is.
 */
#include "App/Widgets/FernlowWordmark.h"

#include "App/Art/WelcomeArt.h"

#include <QPainter>

#include <cmath>

namespace fernlow::app {

FernlowWordmark::FernlowWordmark(QWidget* parent) : FernlowWordmark(defaultWidth, false, false, parent) {}

FernlowWordmark::FernlowWordmark(double width, bool onDarkSurface, bool christmasEve, QWidget* parent)
    : QWidget(parent), width_(width), onDarkSurface_(onDarkSurface), christmasEve_(christmasEve) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName("Fernlow");
    resize(sizeHint());
}

void FernlowWordmark::setChristmasEve(bool christmasEve) {
    if (christmasEve_ == christmasEve) return;
    christmasEve_ = christmasEve;
    update();
}

// The default width of 126 gives a height of 31.5, rounded to 32.
QSize FernlowWordmark::sizeHint() const {
    return QSize(static_cast<int>(std::lround(width_)), static_cast<int>(std::lround(width_ / 4)));
}

// The result of the first load is kept even when it is empty, so a missing picture is not looked
// for again.
const std::optional<QImage>& FernlowWordmark::mark() {
    static const std::optional<QImage> image = WelcomeArt::load("logo");
    return image;
}

QImage FernlowWordmark::render(QSize size, const QColor& foreground) const {
    // An empty size becomes 1 x 1, as QPainter cannot paint on a null image.
    QImage out(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    const std::optional<QImage>& logo = mark();
    if (!logo) return out;
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(QPointF(0, 0), QSizeF(out.size()));
    if (christmasEve_) {
        p.save();
        // The fills are laid out on an 816 x 204 grid, stretched to the frame. Later ones cover
        // earlier ones.
        p.scale(frame.width() / 816.0, frame.height() / 204.0);
        p.setPen(Qt::NoPen);
        p.fillRect(QRectF(0, 0, 816, 204), QColor::fromRgbF(1, 0.95f, 0.83f));
        p.fillRect(QRectF(461, 0, 355, 204), QColor::fromRgbF(0.57f, 0.87f, 0.73f));
        p.fillRect(QRectF(699, 0, 93, 84), QColor::fromRgbF(1, 0.36f, 0.35f));
        p.setBrush(QColor::fromRgbF(1, 0.84f, 0.47f));
        p.drawEllipse(QRectF(725, 41, 20, 20));
        p.restore();
        // DestinationIn keeps the fills just where the logo is opaque. The restore above matters,
        // since frame is in unscaled pixels.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(frame, *logo);
    } else if (onDarkSurface_) {
        p.drawImage(frame, *logo);
        // SourceIn replaces the logo's colours with the foreground but keeps its alpha, soft edges
        // included.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(frame, foreground);
    } else {
        p.drawImage(frame, *logo);
    }
    return out;
}

void FernlowWordmark::paintEvent(QPaintEvent*) {
    if (!mark()) return;
    const qreal ratio = devicePixelRatioF();
    QImage image = render((QSizeF(size()) * ratio).toSize(), palette().color(QPalette::WindowText));
    // At a ratio of 2, a 126 x 32 widget renders 252 x 64 pixels; this makes them cover 126 x 32
    // again.
    image.setDevicePixelRatio(ratio);
    QPainter p(this);
    p.drawImage(QPointF(0, 0), image);
}

} // namespace fernlow::app
