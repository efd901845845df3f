/*
 * Picks the welcome colours by scheme and sizes fonts in pixels, so that text grows with the view.
 * fitting() builds on font() and measures the result before deciding whether to shrink it.
 */
#include "App/Welcome/WelcomeStyle.h"

#include <QFontMetricsF>
#include <QPalette>

#include <algorithm>

namespace fernlow::app {

bool WelcomeStyle::dark(const QWidget& widget) { return widget.palette().color(QPalette::Window).lightness() < 128; }

// Components run from 0 to 1.
QColor WelcomeStyle::rgb(double red, double green, double blue, double alpha) {
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                            static_cast<float>(alpha));
}

QColor WelcomeStyle::background(bool dark) { return dark ? rgb(0.105, 0.125, 0.12) : rgb(1.0, 0.996, 0.98); }
QColor WelcomeStyle::text(bool dark) { return dark ? rgb(0.93, 0.94, 0.93) : rgb(0.14, 0.17, 0.14); }
QColor WelcomeStyle::accent(bool dark) { return dark ? rgb(0.6, 0.83, 0.7) : rgb(0.19, 0.36, 0.28); }
QColor WelcomeStyle::story(bool dark) { return dark ? rgb(0.74, 0.78, 0.75) : rgb(0.37, 0.41, 0.38); }
QColor WelcomeStyle::pill(bool dark) { return dark ? rgb(0.09, 0.11, 0.10) : rgb(1, 1, 1); }
QColor WelcomeStyle::tint() { return rgb(0.26, 0.52, 0.36); }

QFont WelcomeStyle::font(double size, QFont::Weight weight, double scale) {
    QFont font;
    // Rounds to the nearest pixel, 16 × 1.1 = 17.6 giving 18, and stays at 1 or more because Qt
    // rejects a pixel size of 0, as a view of no width would ask for.
    font.setPixelSize(std::max(1, static_cast<int>(size * scale + 0.5)));
    font.setWeight(weight);
    return font;
}

QFont WelcomeStyle::fitting(const QString& text, double size, QFont::Weight weight, double scale, double width,
                            double minimum) {
    QFont chosen = font(size, weight, scale);
    const double natural = QFontMetricsF(chosen).horizontalAdvance(text);
    if (natural > width * scale && natural > 0) {
        // With size 28, width 540 and scale 1, a text 600 wide gets factor 0.9 and 25 pixels. The
        // floor wins for very long text, which may then still be wider than asked.
        const double factor = std::max(minimum, width * scale / natural);
        chosen = font(size * factor, weight, scale);
    }
    return chosen;
}

} // namespace fernlow::app
