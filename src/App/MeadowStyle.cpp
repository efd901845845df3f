/*
 * Supplies the colours that the panel's widgets share: the green accent for light and dark, a test
 * for which applies, and a label in dimmed text.
 */
#include "App/MeadowStyle.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace fernlow::app {

QColor MeadowStyle::accent(bool dark) {
    return dark ? QColor::fromRgbF(0.64f, 0.83f, 0.71f) : QColor::fromRgbF(0.19f, 0.37f, 0.29f);
}

bool MeadowStyle::isDark(const QWidget& widget) { return widget.palette().color(QPalette::Window).lightness() < 128; }

QLabel* MeadowStyle::secondaryLabel(const QString& text, QWidget* parent, const char* name) {
    auto* label = new QLabel(text, parent);
    if (name) label->setObjectName(name);
    QPalette palette = label->palette();
    // The dimmed colour is worked out from the palette the label has at this moment and is fixed
    // from then on.
    QColor dim = palette.color(QPalette::WindowText);
    dim.setAlphaF(0.6f);
    palette.setColor(QPalette::WindowText, dim);
    label->setPalette(palette);
    return label;
}

} // namespace fernlow::app
