#include "Wallpaper/Notes/DesktopNotes.h"

#include "unit/Wallpaper/Notes/NotesTestSupport.h"

#include "Scene/Pasture/Simulation.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace fernlow::wallpaper {
namespace {

TEST(DesktopNotesTest, TheNoteWindowTakesTheScreenWhileLiftedAndLetsGoOnClose) {
    testing::application();
    testing::SoundWorld world;
    NoteAudio audio{world.audio()};
    platform::ManualClock clock{0, 5000};
    scene::Simulation scene{{1280, 800}, scene::Theme::golden(), 7};
    scene.visits.setClock(&clock);
    scene.visits.setSurface(scene::VisitSurface::desktop);
    NotePasture nobody;
    int closes = 0;
    {
        DesktopNotes notes(*scene.pasture(), audio, QRect(0, 0, 1280, 800), 40, &nobody);
        notes.onClose = [&closes] { ++closes; };
        ASSERT_NE(notes.window(), nullptr);
        EXPECT_FALSE(notes.window()->isVisible()) << "nothing shows before the host lifts it";
        notes.lift();
        EXPECT_TRUE(notes.window()->isVisible());
        EXPECT_EQ(notes.window()->geometry(), QRect(0, 0, 1280, 800));
        ASSERT_NE(notes.bar(), nullptr);
        EXPECT_EQ(notes.bar()->size(), QSize(1280, 800));
        // The pill keeps clear of the 40-point panel at the bottom.
        EXPECT_LE(notes.bar()->bar().geometry().bottom(), 800 - 40 - 13);
        ASSERT_TRUE(scene.visits.pendingVisit());
        EXPECT_TRUE(scene.visits.pendingVisit()->scribe);

        notes.lower();
        EXPECT_FALSE(notes.window()->isVisible());
        notes.lift();
        notes.close(false, true);
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(notes.window()->isVisible());
        EXPECT_FALSE(scene.visits.pendingVisit()) << "the scribe request goes with the bar";
    }
    // The window and bar are let go once the loop runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(closes, 1);
}

} // namespace
} // namespace fernlow::wallpaper
