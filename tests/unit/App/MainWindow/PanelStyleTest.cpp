/*
 * Checks the look of the panel's small widgets without showing a window: colours, opacities and
 * sizes are read from the style functions, and pictures are taken with grab() or painted into an
 * image. Tests that make widgets call testing::application() first, because Qt needs an
 * application object before a widget. The tests share no state, only two helpers that switch a
 * palette between appearances and sample a widget's colour. Hover and clicks are sent from code,
 * so no pointer takes part.
 */
#include "unit/App/AppTestSupport.h"

#include "App/Widgets/MeadowActionButton.h"
#include "App/Widgets/MeadowClose.h"
#include "App/Widgets/MeadowStyle.h"
#include "App/Widgets/PanelSymbol.h"
#include "App/MainWindow/PreferenceRow.h"
#include "App/MainWindow/PreferenceSwitch.h"

#include <QEnterEvent>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace fernlow::app {
namespace {

QPalette scheme(bool dark) {
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(245, 245, 245));
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    return palette;
}

// The colour of a widget's picture near the middle of its top edge.
QColor centreColour(QWidget& widget) {
    // grab() renders a widget even when it has not been shown. The image is measured in its own
    // pixels, so half its width stays the middle on a scaled display.
    const QImage image = widget.grab().toImage();
    return image.pixelColor(image.width() / 2, 2);
}

TEST(MeadowStyleTest, TheAccentAndTheActionCapsuleFollowTheAppearance) {
    testing::application();
    EXPECT_EQ(MeadowStyle::accent(true), QColor::fromRgbF(0.64f, 0.83f, 0.71f));
    EXPECT_EQ(MeadowStyle::accent(false), QColor::fromRgbF(0.19f, 0.37f, 0.29f));
    struct Case {
        bool dark, enabled;
        QColor label;
        double fillOpacity;
    };
    // Enabled, the label is plain black or white on a solid capsule; disabled, label and capsule
    // both turn to the accent and differ only in opacity, 0.82 against 0.13.
    const Case cases[] = {
        {true, true, Qt::black, 1.0},
        {false, true, Qt::white, 1.0},
        {true, false, MeadowStyle::accent(true), 0.13},
        {false, false, MeadowStyle::accent(false), 0.13},
    };
    for (const Case& c : cases) {
        // rgb() reports every colour as opaque, so the alpha needs its own check.
        EXPECT_EQ(MeadowActionButton::label(c.dark, c.enabled).rgb(), c.label.rgb());
        EXPECT_NEAR(MeadowActionButton::label(c.dark, c.enabled).alphaF(), c.enabled ? 1.0 : 0.82, 0.01);
        EXPECT_EQ(MeadowActionButton::fill(c.dark, c.enabled).rgb(), MeadowStyle::accent(c.dark).rgb());
        EXPECT_NEAR(MeadowActionButton::fill(c.dark, c.enabled).alphaF(), c.fillOpacity, 0.01);
    }
    EXPECT_DOUBLE_EQ(MeadowActionButton::opacity(true), 0.76);

    // A change of appearance recolours a button that is already shown: its capsule takes the other green.
    MeadowActionButton button("Sign in");
    button.resize(120, 32);
    button.setPalette(scheme(false));
    const QColor light = centreColour(button);
    button.setPalette(scheme(true));
    const QColor dark = centreColour(button);
    // The accents lie far apart (red about 48 against 163, green about 94 against 212), so a
    // tolerance of 4 allows for rounding without confusing them.
    EXPECT_LT(std::abs(light.red() - MeadowStyle::accent(false).red()), 4);
    EXPECT_LT(std::abs(dark.green() - MeadowStyle::accent(true).green()), 4);
    EXPECT_GE(button.height(), 32);
}

