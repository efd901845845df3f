/*
 * Feeds pointer presses, drags and releases to a NoteGlass of fixed size and checks the strokes it
 * keeps and the calls it makes. The fixture turns fractions of the paper into widget points, and
 * its three callbacks append to vectors or count, so a test can compare the order and number of
 * reports. A stroke runs from a press on the paper to a release or to the first drag off the
 * paper.
 */
#include "Wallpaper/Notes/NoteGlass.h"

#include "unit/Wallpaper/Notes/NotesTestSupport.h"

#include <gtest/gtest.h>

namespace fernlow::wallpaper {
namespace {

// A 1260 x 800 canvas: the glass unit is 800 and the paper 768 x 384, from (246, 116).
class NoteGlassTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::application();
        glass.resize(1260, 800);
        glass.onPen = [this](std::optional<NoteGlass::Point> p) { pens.push_back(p); };
        glass.onEdit = [this] { ++edits; };
        glass.onInk = [this](const std::vector<NoteGlass::Segment>& ink) { inks.push_back(ink.size()); };
    }

    // A widget point from a paper point.
    QPointF at(float x, float y) const {
        // Read from the glass at each call, so it follows a resize. Here (0.5, 0.5) becomes (246 +
        // 384, 116 + 192) = (630, 308).
        QRectF p = glass.paper();
        return {p.left() + x * p.width(), p.top() + y * p.height()};
    }

    // Made before any widget of the fixture.
    QApplication& app = testing::application();
    NoteGlass glass;
    // An empty entry is the pen being lifted; a filled one is where it draws.
    std::vector<std::optional<NoteGlass::Point>> pens;
    int edits = 0;
    std::vector<std::size_t> inks;
};

TEST_F(NoteGlassTest, PaperSitsAboveTheCentreTwiceAsWideAsTall) {
    QRectF p = glass.paper();
    EXPECT_NEAR(p.width(), 768, 1e-3);
    EXPECT_NEAR(p.height(), 384, 1e-3);
    EXPECT_NEAR(400 - p.top(), 284, 1e-3);
    // Edges are captured, just outside is not.
    auto corner = glass.capture(p.topLeft());
    ASSERT_TRUE(corner);
    EXPECT_EQ((*corner)[0], 0);
    auto far = glass.capture(p.bottomRight());
    ASSERT_TRUE(far);
    EXPECT_FLOAT_EQ((*far)[0], 1);
    EXPECT_FLOAT_EQ((*far)[1], 1);
    EXPECT_FALSE(glass.capture(p.topLeft() - QPointF(0.5, 0)));
    glass.resize(0, 800);
    EXPECT_FALSE(glass.capture({0, 400})) << "a paper without area takes nothing";
}

TEST_F(NoteGlassTest, DragStepsAreKeptOnlyBeyondTheCityBlockThreshold) {
    struct Case {
        float dx, dy;
        bool kept;
    };
    // The paper is twice as wide as tall, so equal fractions are unequal distances: 0.0015 across
    // is 1.15 points and rejected, 0.0033 down is 1.27 and kept. The last case moves 0.77 across
    // and 0.50 down; their sum, 1.27, passes, while the straight line, 0.92, would not.
    const Case cases[] = {{0.0015f, 0, false}, {0.0017f, 0, true}, {0, 0.0031f, false}, {0, 0.0033f, true}, {0.001f, 0.0013f, true}};
    for (const Case& c : cases) {
        glass.clear();
        glass.pointerDown(at(0.5f, 0.5f));
        glass.pointerDragged(at(0.5f + c.dx, 0.5f + c.dy));
        EXPECT_EQ(glass.pointCount(), c.kept ? 2 : 1) << c.dx << ", " << c.dy;
        EXPECT_EQ(glass.segments().size(), static_cast<std::size_t>(glass.pointCount()));
        glass.pointerUp(at(0.5f, 0.5f));
    }
}

TEST_F(NoteGlassTest, APressOutsideThePaperDrawsNothingEvenWhenDraggedIn) {
    glass.pointerDown({5, 5});
    glass.pointerDragged(at(0.5f, 0.5f));
    glass.pointerUp(at(0.6f, 0.5f));
    EXPECT_FALSE(glass.hasInk());
    EXPECT_TRUE(pens.empty());
    EXPECT_EQ(edits, 0);
}

TEST_F(NoteGlassTest, ReleaseLiftsThePenOnceAndLeavingThePaperEndsTheStroke) {
    glass.pointerDown(at(0.2f, 0.2f));
    glass.pointerUp(at(0.2f, 0.2f));
    ASSERT_EQ(pens.size(), 2u);
    EXPECT_TRUE(pens[0]);
    EXPECT_FALSE(pens[1]);
    EXPECT_FALSE(glass.pressing());

    pens.clear();
    glass.pointerDown(at(0.5f, 0.5f));
    glass.pointerDragged({5, 5});
    EXPECT_FALSE(glass.pressing());
    glass.pointerDragged(at(0.7f, 0.5f));
    glass.pointerUp(at(0.8f, 0.5f));
    EXPECT_EQ(glass.lines().back().size(), 1u) << "drawing resumes only with a new press";
    // The drag to (5, 5) lifts the pen; the later drag and release have no stroke to end and must
    // not report a second lift.
    EXPECT_EQ(std::count(pens.begin(), pens.end(), std::nullopt), 1);
}

TEST_F(NoteGlassTest, FortyStrokesFillTheNoteAndUndoMakesRoom) {
    for (int i = 0; i < 40; ++i) {
        glass.pointerDown(at(0.02f * static_cast<float>(i), 0.5f));
        glass.pointerDragged(at(0.02f * static_cast<float>(i), 0.6f));
        glass.pointerUp(at(0.02f * static_cast<float>(i), 0.6f));
    }
    EXPECT_EQ(glass.lines().size(), 40u);
    EXPECT_FALSE(glass.message());
    // A press beyond the fortieth stroke is refused with a message, and the forty already drawn
    // remain available as a draft.
    glass.pointerDown(at(0.9f, 0.9f));
    EXPECT_EQ(glass.lines().size(), 40u);
    EXPECT_EQ(glass.message(), NoteGlass::fullMessage());
    ASSERT_TRUE(glass.draft());

    int before = glass.pointCount();
    glass.undoStroke();
    // A stroke here has two points, the press and one drag, and undo takes back both.
    EXPECT_EQ(glass.pointCount(), before - 2);
    EXPECT_EQ(glass.segments().size(), static_cast<std::size_t>(glass.pointCount()));
    EXPECT_FALSE(glass.message());
    // The segments are in glass units: the paper's corner is at (-0.48, -0.355).
    EXPECT_FLOAT_EQ(glass.segments().front().x, -0.48f);
    EXPECT_FLOAT_EQ(glass.segments().front().y, -0.355f + 0.48f * 0.5f);
}

TEST_F(NoteGlassTest, UndoOnAnEmptyNoteStillReportsTheEdit) {
    glass.setMessage("something");
    glass.undoStroke();
    // With nothing to remove, undo still calls onEdit and onInk, the latter with an empty list,
    // and clears whatever message was showing.
    EXPECT_EQ(edits, 1);
    ASSERT_EQ(inks.size(), 1u);
    EXPECT_EQ(inks[0], 0u);
    EXPECT_FALSE(glass.message());
    EXPECT_FALSE(glass.draft());
}

} // namespace
} // namespace fernlow::wallpaper
