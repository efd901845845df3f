/*
 * Derives the panels' shared colours: the accent for each appearance, a style sheet built from it,
 * and dimmed labels. Sheets and labels keep the colours they were made with, so a change of
 * appearance needs new ones.
 */
#include "App/Widgets/MeadowStyle.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace fernlow::app {

QColor MeadowStyle::accent(bool dark) {
    return dark ? QColor::fromRgbF(0.64f, 0.83f, 0.71f) : QColor::fromRgbF(0.19f, 0.37f, 0.29f);
}

QString MeadowStyle::actionStyleSheet(bool dark, int radius, const QString& padding) {
    const QColor a = accent(dark);
    // Alpha is written on a scale of 0 to 255: 0.76 becomes 194 and 0.13 becomes 33.
    auto rgba = [&](double alpha) {
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(a.red()).arg(a.green()).arg(a.blue()).arg(qRound(alpha * 255));
    };
    const QString label = dark ? QStringLiteral("black") : QStringLiteral("white");
    // Each arg() call fills the lowest placeholders left, so the order of the calls must follow
    // the numbering. The disabled rule comes after the pressed one and wins where both match.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; padding: %4;"
                          " font-weight: 600; font-size: 13px; }"
                          "QPushButton:pressed { background: %5; }"
                          "QPushButton:disabled { background: %6; color: %7; }"
                          // A capsule reached with Tab is ringed in its label's colour, inside its own edge.
                          "QPushButton:focus { border: 2px solid %2; }")
        .arg(rgba(1.0), label)
        .arg(radius)
        .arg(padding, rgba(0.76), rgba(0.13), rgba(0.82));
}

bool MeadowStyle::isDark(const QWidget& widget) { return widget.palette().color(QPalette::Window).lightness() < 128; }

QLabel* MeadowStyle::secondaryLabel(const QString& text, QWidget* parent, const char* name) {
    auto* label = new QLabel(text, parent);
    // Without a name the label keeps an empty object name.
    if (name) label->setObjectName(name);
    QPalette palette = label->palette();
    QColor dim = palette.color(QPalette::WindowText);
    dim.setAlphaF(0.6f);
    palette.setColor(QPalette::WindowText, dim);
    label->setPalette(palette);
    return label;
}

} // namespace fernlow::app