// Buttons styled by sheet (the account screens) take the accent of their own appearance, not one fixed green.
TEST(MeadowStyleTest, TheActionSheetCarriesTheAccentOfEachAppearance) {
    for (bool dark : {false, true}) {
        const QColor a = MeadowStyle::accent(dark);
        const QString sheet = MeadowStyle::actionStyleSheet(dark, 19);
        EXPECT_TRUE(sheet.contains(QStringLiteral("rgba(%1,%2,%3,255)").arg(a.red()).arg(a.green()).arg(a.blue())))
            << sheet.toStdString();
        EXPECT_TRUE(sheet.contains(dark ? "color: black" : "color: white"));
        // Alpha is written from 0 to 255 here: 0.13 × 255 = 33.15, hence 33.
        EXPECT_TRUE(sheet.contains(QStringLiteral("rgba(%1,%2,%3,33)").arg(a.red()).arg(a.green()).arg(a.blue())))
            << "the disabled capsule at 13 %";
    }
    EXPECT_NE(MeadowStyle::actionStyleSheet(false, 19), MeadowStyle::actionStyleSheet(true, 19));
}

TEST(MeadowStyleTest, TheCloseButtonsCircleBrightensOnlyWhileHovered) {
    testing::application();
    MeadowClose close;
    EXPECT_EQ(close.size(), QSize(26, 26));
    EXPECT_EQ(close.toolTip(), "Close");
    EXPECT_DOUBLE_EQ(close.circleOpacity(), 0.055);
    const QImage rest = close.grab().toImage();
    QEnterEvent enter(QPointF(13, 13), QPointF(13, 13), QPointF(13, 13));
    // sendEvent delivers before it returns, so the hover state can be read on the next line.
    QCoreApplication::sendEvent(&close, &enter);
    EXPECT_TRUE(close.hovering());
    EXPECT_DOUBLE_EQ(close.circleOpacity(), 0.13);
    const QImage hovered = close.grab().toImage();
    EXPECT_NE(rest.pixelColor(4, 13), hovered.pixelColor(4, 13)) << "the circle's edge changes with the hover";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&close, &leave);
    EXPECT_DOUBLE_EQ(close.circleOpacity(), 0.055);
}

// Every symbol draws something inside its box, and none spills out of it.
TEST(PanelSymbolTest, EverySymbolDrawsInsideItsBox) {
    testing::application();
    // The loop relies on the names counting up from 0 with trayIcon last; one added after it would
    // go unchecked.
    for (int n = 0; n <= static_cast<int>(PanelSymbol::Name::trayIcon); ++n) {
        const auto name = static_cast<PanelSymbol::Name>(n);
        const QRectF bounds = PanelSymbol::path(name).boundingRect();
        EXPECT_FALSE(bounds.isEmpty()) << n;
        // Shrinking the bounds by 1 on each side lets an outline overshoot the 24-unit box by up
        // to one unit, so -1 to 25 still passes.
        EXPECT_TRUE(QRectF(0, 0, 24, 24).contains(bounds.adjusted(1, 1, -1, -1))) << n;
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image's pixels are read.
            QPainter painter(&image);
            PanelSymbol::paint(painter, name, QRectF(4, 4, 24, 24), Qt::black);
        }
        // Only pixels more than half opaque count, so a faint antialiased trace does not pass for
        // a symbol.
        int inked = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) inked += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        EXPECT_GT(inked, 12) << n;
    }
}

TEST(PanelSymbolTest, RowsAreTheirWholeRectangleAndKeepTheirTitleAsText) {
    testing::application();
    PreferenceRow row("Connection", PanelSymbol::Name::antenna);
    row.resize(400, row.sizeHint().height());
    EXPECT_EQ(row.height(), 54);
    EXPECT_EQ(row.text(), "Connection");
    int clicks = 0;
    QObject::connect(&row, &QAbstractButton::clicked, [&] { ++clicks; });
    row.click();
    EXPECT_EQ(clicks, 1);
    PreferenceSwitch toggle("Open at login", PanelSymbol::Name::power);
    toggle.resize(400, 54);
    // click() on a checkable button flips it, here from off to on.
    toggle.click();
    EXPECT_TRUE(toggle.isChecked());
}

} // namespace
} // namespace fernlow::app
