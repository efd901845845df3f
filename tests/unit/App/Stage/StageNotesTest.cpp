/*
 * Opens a note bar over the upper half of a plain window, then lowers, lifts and closes it. The
 * close must be reported once, and no bar widget may stay behind in the window.
 */
#include "App/Stage/StageNotes.h"

#include "unit/App/AppTestSupport.h"
#include "unit/Wallpaper/Notes/NotesTestSupport.h"

#include "Platform/ManualClock.h"
#include "Scene/Pasture/Simulation.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace fernlow::app {
namespace {

TEST(StageNoteBarTest, TheBarLiesOverTheStageInTheWindowAndGoesWithItsClose) {
    testing::application();
    wallpaper::testing::SoundWorld world;
    wallpaper::NoteAudio audio{world.audio()};
    platform::ManualClock clock{0, 5000};
    scene::Simulation scene{{720, 450}, scene::Theme::golden(), 7};
    scene.visits.setClock(&clock);
    QWidget window;
    window.resize(720, 900);
    int closes = 0;
    {
        StageNotes notes(*scene.pasture(), audio, window, QRect(0, 0, 720, 450));
        notes.onClose = [&closes] { ++closes; };
        ASSERT_NE(notes.bar(), nullptr);
        EXPECT_EQ(notes.bar()->parentWidget(), &window);
        EXPECT_EQ(notes.bar()->geometry(), QRect(0, 0, 720, 450)) << "over the stage, not the whole window";
        ASSERT_TRUE(scene.visits.pendingVisit()) << "a sheep is called to the glass";
        notes.lower();
        EXPECT_TRUE(notes.bar()->isHidden());
        notes.lift();
        EXPECT_FALSE(notes.bar()->isHidden());
        // Unsent and immediate, so the callback has run when this returns. The end of the block
        // then destroys the notes, which must not report a second close.
        notes.close(false, true);
        EXPECT_EQ(closes, 1);
    }
    // Widgets released with deleteLater go only when their DeferredDelete event is handled, and no
    // event loop runs here, so it is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(window.findChildren<wallpaper::NoteBar*>().isEmpty());
}

} // namespace
} // namespace fernlow::app
