/*
 * Produces a theme's still picture at a requested size. image() looks in a cache that lives as
 * long as the program, then for a stored JPEG, which it scales and crops, and only then calls
 * paint(). paint() builds the picture from back to front: sky, stars, sun or moon with its glow,
 * four hill bands and a vignette, so the order of its blocks decides what covers what. Theme
 * colours are linear light and pass through color() before they reach the painter. The cache has
 * no lock, so calls to image() must not overlap between threads.
 */
#include "App/Art/GalleryPoster.h"

#include "Render/Gpu/ResourceBundle.h"
#include "SceneBase/SplitMix64.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace fernlow::app {

namespace {

// Linear light to an 8-bit sRGB channel, with a soft shoulder so that bright skies keep their hue.
int channel(float linear, float exposure) {
    // Linear 1 at exposure 1 becomes 1 / 1.25 = 0.8 after the shoulder and about 231 after the
    // sRGB curve. The shoulder passes 1 once the exposed value exceeds about 1.33, so the final
    // clamp is still needed for bright input.
    float v = std::max(0.0f, linear) * exposure;
    v = v / (1.0f + 0.25f * v);
    v = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    return std::clamp(static_cast<int>(std::lround(v * 255)), 0, 255);
}

QColor color(const scene::float3& linear, float exposure = 1.0f) {
    return QColor(channel(linear.x, exposure), channel(linear.y, exposure), channel(linear.z, exposure));
}

QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// A band of rolling hills whose crest lies at height y (a fraction of the picture) and rolls by amplitude.
QPainterPath hills(QSizeF size, double y, double amplitude, double phase, double waves) {
    // The outline runs from the bottom left corner along the crest to the bottom right, so each
    // band fills everything below its crest. The two sine weights add up to 1, which keeps the
    // crest within y plus or minus amplitude. A smaller y is higher in the picture.
    QPainterPath path;
    path.moveTo(0, size.height());
    const int steps = 48;
    for (int i = 0; i <= steps; ++i) {
        const double x = size.width() * i / steps;
        const double u = static_cast<double>(i) / steps;
        const double crest = y + amplitude * (0.6 * std::sin(u * waves * 6.2832 + phase) +
                                              0.4 * std::sin(u * waves * 2.7 * 6.2832 + phase * 1.7));
        path.lineTo(x, crest * size.height());
    }
    path.lineTo(size.width(), size.height());
    path.closeSubpath();
    return path;
}

} // namespace

