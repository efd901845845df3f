/*
 * Draws the symbol and title of a settings row and measures the room they need. The static paint
 * works from its arguments alone, so the rows that are buttons or check boxes call it as well as
 * this widget's own paintEvent. sizeHint measures with the same titleFont that paint uses; the two
 * must stay in step.
 */
#include "App/MainWindow/PreferenceLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace fernlow::app {

namespace {

constexpr int iconColumn = 20;
constexpr int spacing = 10;

} // namespace

PreferenceLabel::PreferenceLabel(const QString& title, PanelSymbol::Name icon, QWidget* parent)
    : QWidget(parent), title_(title), icon_(icon) {
    // The title is painted by hand, so assistive tools learn it only from this name.
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PreferenceLabel::setIcon(PanelSymbol::Name icon) {
    icon_ = icon;
    update();
}

QFont PreferenceLabel::titleFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    return font;
}

int PreferenceLabel::paint(QPainter& painter, const QRect& box, PanelSymbol::Name icon, const QString& title,
                           const QPalette& palette, const QFont& base) {
    QColor secondary = palette.color(QPalette::WindowText);
    secondary.setAlphaF(0.6f);
    // A 14-pixel symbol: its 24-unit box is drawn 16 pixels high, which gives the strokes a letter's weight.
    PanelSymbol::paint(painter, icon, QRectF(box.left() + 2, box.center().y() - 8 + 0.5, 16, 16), secondary);
    const QFont font = titleFont(base);
    painter.setFont(font);
    painter.setPen(palette.color(QPalette::WindowText));
    // The title starts 30 pixels in, 20 for the symbol's column and 10 for the gap: a box 200 wide
    // leaves it 170, and a longer title wraps.
    const QRect text(box.left() + iconColumn + spacing, box.top(), box.width() - iconColumn - spacing, box.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, title);
    // This is the width of the title on one line, even if it was wrapped above.
    return iconColumn + spacing + QFontMetrics(font).horizontalAdvance(title);
}

QSize PreferenceLabel::sizeHint() const {
    const QFontMetrics metrics(titleFont(font()));
    // A little slack, so that rounding never makes the title wrap in the room it asked for.
    return QSize(iconColumn + spacing + metrics.horizontalAdvance(title_) + 4, std::max(20, metrics.height()));
}

void PreferenceLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter, rect(), icon_, title_, palette(), font());
}

} // namespace fernlow::app
