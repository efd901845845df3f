#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace fernlow::app {

// The colours and fonts of the welcome views. Every colour has one value for a dark and one for a light colour
// scheme; the scheme follows the window palette (dark when the window colour is darker than middle grey).
struct WelcomeStyle {
    static bool dark(const QWidget& widget);

    static QColor background(bool dark); // B, the window
    static QColor text(bool dark);       // T
    static QColor accent(bool dark);     // A
    static QColor story(bool dark);      // S, the story lines and the outfit summary
    static QColor pill(bool dark);       // behind the stage's buttons
    static QColor tint();                // the scarf switch

    // The system font at a size in design points (scaled with the view) and weight.
    static QFont font(double size, QFont::Weight weight, double scale);

    // Text that shrinks down to `minimum` of its size to fit one line of `width`.
    static QFont fitting(const QString& text, double size, QFont::Weight weight, double scale, double width,
                         double minimum);

    static QColor rgb(double red, double green, double blue, double alpha = 1);
};

} // namespace fernlow::app
