#include "unit/App/AppTestSupport.h"
#include "unit/App/MainWindow/PanelWorld.h"

#include "App/Circle/CircleMenu.h"
#include "App/MainWindow/MeadowGallery.h"
#include "App/PanelModel/PasturePanel.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/ScriptedDesktopProbe.h"
#include "Platform/ScriptedSystemEvents.h"
#include "Scene/Settings/Settings.h"
#include "Scene/Settings/WallpaperUsage.h"
#include "Wallpaper/Hosting/Screen/ScreenList.h"
#include "Wallpaper/Hosting/Controller/WallpaperController.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace fernlow::app {
namespace {

using scene::Theme;

// The gallery as the main window holds it, in a window of its own that has the keyboard.
struct FocusWorld : testing::PanelWorld {
    FocusWorld() {
        gallery = std::make_unique<MeadowGallery>(*panel, nullptr);
        gallery->resize(720, 800);
        // Another scene than the wallpaper's, so that the stage offers "Set as wallpaper".
        panel->select(Theme::noel());
        gallery->show();
        gallery->activateWindow();
        testing::runEventsUntil([this] { return gallery->isActiveWindow(); });
    }
    ~FocusWorld() { gallery.reset(); }

    // Tab (or Shift-Tab) pressed where the focus is, as the keyboard delivers it.
    QWidget* tab(bool back = false) {
        QWidget* at = QApplication::focusWidget();
        if (!at) at = gallery.get();
        const Qt::KeyboardModifiers modifiers = back ? Qt::ShiftModifier : Qt::NoModifier;
        QKeyEvent down(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
        QApplication::sendEvent(at, &down);
        QKeyEvent up(QEvent::KeyRelease, back ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : at, &up);
        QCoreApplication::processEvents();
        return QApplication::focusWidget();
    }

    std::unique_ptr<MeadowGallery> gallery;
};

// How the widget looks now, on its own.
QImage look(QWidget& widget) { return widget.grab().toImage(); }

TEST(KeyboardFocusTest, TabRunsFromTheToolbarDownThroughTheStageAndTheStripAndBack) {
    FocusWorld world;
    MeadowGallery& gallery = *world.gallery;
    gallery.notesButton().setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), &gallery.notesButton());

    std::vector<QWidget*> expected{&gallery.settingsButton(), &gallery.stageArea().applyButton()};
    for (QWidget* tile : gallery.strip().tiles()) expected.push_back(tile);
    std::vector<QWidget*> reached;
    for (std::size_t i = 0; i < expected.size(); ++i) reached.push_back(world.tab());
    auto names = [](const std::vector<QWidget*>& stops) {
        std::string text;
        for (QWidget* stop : stops) {
            text += (stop ? stop->objectName().toStdString() + "/" + stop->metaObject()->className() : "none") + " ";
        }
        return text;
    };
    EXPECT_EQ(reached, expected) << "the focus runs top to bottom: toolbar, the stage's button, the scenes; it ran "
                                 << names(reached);

    // The focus never rests on what cannot be seen, and comes round to the toolbar again.
    QWidget* at = QApplication::focusWidget();
    for (int i = 0; i < 60 && at != &gallery.notesButton(); ++i) {
        at = world.tab();
        ASSERT_NE(at, nullptr);
        EXPECT_TRUE(at->isVisible()) << "a hidden stop: " << at->metaObject()->className();
        EXPECT_TRUE(gallery.isAncestorOf(at)) << "the focus left the window";
    }
    EXPECT_EQ(at, &gallery.notesButton());

    QWidget* before = world.tab(true);
    EXPECT_NE(before, &gallery.notesButton()) << "Shift-Tab goes back";
    EXPECT_TRUE(before && gallery.isAncestorOf(before));
    world.tab();
    EXPECT_EQ(QApplication::focusWidget(), &gallery.notesButton());
}

// A stop reached with Tab looks different from the same control without the focus; a click does not take it.
TEST(KeyboardFocusTest, TheFocusIsDrawnWhereTabPutsIt) {
    FocusWorld world;
    MeadowGallery& gallery = *world.gallery;
    std::vector<QWidget*> stops{&gallery.notesButton(), &gallery.settingsButton(),
                                &gallery.stageArea().applyButton(), gallery.strip().tiles().front()};
    for (QWidget* stop : stops) {
        gallery.setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        const QImage without = look(*stop);
        stop->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(stop->hasFocus()) << stop->objectName().toStdString();
        EXPECT_NE(look(*stop), without) << "no focus drawn on " << stop->objectName().toStdString();
        EXPECT_EQ(stop->focusPolicy(), Qt::TabFocus) << stop->objectName().toStdString() << " takes focus on a click";
    }
}

} // namespace
} // namespace fernlow::app
