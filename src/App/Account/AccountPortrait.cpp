/*
 * Paints a small picture of a sheep on a hill with plain QPainter shapes. The constructor copies
 * the look and converts the theme's colours once, so later changes to either do not reach an
 * existing portrait. Each paint works out a centred box and draws from back to front, with sizes
 * taken mostly from that box.
 */
#include "App/Account/AccountPortrait.h"

#include "Scene/Settings/Settings.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace fernlow::app {

namespace {

// Unpacks 0xRRGGBB: 0xFFA73A gives 255, 167, 58.
QColor rgb(std::uint32_t value) { return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF); }

QColor linear(const scene::float3& colour) {
    // Theme colours are linear light; the screen wants sRGB-ish values, which a square root approximates well
    // enough for a small picture.
    auto channel = [](float v) { return std::clamp(static_cast<int>(std::sqrt(std::max(v, 0.0f)) * 255.0f), 0, 255); };
    // A linear 0.25 has the root 0.5 and becomes 127; values above 1 are clamped to 255, negative
    // ones to 0.
    return QColor(channel(colour.x), channel(colour.y), channel(colour.z));
}

} // namespace

scene::SheepLook AccountPortrait::savedLook() {
    return scene::Settings().sheepLook().value_or(scene::SheepLook());
}

AccountPortrait::AccountPortrait(const scene::SheepLook& look, const scene::Theme& theme, QSize size, QWidget* parent,
                                 bool landscape)
    : QWidget(parent), look_(look), zenith_(linear(theme.skyZenith)), horizon_(linear(theme.skyHorizon)),
      grass_(linear(theme.grassTip)), landscape_(landscape) {
    setFixedSize(size);
    // Clicks pass through to whatever lies beneath the portrait.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("portrait"));
}

void AccountPortrait::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    // The composition is 258 × 170, scaled down uniformly to fit and centred.
    const double scale = landscape_ ? std::min(frame.width() / 258.0, frame.height() / 170.0)
                                    : std::min(frame.width(), frame.height()) / 170.0;
    // A landscape widget of 129 × 170 gets the scale 0.5, so the box is 129 × 85 with equal
    // margins above and below. Without landscape the box is a square.
    const QSizeF drawn = landscape_ ? QSizeF(258 * scale, 170 * scale) : QSizeF(170 * scale, 170 * scale);
    const QRectF box(frame.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn);

    QPainterPath clip;
    clip.addRoundedRect(box, 14 * scale, 14 * scale);
    // The clip stays set for the rest of the painting, so the hill too is cut at the rounded
    // corners.
    painter.setClipPath(clip);
    QLinearGradient sky(box.topLeft(), box.bottomLeft());
    sky.setColorAt(0, zenith_);
    // The stop lies just below the hill's edge, so the sky is close to the horizon colour where
    // the two meet.
    sky.setColorAt(0.7, horizon_);
    painter.fillRect(box, sky);
    QPainterPath hill;
    hill.moveTo(box.left(), box.top() + box.height() * 0.68);
    hill.cubicTo(box.left() + box.width() * 0.3, box.top() + box.height() * 0.55, box.left() + box.width() * 0.7,
                 box.top() + box.height() * 0.62, box.right(), box.top() + box.height() * 0.6);
    hill.lineTo(box.bottomRight());
    hill.lineTo(box.bottomLeft());
    hill.closeSubpath();
    painter.fillPath(hill, grass_);

    // The sheep: a cloud of wool, a dark face, the scarf when worn.
    const QPointF centre(box.center().x(), box.top() + box.height() * 0.6);
    // The sheep is measured in this radius: a box 170 high gives 34.
    const double r = box.height() * 0.2;
    const QColor wool = rgb(look_.woolColor());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 34, 30));
    // The legs come first so that the wool covers their tops.
    painter.drawRoundedRect(QRectF(centre.x() - r * 0.7, centre.y() + r * 0.5, r * 0.22, r * 0.7), 3, 3);
    painter.drawRoundedRect(QRectF(centre.x() + r * 0.45, centre.y() + r * 0.5, r * 0.22, r * 0.7), 3, 3);
    painter.setBrush(wool);
    // Seven overlapping puffs on a flattened ring make the bumpy outline; the ellipse after the
    // loop fills the middle.
    for (int i = 0; i < 7; ++i) {
        const double angle = i * 3.14159265 * 2 / 7;
        painter.drawEllipse(centre + QPointF(std::cos(angle) * r * 0.55, std::sin(angle) * r * 0.35), r * 0.55, r * 0.5);
    }
    painter.drawEllipse(centre, r, r * 0.75);
    // The face sits near the right edge of the wool, so the sheep looks right.
    const QPointF face(centre.x() + r * 0.95, centre.y() - r * 0.3);
    painter.setBrush(QColor(52, 44, 40));
    painter.drawEllipse(face, r * 0.38, r * 0.45);
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(face + QPointF(r * 0.12, -r * 0.08), r * 0.07, r * 0.07);
    if (look_.scarf) {
        painter.setBrush(rgb(look_.scarfColor()));
        // Drawn after the face, so the scarf lies over its lower edge.
        painter.drawRoundedRect(QRectF(face.x() - r * 0.5, face.y() + r * 0.3, r * 0.6, r * 0.2), 3, 3);
    }
    if (look_.flower) {
        painter.setBrush(QColor(0xFF, 0xA7, 0x3A));
        painter.drawEllipse(face + QPointF(-r * 0.1, -r * 0.5), r * 0.14, r * 0.14);
    }
}

} // namespace fernlow::app
