/*
 * Finds a welcome picture by name and always returns something drawable. image() asks the cache,
 * then load(), which tries the resource file and then the painter, and ends with fallback(). The
 * cache belongs to the object, while the lookup and loading steps are static and keep nothing.
 */
#include "App/Art/WelcomeArt.h"

#include "App/Art/WelcomeArtwork.h"
#include "Platform/Paths.h"

#include <QPainter>
#include <QPainterPath>

#include <system_error>

namespace fernlow::app {

WelcomeArt::WelcomeArt(int limit) : cache_(limit) {}

std::string WelcomeArt::extension(const std::string& name) {
    if (name == "logo" || name == "guide" || name.starts_with("flower")) return "png";
    return "webp";
}

std::optional<std::filesystem::path> WelcomeArt::url(const std::string& name, const std::string& extension) {
    // A name is one file of the folder, never a path into another.
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return {};
    const std::filesystem::path path = platform::Paths::resources() / "Welcome" / (name + "." + extension);
    // The error_code overload reports a failed file query as false instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return {};
    return path;
}

std::optional<QImage> WelcomeArt::load(const std::string& name) {
    if (auto path = url(name, extension(name))) {
        QImage image(QString::fromStdString(path->string()));
        if (!image.isNull()) return image;
    }
    return WelcomeArtwork::paint(name);
}

QImage WelcomeArt::image(const std::string& name) {
    const QString key = QString::fromStdString(name);
    // The cache owns its images and may delete them on a later insert, so a copy is returned and
    // not the pointer.
    if (const QImage* kept = cache_.object(key)) return *kept;
    std::optional<QImage> loaded = load(name);
    if (!loaded) return fallback();
    // The cache takes ownership of the new image and may drop it at once if the limit is below 1,
    // so the return uses the local copy.
    cache_.insert(key, new QImage(*loaded), 1);
    return *loaded;
}

QImage WelcomeArt::fallback() {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath cloud;
    cloud.addEllipse(QRectF(10, 26, 22, 22));
    cloud.addEllipse(QRectF(20, 16, 26, 26));
    cloud.addEllipse(QRectF(34, 26, 20, 20));
    cloud.addRect(QRectF(21, 36, 22, 12));
    p.setPen(QPen(QColor(120, 128, 140), 3));
    p.setBrush(Qt::NoBrush);
    // simplified() merges the overlapping shapes, so only the outer contour is stroked.
    p.drawPath(cloud.simplified());
    return image;
}

} // namespace fernlow::app
