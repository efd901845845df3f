#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace fernlow::app {

// The one look of the main window's panels and the account screens: their size, the green accent, and the dimmed
// text of secondary lines.
struct MeadowStyle {
    static constexpr int panelWidth = 460;
    static constexpr int panelHeight = 420;

    // The accent green for a dark or light appearance.
    static QColor accent(bool dark);
    // Whether the widget's palette is a dark one.
    static bool isDark(const QWidget& widget);
    // The accent capsule of a primary action as a style sheet, for push buttons styled by sheet: accent fill with
    // black (dark) or white (light) label; disabled, the fill at 13 % and the label in the accent at 82 %; pressed,
    // at 76 %.
    static QString actionStyleSheet(bool dark, int radius, const QString& padding = QStringLiteral("0 17px"));
    // A label in the secondary text colour: the window text at 60 %.
    static QLabel* secondaryLabel(const QString& text, QWidget* parent, const char* name = nullptr);
};

} // namespace fernlow::app