QImage GalleryPoster::paint(const scene::Theme& theme, QSize size) {
    // An empty size grows to 1 by 1, because a painter cannot draw on a null image.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF s = image.size();
    // An exposure of zero or less counts as unset and becomes 1, while a small positive one is
    // lifted to 0.4.
    const float exposure = std::max(0.4f, theme.exposure > 0 ? theme.exposure : 1.0f);
    const bool night = theme.kind == scene::Theme::Kind::fireflies || theme.moonDir.has_value();

    // The sky.
    QLinearGradient sky(0, 0, 0, s.height() * 0.7);
    // The gradient ends at 70% of the height; below that the fill stays at the horizon colour.
    sky.setColorAt(0, color(theme.skyZenith, exposure));
    sky.setColorAt(1, color(theme.skyHorizon, exposure));
    p.fillRect(QRectF(QPointF(0, 0), s), sky);

    // Stars on a night sky, always the same for a theme.
    scene::SplitMix64 random(std::hash<std::string>{}(theme.id));
    if (night || theme.starDensity > 0) {
        p.setPen(Qt::NoPen);
        // A night theme with density 0 still gets 60 stars; density 0.5 gives 130 and density 1
        // gives 200.
        const int stars = static_cast<int>(60 + 140 * std::clamp(theme.starDensity, 0.0f, 1.0f));
        for (int i = 0; i < stars; ++i) {
            // Each star takes four numbers in a fixed order: x, y, radius, opacity. One more or
            // one fewer draw here would move the stars that follow.
            const double x = random.unit() * s.width();
            const double y = random.unit() * s.height() * 0.55;
            const double r = 0.4 + random.unit() * 0.9;
            p.setBrush(QColor(255, 250, 235, static_cast<int>(90 + random.unit() * 150)));
            p.drawEllipse(QPointF(x, y), r, r);
        }
    }

    // The sun or the moon, where its direction puts it.
    const scene::float3 dir = theme.moonDir.value_or(theme.sunDir);
    // Picture y grows downwards, so a higher light gets a smaller value: dir.y of 0.3 gives 0.62 -
    // 0.33 = 0.29 of the height. The clamps keep the centre of the disc inside the picture and no
    // lower than 60% of its height.
    const double lightX = s.width() * std::clamp(0.5 + 0.45 * dir.x, 0.08, 0.92);
    const double lightY = s.height() * std::clamp(0.62 - 1.1 * dir.y, 0.08, 0.6);
    const double radius = s.height() * (theme.moonDir ? 0.05 : 0.07);
    QRadialGradient glow(QPointF(lightX, lightY), radius * 5);
    QColor warm = color(theme.sunColor, 0.7f);
    warm.setAlpha(theme.moonDir ? 60 : 110);
    glow.setColorAt(0, warm);
    // The outer stop is the same colour at alpha 0, so the glow fades out without changing hue.
    warm.setAlpha(0);
    glow.setColorAt(1, warm);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(lightX, lightY), radius * 5, radius * 5);
    p.setBrush(theme.moonDir ? QColor(245, 242, 225) : mix(color(theme.sunColor, 0.8f), Qt::white, 0.5));
    p.drawEllipse(QPointF(lightX, lightY), radius, radius);

    // Hills far to near, hazier with distance, whiter with snow.
    const QColor fog = color(theme.fogColor.x + theme.fogColor.y + theme.fogColor.z > 0 ? theme.fogColor
                                                                                         : theme.skyHorizon,
                             exposure);
    const QColor snow(246, 248, 252);
    // A first-snow theme uses 0.85 whatever its snow value says.
    const double snowy = theme.isFirstSnow() ? 0.85 : std::clamp(static_cast<double>(theme.snow), 0.0, 1.0);
    struct Band {
        double y, amplitude, phase, waves, haze;
        scene::float3 grass;
    };
    // The order matters: each band covers the lower part of the one before it, while haze falls
    // from 0.55 to 0 towards the viewer.
    const Band bands[] = {
        {0.58, 0.025, 0.7, 1.3, 0.55, theme.hillDry},
        {0.64, 0.03, 2.1, 1.1, 0.35, theme.hillGrass},
        {0.72, 0.025, 4.0, 0.9, 0.15, theme.grassRoot},
        {0.82, 0.02, 5.3, 0.7, 0.0, theme.grassTip},
    };
    for (const Band& band : bands) {
        // Snow goes on before fog, so distant snow is hazed as well. Even at full snow 15% of the
        // ground colour remains, which keeps the bands distinguishable.
        QColor ground = mix(color(band.grass, exposure), snow, snowy * 0.85);
        ground = mix(ground, fog, band.haze);
        p.setBrush(ground);
        p.drawPath(hills(s, band.y, band.amplitude, band.phase, band.waves));
    }

    // A soft vignette, as the meadow has.
    QRadialGradient vignette(QPointF(s.width() / 2, s.height() / 2), std::hypot(s.width(), s.height()) / 1.6);
    // The radius is the diagonal divided by 1.6, so the corners lie at 0.8 of it, halfway between
    // the two stops. With a vignette of 1 the outer stop has alpha 160 and the corners get about
    // 80.
    vignette.setColorAt(0.6, QColor(0, 0, 0, 0));
    vignette.setColorAt(1, QColor(0, 0, 0, static_cast<int>(40 + 120 * std::clamp(theme.vignette, 0.0f, 1.0f))));
    p.setBrush(vignette);
    p.drawRect(QRectF(QPointF(0, 0), s));
    return image;
}

QImage GalleryPoster::image(const scene::Theme& theme, QSize size) {
    static QHash<QString, QImage> cache;
    // Only the id and the size form the key, so themes that share an id share a poster.
    const QString key = QString::fromStdString(theme.id) + QStringLiteral("@%1x%2").arg(size.width()).arg(size.height());
    if (auto found = cache.find(key); found != cache.end()) return *found;
    QImage poster;
    // The build draws these with the renderer; a program of the build tree finds them where the build put them.
    QImage stored;
    if (auto file = render::ResourceBundle::main().find("gallery-" + theme.id + ".jpg")) {
        stored = QImage(QString::fromStdString(file->string()));
    }
    // A null image covers both a file that was not found and one that could not be decoded; either
    // way the poster is painted.
    if (!stored.isNull()) {
        // Scaling covers the whole target and the overhang is cut equally on both sides: a 400 by
        // 200 picture for a 100 by 100 tile becomes 200 by 100 and is cropped from x = 50.
        poster = stored.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QRect middle((poster.width() - size.width()) / 2, (poster.height() - size.height()) / 2, size.width(),
                           size.height());
        poster = poster.copy(middle);
    } else {
        poster = paint(theme, size);
    }
    // A few sizes per theme at most: the tiles and the stage, at the window's current width.
    if (cache.size() > 64) cache.clear();
    // Inserting after the possible clear keeps the newest poster in the cache, which holds at most
    // 65 entries.
    cache.insert(key, poster);
    return poster;
}

} // namespace fernlow::app
