/*
 * Checks how raw button events become lifted, carried and dropped events for files. At a press the
 * watcher has nothing to report yet; on a movement some time later it looks once at whether the
 * drag content has changed and holds files, and that verdict stands for the rest of the press.
 * Time moves only by hand through the manual clock, so the waits below decide exactly which
 * movements are looked at or reported.
 */
#include "Wallpaper/DesktopFiles/FileDragWatcher.h"

#include "Platform/ManualClock.h"
#include "Platform/ScriptedDragInput.h"

#include <gtest/gtest.h>

namespace fernlow::wallpaper {
namespace {

using Button = platform::DragInput::Button;
using Event = FileDragWatcher::Event;
using Point = FileDragWatcher::Point;

// A pointer, a drag selection and a clock that the test moves by hand.
class FileDragWatcherTest : public ::testing::Test {
protected:
    // The handler is set before the start, and each test begins with a watcher already listening.
    FileDragWatcherTest() {
        watcher.onEvent = [this](const Event& e) { events.push_back(e); };
        watcher.start();
    }

    void at(double x, double y) { pointer = Point{x, y}; }
    void wait(double seconds) { clock.advance(seconds); }
    // The button goes down at a point.
    void press(double x, double y) {
        at(x, y);
        board.press(Button::down);
    }
    void drag(double x, double y) {
        at(x, y);
        board.press(Button::dragged);
    }
    void release(double x, double y) {
        at(x, y);
        board.press(Button::up);
    }
    // The file manager puts a drag up with these types.
    void offer(std::vector<std::string> types) {
        // A new count is what tells a fresh drag from content left behind by an earlier one; the
        // types alone are not enough.
        ++board.changes;
        board.offered = std::move(types);
    }

    platform::ScriptedDragInput board;
    platform::ManualClock clock{0, 1000};
    std::optional<Point> pointer;
    // Takes the board, the clock and the pointer lookup, so those members must stay declared above
    // it.
    FileDragWatcher watcher{board, clock, [this] { return pointer; }};
    std::vector<Event> events;
};

TEST_F(FileDragWatcherTest, AFileDragIsLiftedCarriedAndDropped) {
    press(100, 200);
    wait(0.02);
    drag(104, 203);
    offer({"x-special/gnome-icon-list", "text/uri-list"});
    wait(0.02);
    drag(110, 210); // only 0.04 s since the press: not looked at yet
    EXPECT_TRUE(events.empty());
    wait(0.02);
    // Now 0.06 s after the press: this one movement gives both the lift, at the press point 100,
    // 200, and the first carry, at 120, 220.
    drag(120, 220);
    wait(0.005);
    drag(125, 225); // sooner than 1/60 s after the last report
    // 0.005 + 0.02 = 0.025 s since the last report, more than 1/60 s, so the next movement counts.
    wait(0.02);
    drag(130, 230);
    // No time has passed since the last carry, yet the drop is reported: the limit on reports does
    // not hold back a release.
    release(140, 240);
    EXPECT_EQ(events, (std::vector<Event>{Event::lifted({100, 200}), Event::carried({120, 220}),
                                          Event::carried({130, 230}), Event::dropped({140, 240})}));
    EXPECT_FALSE(watcher.isCarrying());
}

TEST_F(FileDragWatcherTest, DragsWithoutFilesAndClicksReportNothing) {
    struct Case {
        const char* name;
        bool changes;
        std::vector<std::string> types;
    };
    // The first case offers a file type with an unchanged count, the second a new count without
    // files; each lacks one of the two conditions.
    const Case cases[] = {
        {"a window or a rubber band: no drag content", false, {"text/uri-list"}},
        {"text from another program", true, {"text/plain", "UTF8_STRING"}},
        {"no types readable", true, {}},
    };
    for (const Case& c : cases) {
        events.clear();
        press(10, 10);
        if (c.changes) {
            offer(c.types);
        } else {
            board.offered = c.types;
        }
        // Ten movements 0.06 s apart, each late enough after the press to be looked at, so silence
        // is not merely a matter of timing.
        for (int i = 0; i < 10; ++i) {
            wait(0.06);
            drag(10.0 + i, 10);
        }
        release(30, 30);
        EXPECT_TRUE(events.empty()) << c.name;
    }
    // A quick click.
    press(5, 5);
    release(5, 5);
    EXPECT_TRUE(events.empty());
}

TEST_F(FileDragWatcherTest, ARejectedPressIsNotLookedAtAgainButTheNextOneIs) {
    press(10, 10);
    offer({"text/plain"});
    wait(0.06);
    // This movement finds plain text and settles the press as not being a file drag.
    drag(12, 12);
    // The selection changes to files later in the same press: too late for it.
    offer({"text/uri-list"});
    wait(0.06);
    drag(14, 14);
    release(16, 16);
    EXPECT_TRUE(events.empty());

    // A new press clears the earlier refusal and takes its own count of changes to compare with.
    press(50, 60);
    offer({"text/uri-list"});
    wait(0.06);
    drag(55, 65);
    release(70, 80);
    EXPECT_EQ(events, (std::vector<Event>{Event::lifted({50, 60}), Event::carried({55, 65}), Event::dropped({70, 80})}));
}

TEST_F(FileDragWatcherTest, StoppingForgetsTheDragAndAStartMayBeRefused) {
    press(10, 10);
    offer({"text/uri-list"});
    wait(0.06);
    drag(20, 20);
    // The lift and the first carry, so a drag is really under way when the watcher stops.
    ASSERT_EQ(events.size(), 2u);
    watcher.stop();
    EXPECT_FALSE(board.isStarted());
    EXPECT_FALSE(watcher.isCarrying());
    release(30, 30);
    EXPECT_EQ(events.size(), 2u) << "no drop for a drag under way at the stop";

    board.refuses = true;
    watcher.start();
    EXPECT_FALSE(watcher.isMonitoring());
    board.refuses = false;
    watcher.start();
    watcher.start();
    EXPECT_TRUE(watcher.isMonitoring());
    // One start in the constructor, one refused and one accepted make three; the repeated call
    // adds none.
    EXPECT_EQ(board.starts, 3) << "a running watcher does not start twice";
}

} // namespace
} // namespace fernlow::wallpaper
