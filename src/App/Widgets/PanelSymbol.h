#pragma once

#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace fernlow::app {

// The small symbols of the panels, drawn as our own paths so that they look the same on every desktop and in every
// font: each is laid out in a 24 x 24 box, and is either filled or stroked with a round pen scaled to its size.
class PanelSymbol {
public:
    enum class Name {
        xmark,
        checkmark,
        chevronForward,
        arrowUpRight,
        chartBarFill,
        handTapFill,
        cloudFill,
        pencilAndScribble,
        playFill,
        gearshape,
        power,
        antenna,
        playRectangle,
        cursorMotion,
        speedometer,
        pauseCircle,
        playCircle,
        playCircleFill,
        arrowCounterclockwise,
        tshirt,
        desktopPanel,
        faceSmiling,
        trayIcon,
        plus,
        chevronDown,
    };

    // The outline of a symbol in its 24 x 24 box, and whether it is filled (true) or stroked (false).
    static QPainterPath path(Name name);
    static bool filled(Name name);
    // The share of the box the stroke takes: strokes are about 1.9 of 24 wide, thicker for bold symbols.
    static double strokeWidth(Name name);

    // Draws the symbol centred in `box`, as large as fits.
    static void paint(QPainter& painter, Name name, const QRectF& box, const QColor& colour);
    // The symbol as an icon of that pixel size (with a crisp twice-as-large form for high-density screens).
    static QIcon icon(Name name, const QColor& colour, int size);
};

} // namespace fernlow::app
