/*
 * Exercises the note bar in a view that the fixture never shows: mounting it asks for a scribe
 * sheep, drawing on its glass feeds the scene's draft ink, and sending, previewing or closing
 * changes both the bar and the visit. The tests move the clock, the scene and the bar by hand,
 * advancing the scene's visit before the bar so that the bar sees the state of the same step.
 * Several of them follow one question, which is whether the scene or the glass itself paints the
 * ink at a given moment.
 */
#include "Wallpaper/Notes/NoteBar.h"

#include "unit/Wallpaper/Notes/NotesTestSupport.h"

#include "Scene/Pasture/Simulation.h"

#include <QImage>
#include <QKeyEvent>
#include <QToolButton>

#include <gtest/gtest.h>

namespace fernlow::wallpaper {
namespace {

using circle::VisitReason;

// Members are built in the order they are declared, and later ones take earlier ones: the audio
// needs the world, the hooks need the pasture, and the bar needs them all. The bar comes after
// them so that it is destroyed before anything it was given.
class NoteBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::application();
        scene.visits.setClock(&clock);
        scene.visits.setSurface(scene::VisitSurface::desktop);
        view.resize(1260, 800);
    }

    // Calling this again builds the new bar first and then destroys the old one. The rectangle is
    // fixed at 1260 by 800, so a test for another size resizes the bar itself or builds its own.
    NoteBar& open() {
        bar = std::make_unique<NoteBar>(*scene.pasture(), audio, QRect(0, 0, 1260, 800), std::nullopt, &hooks);
        bar->onClose = [this] { ++closes; };
        bar->mount(&view);
        return *bar;
    }
    // One short stroke from the middle of the paper, 60 to the right and 20 down. With both the
    // drag and the release it gives the scene two ink segments.
    void write() {
        NoteGlass& glass = bar->glass();
        QRectF p = glass.paper();
        glass.pointerDown(p.center());
        glass.pointerDragged(p.center() + QPointF(60, 20));
        glass.pointerUp(p.center() + QPointF(60, 20));
    }
    // Runs the scene until the scribe visit is at the glass.
    void bringScribe() {
        // One step is enough, because mounting the bar has left a scribe request pending; open()
        // therefore has to come first. A failed ASSERT here leaves only this helper, not the test
        // that called it.
        scene.advanceVisit();
        ASSERT_TRUE(scene.visits.visit());
        ASSERT_TRUE(scene.visits.visit()->scribe);
    }
    // The event goes straight to the bar, so neither focus nor a running event loop is needed. The
    // result tells whether the key was taken or left for others.
    bool key(int code, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, code, mods);
        QApplication::sendEvent(bar.get(), &event);
        return event.isAccepted();
    }

    // Made before any widget of the fixture.
    QApplication& app = testing::application();
    platform::ManualClock clock{0, 5000};
    testing::SoundWorld world;
    NoteAudio audio{world.audio()};
    testing::FakePasture pasture;
    // The bar gets a pointer to these hooks, and what a test changes in the pasture after open()
    // shows up in the bar at its next syncEditor() or deliver().
    NotePasture hooks = pasture.hooks();
    scene::Simulation scene{{1920, 1080}, scene::Theme::golden(), 7};
    QWidget view;
    std::unique_ptr<NoteBar> bar;
    int closes = 0;
};

TEST_F(NoteBarTest, MountingCallsAScribeUnlessAFriendsVisitWaits) {
    scene::VisitRequest request;
    request.reason = VisitReason::water;
    request.from = "ann";
    // The expiry lies 60 ahead of a clock that this test never moves, so the request cannot run
    // out and clear the way for the scribe by itself.
    request.expiry = clock.uptime() + 60;
    scene.visits.pendingVisit() = request;
    open();
    ASSERT_TRUE(scene.visits.pendingVisit());
    EXPECT_EQ(scene.visits.pendingVisit()->from, std::string("ann")) << "the friend's visit keeps its turn";

    // Replay waits for the friend too.
    bar->replay();
    EXPECT_FALSE(bar->previewing());

    // With the friend's request gone, the next advance() asks for the scribe. The request is thus
    // made again from the frame loop, not only when the bar is mounted.
    scene.visits.pendingVisit().reset();
    bar->advance(1);
    ASSERT_TRUE(scene.visits.pendingVisit());
    EXPECT_TRUE(scene.visits.pendingVisit()->scribe);
}

