/*
 * Paints a check box as a settings row: PreferenceLabel draws the symbol and title, and a capsule
 * track with a round knob is added at the right. The checked state and the toggling stay with
 * QCheckBox; paintEvent only reads the state.
 */
#include "App/MainWindow/PreferenceSwitch.h"

#include "App/Widgets/MeadowStyle.h"
#include "App/MainWindow/PreferenceLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace fernlow::app {

namespace {

constexpr int rowHeight = 54;
constexpr QSize switchSize(32, 18);

} // namespace

PreferenceSwitch::PreferenceSwitch(const QString& title, PanelSymbol::Name icon, QWidget* parent)
    : QCheckBox(title, parent), icon_(icon) {
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab, not taken by a click; the focus is drawn as a ring round the switch.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize PreferenceSwitch::sizeHint() const {
    // A title 100 pixels wide asks for 30 + 100 + 12 + 32 = 174: symbol column and gap, title,
    // space, switch.
    return QSize(30 + QFontMetrics(PreferenceLabel::titleFont(font())).horizontalAdvance(text()) + 12 + switchSize.width(), rowHeight);
}
QSize PreferenceSwitch::minimumSizeHint() const { return QSize(120, rowHeight); }

void PreferenceSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = MeadowStyle::isDark(*this);
    if (!isEnabled()) painter.setOpacity(0.45);
    // The label leaves 40 pixels free on the right, so a long title wraps before it reaches the
    // switch.
    PreferenceLabel::paint(painter, rect().adjusted(0, 0, -(switchSize.width() + 8), 0), icon_, text(), palette(),
                           font());
    // In a row 54 high the track's top lies at (54 - 18) / 2 = 18.
    const QRectF track(width() - switchSize.width() - 1, (height() - switchSize.height()) / 2.0, switchSize.width(),
                       switchSize.height());
    QPainterPath capsule;
    capsule.addRoundedRect(track, track.height() / 2, track.height() / 2);
    QColor off = palette().color(QPalette::WindowText);
    off.setAlphaF(0.16f);
    painter.fillPath(capsule, isChecked() ? MeadowStyle::accent(dark) : off);
    // The knob is 18 - 4 = 14 across, which leaves 2 pixels round it. Its left side lies 2 pixels
    // into the track when off and 32 - 2 - 14 = 16 when on.
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setOpacity(1);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The track runs to the row's right edge; the ring keeps inside it.
        const QRectF ring = track.adjusted(-2.5, -2.5, 0.25, 2.5);
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
}

} // namespace fernlow::app
