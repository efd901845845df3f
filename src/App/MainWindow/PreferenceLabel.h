#pragma once

#include "App/Widgets/PanelSymbol.h"

#include <QWidget>

namespace fernlow::app {

// The symbol and title that start every row of the settings: a 14-pixel symbol in the secondary colour, centred in
// a 20-pixel column, then the title.
class PreferenceLabel : public QWidget {
public:
    PreferenceLabel(const QString& title, PanelSymbol::Name icon, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    PanelSymbol::Name icon() const { return icon_; }
    void setIcon(PanelSymbol::Name icon);

    static QFont titleFont(const QFont& base);
    // Draws a label into `box` (vertically centred) and returns the width it took.
    static int paint(QPainter& painter, const QRect& box, PanelSymbol::Name icon, const QString& title,
                     const QPalette& palette, const QFont& base);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    PanelSymbol::Name icon_;
};

} // namespace fernlow::app