TEST_F(NoteBarTest, TheSendButtonSaysWhyItCannotSend) {
    struct Case {
        bool inPasture, inPair;
        std::optional<NotePasture::Partner> partner;
        std::string title;
    };
    const Case cases[] = {{false, false, std::nullopt, "Pair first"},
                          {true, true, std::nullopt, "Waiting for partner"},
                          {true, false, std::nullopt, "Pairs only"},
                          {true, true, NotePasture::Partner{"ann-id", "Ann"}, "Send to Ann"}};
    open();
    write();
    for (const Case& c : cases) {
        pasture.inPasture = c.inPasture;
        pasture.inPair = c.inPair;
        pasture.partner = c.partner;
        bar->syncEditor();
        EXPECT_EQ(bar->sendButton().text().toStdString(), c.title);
        EXPECT_EQ(bar->sendButton().isEnabled(), c.partner.has_value()) << c.title;
    }
    // The last row leaves Ann as partner and Send enabled, so it has to stay last: the checks
    // below then show that missing ink alone turns the button off.
    EXPECT_EQ(bar->partnerID(), std::string("ann-id"));
    bar->glass().clear();
    EXPECT_FALSE(bar->sendButton().isEnabled()) << "nothing to send without ink";
    EXPECT_FALSE(bar->undoButton().isEnabled());
}

TEST_F(NoteBarTest, ASentNoteClosesWithItsChimeAndAFailedOneStays) {
    pasture.inPasture = pasture.inPair = true;
    pasture.partner = NotePasture::Partner{"ann-id", "Ann"};
    open();
    write();
    pasture.sendSucceeds = false;
    bar->deliver();
    EXPECT_EQ(pasture.sends, 1);
    EXPECT_FALSE(bar->isClosed());
    EXPECT_TRUE(bar->glass().message());
    EXPECT_TRUE(bar->glass().hasInk()) << "the draft stays";

    pasture.sendSucceeds = true;
    bar->deliver();
    EXPECT_TRUE(bar->isClosed());
    EXPECT_EQ(closes, 1);
    // The worker has not run, so the chime still waits in the pending input and can be seen after
    // the bar has closed.
    ASSERT_NE(audio.existing(), nullptr);
    EXPECT_TRUE(audio.existing()->pendingInput().sent) << "the chime plays on after the bar has gone";
    bar->close(false, true);
    EXPECT_EQ(closes, 1) << "onClose runs once";
}

// The limit lies between the two ages tried: at 1 after its start the visit is dropped outright,
// at 3 it is kept and set to depart. In the second case the draft and the cursor must go although
// the sheep is still there.
TEST_F(NoteBarTest, ClosingSettlesTheScribeVisitByItsAge) {
    open();
    bringScribe();
    scene.time = scene.visits.visit()->start + 1;
    bar->close(false, false);
    EXPECT_FALSE(scene.visits.visit()) << "a young scribe visit is removed at once";

    open();
    bringScribe();
    write();
    EXPECT_FALSE(scene.visits.draftInk().empty());
    scene.time = scene.visits.visit()->start + 3;
    bar->close(false, false);
    ASSERT_TRUE(scene.visits.visit());
    EXPECT_TRUE(scene.visits.visit()->departing) << "an older one walks away";
    EXPECT_TRUE(scene.visits.draftInk().empty());
    EXPECT_FALSE(scene.visits.writingCursor());
}

TEST_F(NoteBarTest, PreviewPlaysTheDraftAndWriteEndsIt) {
    open();
    bringScribe();
    bar->tryWriting();
    EXPECT_FALSE(bar->previewing()) << "an empty canvas has nothing to preview";
    write();
    bar->tryWriting();
    EXPECT_TRUE(bar->previewing());
    EXPECT_TRUE(bar->ownsPlayback());
    ASSERT_TRUE(scene.visits.visit());
    EXPECT_TRUE(scene.visits.visit()->fromDraft);
    EXPECT_TRUE(bar->glass().isHidden());

    // Called while the preview is still running: the user need not wait for its end to get the
    // glass and the ink back.
    bar->returnToDrawing();
    EXPECT_FALSE(bar->previewing());
    EXPECT_FALSE(bar->ownsPlayback());
    EXPECT_FALSE(bar->glass().isHidden());
    EXPECT_TRUE(bar->glass().hasInk());
}

