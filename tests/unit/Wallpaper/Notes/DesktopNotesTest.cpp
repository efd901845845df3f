#include "Wallpaper/Notes/DesktopNotes.h"

#include "unit/Wallpaper/Notes/NotesTestSupport.h"

#include "Scene/Pasture/Simulation.h"
#include "Wallpaper/Notes/NoteBar.h"
#include "Wallpaper/Notes/NoteGlass.h"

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

// Without a compositing manager the ink reaches the screen in backdrops read back from the scene's frames. From a
// preview's end until the sheep is back at the glass those frames hold no draft: the glass paints the doodle itself
// rather than take it as shown by the next backdrop.
TEST(DesktopNotesTest, WithoutACompositorAPreviewedDoodleStaysInSightUntilTheSheepHoldsItAgain) {
    testing::application();
    DesktopNotes::setCompositorForTesting(false);
    testing::SoundWorld world;
    NoteAudio audio{world.audio()};
    platform::ManualClock clock{0, 5000};
    scene::Simulation scene{{1280, 800}, scene::Theme::golden(), 7};
    scene.visits.setClock(&clock);
    scene.visits.setSurface(scene::VisitSurface::desktop);
    NotePasture nobody;
    {
        DesktopNotes notes(*scene.pasture(), audio, QRect(0, 0, 1280, 800), 40, &nobody);
        notes.lift();
        ASSERT_NE(notes.bar(), nullptr);
        NoteBar& bar = *notes.bar();
        const std::vector<std::uint8_t> picture(4 * 4 * 4, 0);
        // One step of the scene and its read-back, as the host hands the note its frames.
        auto step = [&] {
            scene.time += 0.05;
            clock.advance(0.05);
            scene.advanceVisit();
            notes.advance(scene.time);
            notes.showBackdrop(picture, 4, 4);
        };
        step();
        ASSERT_TRUE(bar.sceneHoldsDraft()) << "the sheep waits at the glass";
        NoteGlass& glass = bar.glass();
        const QRectF paper = glass.paper();
        glass.pointerDown(paper.center());
        glass.pointerDragged(paper.center() + QPointF(60, 20));
        glass.pointerUp(paper.center() + QPointF(60, 20));
        for (int i = 0; i < 3; ++i) step();
        ASSERT_EQ(glass.wetFrom(), glass.segments().size()) << "the backdrops hold the ink";
        bar.tryWriting();
        ASSERT_TRUE(bar.previewing());
        // A backdrop holds the draft only when it was read from a frame drawn while the sheep held it, the step
        // before it came.
        std::vector<bool> held;
        int resumed = 0, unheld = 0;
        for (int i = 0; i < 600 && resumed < 40; ++i) {
            step();
            held.push_back(bar.sceneHoldsDraft());
            if (bar.previewing() || glass.isHidden()) continue;
            ++resumed;
            ASSERT_TRUE(glass.hasInk());
            const std::size_t n = held.size();
            if (n < 2 || !held[n - 2]) {
                EXPECT_EQ(glass.wetFrom(), 0u) << "step " << resumed << ": no backdrop holds the doodle";
                ++unheld;
            }
        }
        EXPECT_GT(resumed, 0) << "the preview never ended";
        EXPECT_GT(unheld, 0) << "the sheep was back at once: the case is not met";
        EXPECT_EQ(glass.wetFrom(), glass.segments().size()) << "the backdrops hold the doodle again";
        notes.close(false, true);
    }
    DesktopNotes::setCompositorForTesting(std::nullopt);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace fernlow::wallpaper
