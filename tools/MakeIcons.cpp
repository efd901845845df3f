// Draws the program's icon at the sizes of the hicolor theme into PNG files, with the tray's own lamb painter, so that
// the packages carry pictures drawn by our code: a rounded square of sky over a strip of meadow, and the lamb in its
// cloud in front.
#include "App/Tray/CloudLambPainter.h"

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

QImage drawIcon(int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double unit = pixels / 22.0;
    const QRectF tile(0.5 * unit, 0.5 * unit, 21 * unit, 21 * unit);
    QPainterPath rounded;
    rounded.addRoundedRect(tile, 4.5 * unit, 4.5 * unit);
    QLinearGradient sky(tile.topLeft(), tile.bottomLeft());
    sky.setColorAt(0, QColor(0x8f, 0xc3, 0xea));
    sky.setColorAt(1, QColor(0xd9, 0xec, 0xf7));
    painter.fillPath(rounded, sky);
    QPainterPath meadow;
    meadow.moveTo(0, 16.2 * unit);
    meadow.quadTo(6 * unit, 13.8 * unit, 11 * unit, 15.2 * unit);
    meadow.quadTo(16 * unit, 16.6 * unit, 22 * unit, 14.6 * unit);
    meadow.lineTo(22 * unit, 22 * unit);
    meadow.lineTo(0, 22 * unit);
    meadow.closeSubpath();
    QLinearGradient grass(0, 14 * unit, 0, 22 * unit);
    grass.setColorAt(0, QColor(0x8c, 0xc1, 0x63));
    grass.setColorAt(1, QColor(0x5d, 0x9a, 0x3e));
    painter.fillPath(meadow.intersected(rounded), grass);
    const int lamb = static_cast<int>(pixels * 0.86);
    painter.drawImage(QPointF((pixels - lamb) / 2.0, pixels * 0.1),
                      fernlow::app::CloudLambPainter::draw(fernlow::app::CloudLamb::idle, lamb));
    return image;
}

} // namespace

// fernlow_make_icons FOLDER: writes FOLDER/<size>x<size>/apps/fernlow.png for every size.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: fernlow_make_icons FOLDER\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / name / "apps";
        std::filesystem::create_directories(folder);
        if (!drawIcon(size).save(QString::fromStdString((folder / "fernlow.png").string()), "PNG")) {
            std::fprintf(stderr, "fernlow_make_icons: cannot write %s\n", (folder / "fernlow.png").c_str());
            return 1;
        }
    }
    return 0;
}