TEST_F(NoteBarTest, KeysUndoPreviewAndClose) {
    open();
    write();
    EXPECT_TRUE(key(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_FALSE(bar->glass().hasInk());
    EXPECT_FALSE(key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier)) << "Ctrl+Shift+Z passes through";
    EXPECT_FALSE(key(Qt::Key_Q));

    // Escape goes back one level at a time. With the tools open the first press only returns to
    // drawing, and it takes a second one to close the bar.
    bar->showTools();
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(bar->isClosed()) << "outside drawing, Escape goes back to drawing";
    EXPECT_FALSE(bar->showingTools());
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_TRUE(bar->isClosed());
    EXPECT_EQ(closes, 1);
}

TEST_F(NoteBarTest, TheButtonsFollowTheState) {
    open();
    EXPECT_EQ(bar->visibleButtons().size(), 7u);
    bar->showTools();
    EXPECT_EQ(bar->visibleButtons().size(), 6u);
    // The button's text names what the next press does, so it reads "Turn on" while muted. The
    // mute is also written to the defaults.
    bar->toggleSound();
    EXPECT_EQ(bar->speakerButton().text().toStdString(), "Turn on note sounds");
    EXPECT_TRUE(world.defaults.boolean(NoteAudio::mutedKey).value_or(false));
    bar->toggleSound();
    EXPECT_EQ(bar->speakerButton().text().toStdString(), "Mute note sounds");
    // The pill sits in the strip above the paper, inside the view.
    QRect pill = bar->bar().geometry();
    EXPECT_GE(pill.left(), 78);
    EXPECT_LE(pill.right(), 1260);
    EXPECT_LT(pill.bottom(), bar->glass().paper().top());
}

TEST_F(NoteBarTest, ThePenSoundsWhileWritingAndALiftNeverMakesASynthesiser) {
    open();
    // Moving without a press already places the writing cursor. Its position is given relative to
    // the paper, so the centre has x = 0.5.
    bar->glass().pointerMoved(bar->glass().paper().center());
    ASSERT_TRUE(scene.visits.writingCursor());
    EXPECT_FLOAT_EQ(scene.visits.writingCursor()->x, 0.5f);
    bar->glass().onPen(std::nullopt);
    EXPECT_EQ(audio.existing(), nullptr);
    write();
    ASSERT_NE(audio.existing(), nullptr);
    EXPECT_TRUE(audio.existing()->hasStream());
    EXPECT_EQ(scene.visits.draftInk().size(), 2u) << "the scene draws the ink segments";

    audio.setMuted(true);
    write();
    EXPECT_EQ(audio.existing(), nullptr) << "muted notes make no sound";
}

// Without an icon theme the speaker shows its title in place of its image; the title is shown whole, not cut to the
// width meant for an image beside a short title.
TEST_F(NoteBarTest, ATitleStandingInForAMissingImageIsNotCut) {
    open();
    bar->layoutBar();
    for (QToolButton* button : bar->visibleButtons()) {
        // Buttons that have an icon, or no text at all, are passed over; which ones are left
        // depends on the icon theme of the machine.
        if (!button->icon().isNull() || button->text().isEmpty()) continue;
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    }
}

TEST_F(NoteBarTest, ANarrowBarUsesSmallGapsAndMargins) {
    view.resize(480, 800);
    open();
    // open() hands the bar its usual wide rectangle, so the narrow width has to be set on the bar
    // before it is laid out again.
    bar->resize(480, 800);
    bar->layoutBar();
    std::vector<QToolButton*> shown = bar->visibleButtons();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0]->x(), 6);
    EXPECT_EQ(shown[1]->x(), shown[0]->x() + shown[0]->width() + 2);
    EXPECT_LE(bar->bar().geometry().right(), 480);
}

// A stroke written with the pointer is drawn where the pointer went: the scene's glass and the note glass share one
// plane, whatever the shape of the view.
TEST_F(NoteBarTest, InkLandsUnderThePointer) {
    for (const QSize size : {QSize(1260, 800), QSize(1920, 1080), QSize(1000, 900)}) {
        view.resize(size);
        scene.size = {static_cast<float>(size.width()), static_cast<float>(size.height())};
        // Built here and not by open(), whose rectangle is fixed; view, scene and bar must all
        // have the size under test for the positions to agree.
        bar = std::make_unique<NoteBar>(*scene.pasture(), audio, QRect(QPoint(0, 0), size), std::nullopt, &hooks);
        bar->mount(&view);
        bringScribe();
        NoteGlass& glass = bar->glass();
        const QRectF p = glass.paper();
        const QPointF from(p.left() + 0.2 * p.width(), p.top() + 0.1 * p.height());
        const QPointF to(p.left() + 0.7 * p.width(), p.top() + 0.2 * p.height());
        glass.pointerDown(from);
        glass.pointerDragged(to);
        glass.pointerUp(to);
        const frame::FrameData f = scene.frame(1);
        ASSERT_TRUE(f.visit) << size.width();
        ASSERT_FALSE(f.ink.empty()) << size.width();
        // Ink is stored in glass units. A point goes back to the view as origin + point * unit,
        // with a segment's start in x and y and its end in z and w; both ends may be off by at
        // most 1.
        const float unit = f.visit->glass.z;
        const QPointF origin(f.visit->style.x, f.visit->style.y);
        const frame::float4 last = f.ink.back();
        const QPointF start = origin + QPointF(last.x, last.y) * unit;
        const QPointF end = origin + QPointF(last.z, last.w) * unit;
        EXPECT_NEAR(start.x(), from.x(), 1) << size.width();
        EXPECT_NEAR(start.y(), from.y(), 1) << size.width();
        EXPECT_NEAR(end.x(), to.x(), 1) << size.width();
        EXPECT_NEAR(end.y(), to.y(), 1) << size.width();
        bar->close(false, true);
        // Clears what the closed bar may have left, so that the next size starts without a visit
        // or request from this one.
        scene.visits.visit().reset();
        scene.visits.pendingVisit().reset();
    }
}

