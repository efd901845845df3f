/*
 * A flat push button that paints itself whole: the label through PreferenceLabel::paint, then a
 * faint chevron. The text, the pressed state and the clicks come from QPushButton.
 */
#include "App/MainWindow/PreferenceRow.h"

#include "App/Widgets/MeadowStyle.h"
#include "App/MainWindow/PreferenceLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace fernlow::app {

namespace {

constexpr int rowHeight = 54;
constexpr int chevron = 12;

int labelWidth(const QString& title, const QFont& font) {
    // The 30 must equal the symbol column and gap that PreferenceLabel::paint puts before the
    // title.
    return 30 + QFontMetrics(PreferenceLabel::titleFont(font)).horizontalAdvance(title);
}

} // namespace

PreferenceRow::PreferenceRow(const QString& title, PanelSymbol::Name icon, QWidget* parent)
    : QPushButton(title, parent), icon_(icon) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PreferenceRow::setIcon(PanelSymbol::Name icon) {
    icon_ = icon;
    update();
}

QSize PreferenceRow::sizeHint() const { return QSize(labelWidth(text(), font()) + 12 + chevron, rowHeight); }
// A layout may squeeze the row below its title's width; the title then wraps.
QSize PreferenceRow::minimumSizeHint() const { return QSize(120, rowHeight); }

void PreferenceRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) painter.setOpacity(0.7);
    // The label ends 16 pixels before the right edge and the chevron begins 14 before it, so a
    // long title wraps short of the chevron.
    const QRect box = rect().adjusted(0, 0, -(chevron + 4), 0);
    PreferenceLabel::paint(painter, box, icon_, text(), palette(), font());
    QColor tertiary = palette().color(QPalette::WindowText);
    tertiary.setAlphaF(0.35f);
    PanelSymbol::paint(painter, PanelSymbol::Name::chevronForward,
                       QRectF(width() - chevron - 2, height() / 2.0 - chevron / 2.0, chevron, chevron), tertiary);
}

} // namespace fernlow::app
