// The drag input on a real X server: the left button is seen anywhere without taking it, and every new owner of the
// drag selection counts, with the types its window lists.

#include "ui/DesktopSession.h"

#include "Platform/RunLoop.h"
#include "Platform/X11/DragInputX11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace fernlow::platform {
namespace {

using namespace std::chrono_literals;
using wallpaper::testing::DesktopSession;
using Button = DragInput::Button;

// Checks `DragInputX11` by playing the user and a drag source over a second X connection, `x_`.
// Pointer tests inject motion and button events through XTest, while drag tests call `offer`,
// which publishes a type list and takes the drag selection. Requests on `x_` are synced first,
// then the main run loop is turned until the input has noticed them or two seconds pass.
class DragInputX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        x_ = XOpenDisplay(DesktopSession::display().c_str());
        // A fatal failure here leaves SetUp early but TearDown still runs, hence its null check
        // before closing.
        ASSERT_NE(x_, nullptr);
        auto input = DragInputX11::open(RunLoop::main(), DesktopSession::display());
        ASSERT_TRUE(input.ok()) << input.error().message;
        input_ = std::move(input).value();
    }
    void TearDown() override {
        input_.reset();
        if (x_) XCloseDisplay(x_);
    }

    // A window of a pretend file manager that puts a drag up with these types.
    Window offer(Window source, const std::vector<std::string>& types) {
        if (source == None) {
            source = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 10, 10, 0, 0, 0);
        }
        std::vector<Atom> atoms;
        for (const std::string& t : types) atoms.push_back(XInternAtom(x_, t.c_str(), False));
        // Format 32 makes Xlib read an array of C longs, which is what `Atom` is, so the vector
        // goes in unconverted even where a long has 64 bits. The list is written before the
        // selection is taken, so whoever reacts to the new owner already finds it.
        XChangeProperty(x_, source, XInternAtom(x_, "XdndTypeList", False), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
        XSetSelectionOwner(x_, XInternAtom(x_, "XdndSelection", False), source, CurrentTime);
        // Without this the requests could stay in Xlib's output buffer while the caller waits on
        // the run loop.
        XSync(x_, False);
        return source;
    }

    Display* x_ = nullptr;
    std::unique_ptr<DragInputX11> input_;
};

TEST_F(DragInputX11Test, TheLeftButtonIsSeenAnywhere) {
    std::vector<Button> seen;
    ASSERT_TRUE(input_->start([&](Button b) { seen.push_back(b); }));
    // Screen -1 means the one the pointer is on.
    XTestFakeMotionEvent(x_, -1, 200, 200, CurrentTime);
    XTestFakeButtonEvent(x_, 1, True, CurrentTime);
    XSync(x_, False);
    ASSERT_TRUE(DesktopSession::runUntil([&] { return !seen.empty(); }, 2s));
    XTestFakeMotionEvent(x_, -1, 260, 230, CurrentTime);
    XSync(x_, False);
    ASSERT_TRUE(DesktopSession::runUntil([&] { return seen.size() >= 2; }, 2s));
    XTestFakeButtonEvent(x_, 1, False, CurrentTime);
    XSync(x_, False);
    // Compares the last entry, not `seen[2]`, since one move may be reported as several drags.
    // `seen` can't be empty after the first wait.
    ASSERT_TRUE(DesktopSession::runUntil([&] { return seen.back() == Button::up; }, 2s));
    EXPECT_EQ(seen.front(), Button::down);
    EXPECT_EQ(seen[1], Button::dragged);

    input_->stop();
    const std::size_t count = seen.size();
    XTestFakeButtonEvent(x_, 1, True, CurrentTime);
    XTestFakeButtonEvent(x_, 1, False, CurrentTime);
    XSync(x_, False);
    // Silence can't be waited for as a condition, so the loop gets a fixed time in which a stray
    // event would show up.
    DesktopSession::run(100ms);
    EXPECT_EQ(seen.size(), count) << "nothing after the stop";
}

TEST_F(DragInputX11Test, EachNewDragCountsAndNamesItsTypes) {
    const std::int64_t before = input_->changeCount();
    Window source = offer(None, {"text/uri-list", "x-special/gnome-icon-list", "text/plain", "UTF8_STRING"});
    ASSERT_TRUE(DesktopSession::runUntil([&] { return input_->changeCount() > before; }, 2s));
    EXPECT_EQ(input_->types(), (std::vector<std::string>{"text/uri-list", "x-special/gnome-icon-list", "text/plain",
                                                         "UTF8_STRING"}));
    // The same window taking the selection again is a new drag.
    const std::int64_t first = input_->changeCount();
    // Reusing `source` replaces its list, so the four earlier types must be gone from the answer.
    offer(source, {"text/plain"});
    ASSERT_TRUE(DesktopSession::runUntil([&] { return input_->changeCount() > first; }, 2s));
    EXPECT_EQ(input_->types(), std::vector<std::string>{"text/plain"});
    // A source gone away offers nothing and breaks nothing.
    XDestroyWindow(x_, source);
    // The server has destroyed the window once this returns. No loop turn follows, so `types()`
    // must come back empty on the call itself.
    XSync(x_, False);
    EXPECT_TRUE(input_->types().empty());
}

} // namespace
} // namespace fernlow::platform