// After a preview has played, the doodle is back on the glass for the next stroke, or the buttons that act on it
// are off.
TEST_F(NoteBarTest, ThePreviewedDoodleComesBack) {
    scene.size = {1260, 800};
    open();
    bringScribe();
    write();
    bar->tryWriting();
    ASSERT_TRUE(bar->previewing());
    // The preview plays to its end; the bar goes on with the drawing.
    for (int i = 0; i < 900 && (scene.visits.visit() || scene.visits.pendingVisit()); ++i) {
        clock.advance(1.0 / 30);
        scene.step(1.0f / 30);
        scene.advanceVisit();
        bar->advance(clock.now());
    }
    bar->advance(clock.now());
    for (int i = 0; i < 90; ++i) {
        clock.advance(1.0 / 30);
        scene.step(1.0f / 30);
        scene.advanceVisit();
        bar->advance(clock.now());
    }
    ASSERT_FALSE(bar->glass().isHidden());
    ASSERT_TRUE(bar->glass().hasInk());
    const frame::FrameData f = scene.frame(1);
    const bool inkShown = f.visit && !f.ink.empty();
    EXPECT_TRUE(inkShown || !bar->undoButton().isEnabled()) << "the doodle vanished while Undo stays on";
    EXPECT_TRUE(inkShown) << "the doodle is drawn on the glass again";
}

} // namespace
} // namespace fernlow::wallpaper

namespace fernlow::wallpaper {
namespace {

// Whether the glass's picture is lighter at the point than a clean glass is.
int lightness(const QImage& picture, QPointF at) { return picture.pixelColor(at.toPoint()).lightness(); }

// A stroke is painted by the canvas at once, before any frame of the scene, and goes from the canvas once the
// frames have drawn it; an undo takes its wet ink too.
TEST_F(NoteBarTest, ANewStrokeIsPaintedWetUntilTheScenesFramesHaveDrawnIt) {
    open();
    bringScribe();
    NoteGlass& glass = bar->glass();
    // The glass is grabbed as an image below, so it needs a definite size before the paper and the
    // points on it are worked out.
    glass.resize(1260, 800);
    const QRectF p = glass.paper();
    const QPointF from = p.center() - QPointF(120, 0), to = p.center() + QPointF(120, 0);
    const QPointF middle = (from + to) / 2;
    // Taken before the stroke, as the measure for both later pictures: wet ink has to be more than
    // 20 lighter, and a canvas that has let go of its ink within 3 of it.
    const int clean = lightness(glass.grab().toImage(), middle);

    glass.pointerDown(from);
    for (int i = 1; i <= 12; ++i) glass.pointerDragged(from + (to - from) * (i / 12.0));
    ASSERT_EQ(scene.visits.draftInk().size(), glass.segments().size()) << "the scene has the ink at once";
    // wetFrom() is the index of the first segment the canvas still paints itself: 0 means all of
    // them, and the number of segments means none.
    EXPECT_EQ(glass.wetFrom(), 0u);
    EXPECT_GT(lightness(glass.grab().toImage(), middle), clean + 20) << "the stroke is not painted before a frame";

    bar->advance(1);
    EXPECT_EQ(glass.wetFrom(), 0u) << "the frame being drawn has not reached the screen yet";
    // A second advance() means the frame prepared by the first has been shown, so only now may the
    // canvas stop painting. Letting go one call earlier would leave a moment without ink.
    bar->advance(1.05);
    EXPECT_EQ(glass.wetFrom(), glass.segments().size());
    EXPECT_NEAR(lightness(glass.grab().toImage(), middle), clean, 3) << "the scene's ink stands alone";

    glass.pointerDragged(to + QPointF(0, 40));
    glass.pointerUp(to + QPointF(0, 40));
    EXPECT_LT(glass.wetFrom(), glass.segments().size());
    // The undo takes back the whole stroke, including the segments already handed to the scene, so
    // the index has to shrink along with the list.
    glass.undoStroke();
    EXPECT_EQ(glass.wetFrom(), glass.segments().size()) << "undone ink is not painted";
}

} // namespace
} // namespace fernlow::wallpaper

namespace fernlow::wallpaper {
namespace {

// After the sheep has licked the previewed note onto the glass and gone, the user's doodle is on the glass again,
// with the buttons that act on it.
TEST_F(NoteBarTest, TheDoodleComesBackAfterItsPreview) {
    open();
    bringScribe();
    write();
    // A copy, since the glass's own list may change during the preview and the comparison needs
    // the count from before it.
    const auto written = bar->glass().segments();
    ASSERT_FALSE(written.empty());
    bar->tryWriting();
    ASSERT_TRUE(bar->previewing());
    // Both conditions are needed: the visit can be over before the bar has noticed, and the bar
    // has to see the end to go back to drawing. The limit is 400 steps of 0.05, or 20 s, and the
    // loop below adds 1 s for the sheep's return.
    for (int i = 0; i < 400 && (scene.visits.visit() || bar->previewing()); ++i) {
        scene.time += 0.05;
        clock.advance(0.05);
        scene.advanceVisit();
        bar->advance(scene.time);
    }
    for (int i = 0; i < 20; ++i) {
        scene.time += 0.05;
        clock.advance(0.05);
        scene.advanceVisit();
        bar->advance(scene.time);
    }
    EXPECT_FALSE(bar->previewing());
    EXPECT_EQ(bar->glass().segments().size(), written.size());
    EXPECT_EQ(scene.visits.draftInk().size(), written.size()) << "the doodle is gone from the scene's glass";
    EXPECT_TRUE(bar->undoButton().isEnabled());
}

} // namespace
} // namespace fernlow::wallpaper

namespace fernlow::wallpaper {
namespace {

// From the preview's end until the sheep is back at the glass to hold the draft, the scene draws no ink: each frame
// the doodle is either in the scene's last frame or painted by the glass itself, so it never vanishes under the
// buttons that still act on it.
TEST_F(NoteBarTest, TheDoodleStaysInSightFromItsPreviewUntilTheSheepHoldsItAgain) {
    open();
    bringScribe();
    write();
    NoteGlass& glass = bar->glass();
    for (int i = 0; i < 3; ++i) bar->advance(scene.time += 0.05);
    ASSERT_EQ(glass.wetFrom(), glass.segments().size()) << "the waiting sheep's frames hold the ink";
    bar->tryWriting();
    ASSERT_TRUE(bar->previewing());
    // The scene draws the draft only while a scribe is there and not walking away.
    auto sceneDraws = [this] {
        return scene.visits.visit() && scene.visits.visit()->scribe && !scene.visits.visit()->departing;
    };
    bool drewLastFrame = false;
    int resumedFrames = 0, paintedByGlass = 0;
    for (int i = 0; i < 600 && resumedFrames < 40; ++i) {
        scene.time += 0.05;
        clock.advance(0.05);
        scene.advanceVisit();
        bar->advance(scene.time);
        // Visibility is asked relative to the bar, because isVisible() would also be false for a
        // glass whose top-level view has not been shown.
        if (!bar->previewing() && glass.isVisibleTo(bar.get())) {
            ++resumedFrames;
            ASSERT_TRUE(glass.hasInk());
            ASSERT_TRUE(bar->undoButton().isEnabled());
            // Only steps whose previous frame lacked the ink are judged. Where that frame held it,
            // the glass may already have stopped painting.
            if (!drewLastFrame) {
                EXPECT_EQ(glass.wetFrom(), 0u) << "frame " << resumedFrames << ": no frame holds the doodle";
                ++paintedByGlass;
            }
        }
        // Stored after the checks, so the next step compares against the frame before its own,
        // which is the one on the screen by then.
        drewLastFrame = sceneDraws();
    }
    EXPECT_GT(resumedFrames, 0) << "the preview never ended";
    EXPECT_GT(paintedByGlass, 0) << "the sheep was back at once: the case is not met";
    EXPECT_TRUE(sceneDraws()) << "the sheep came back to wait at the glass";
    EXPECT_EQ(glass.wetFrom(), glass.segments().size()) << "its frames hold the doodle again";
}

} // namespace
} // namespace fernlow::wallpaper
