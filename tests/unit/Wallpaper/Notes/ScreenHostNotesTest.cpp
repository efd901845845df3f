/*
 * Drives a ScreenHost through opening, suspending and closing an inline note, with a fake bar in
 * place of the real one. NotesHost prepares the screen and the environment before it makes the
 * host, because the host gets its bar from the factory set there. The tests then call writeNote(),
 * advance the run loop to let frames pass, and compare the log the bar writes with the order of
 * calls they expect. Frames are counted apart from that log, so its contents don't depend on how
 * many were drawn.
 */
#include "Wallpaper/Hosting/Screen/ScreenHost.h"

#include "unit/Wallpaper/Hosting/HostingTestSupport.h"

#include "Scene/Pasture/Simulation.h"

#include <gtest/gtest.h>

namespace fernlow::wallpaper {
namespace {

using testing::HostWorld;
using testing::screenInfo;

// A note bar that records what its host asks of it.
using testing::FakeSurface;

// The log is held by reference and belongs to the fixture, so it can still be read after the host
// has dropped the bar.
struct FakeNotes : InlineNotes {
    explicit FakeNotes(std::vector<std::string>& calls) : calls(calls) {}
    void advance(double) override { ++advances; }
    void suspend() override { calls.push_back("suspend"); }
    void close(bool sent, bool immediate) override {
        calls.push_back(std::string("close ") + (sent ? "sent" : "unsent") + (immediate ? " now" : ""));
        // The callback is moved into a local before it runs, so it stays alive even if the call
        // ends up destroying this bar.
        if (auto done = std::move(onClose)) done();
    }
    void lift() override { calls.push_back("lift"); }
    void lower() override { calls.push_back("lower"); }
    // Answered from a plain field, so a test can turn a see-through bar into an opaque one while
    // it is open.
    bool wantsBackdrop() const override { return opaque; }
    void showBackdrop(std::vector<std::uint8_t> bgra, int width, int height) override {
        backdrops.push_back({bgra.size(), width, height});
    }

    std::vector<std::string>& calls;
    int advances = 0;
    // The bar's window cannot be see-through (no compositing manager).
    bool opaque = false;
    struct Backdrop {
        std::size_t bytes;
        int width, height;
    };
    std::vector<Backdrop> backdrops;
};

struct NotesHost : HostWorld {
    NotesHost() {
        // With no scene factory the host is expected to hold a scene::Simulation; pasture() casts
        // to that by reference and would throw std::bad_cast on any other scene.
        environment.makeScene = nullptr;
        ScreenInfo screen = screenInfo(1, 1280, 800);
        // The panel along the bottom takes 40 points.
        screen.visibleFrame = {0, 40, 1280, 760};
        screens.list = {screen};
        environment.makeNotes = [this](scene::PastureControls&, NoteAudio&, const ScreenInfo&, int inset) {
            insets.push_back(inset);
            auto notes = std::make_unique<FakeNotes>(calls);
            // A borrowed pointer: the host owns the bar, so this is good only while the host keeps
            // it. Don't read it after a test has closed the note.
            made = notes.get();
            return notes;
        };
        // Has to come before the host is made, and with the settings and theme of the same screen,
        // for the bake to be there when the host looks.
        bakery.putInCache(ScreenHost::bakeSettings(screen), scene::Theme::standard(), 3);
        host = ScreenHost::make(environment, screen, scene::Theme::standard(), false, std::nullopt);
    }
    scene::Simulation& pasture() { return dynamic_cast<scene::Simulation&>(host->scene()); }

    std::vector<std::string> calls;
    std::vector<int> insets;
    FakeNotes* made = nullptr;
    // Declared last, so the fixture lets go of the host first, while the vectors a closing bar may
    // write to still exist.
    std::shared_ptr<ScreenHost> host;
};

TEST(ScreenHostNotesTest, ANoteIsRefusedWhereItCannotBeWritten) {
    {
        NotesHost world;
        world.host->setPace(Pace::stopped());
        EXPECT_FALSE(world.host->writeNote());
        // The same host accepts once its pace changes, so the refusal while stopped leaves nothing
        // behind.
        world.host->setPace(Pace::trickle());
        EXPECT_TRUE(world.host->writeNote()) << "a trickling host takes notes";
    }
    {
        NotesHost world;
        world.host->setInteractive(false);
        EXPECT_FALSE(world.host->writeNote());
        EXPECT_TRUE(world.calls.empty());
    }
    {
        NotesHost world;
        world.environment.makeNotes = nullptr;
        auto host = ScreenHost::make(world.environment, world.screens.list[0], scene::Theme::standard(), true,
                                     std::nullopt);
        EXPECT_FALSE(host->writeNote()) << "window-only";
    }
}

TEST(ScreenHostNotesTest, TheBarWaitsForAFriendsVisitThenLiftsAboveThePanels) {
    NotesHost world;
    scene::VisitRequest request;
    request.from = "ann";
    // Far enough away that the visit ends only when the test resets it.
    request.expiry = 1e12;
    world.pasture().visits.pendingVisit() = request;
    // True means the request was taken, not that the bar is open: until the visit is gone the note
    // is merely pending.
    EXPECT_TRUE(world.host->writeNote());
    EXPECT_TRUE(world.host->notePending());
    EXPECT_FALSE(world.host->isWritingNote());

    world.pasture().visits.pendingVisit().reset();
    world.loop.advance(0.1);
    EXPECT_TRUE(world.host->isWritingNote());
    EXPECT_FALSE(world.host->notePending());
    EXPECT_EQ(world.insets, std::vector<int>{40});
    EXPECT_EQ(world.calls, std::vector<std::string>{"lift"});
    EXPECT_GT(world.made->advances, 0) << "the bar is advanced every frame";

    // Asking again finds the bar open.
    EXPECT_TRUE(world.host->writeNote());
    world.loop.advance(0.1);
    EXPECT_EQ(world.insets.size(), 1u);
    EXPECT_FALSE(world.host->notePending());
}

TEST(ScreenHostNotesTest, ABarThatCannotBeSeeThroughIsHandedTheMeadowsFramesOneReadBackAtATime) {
    NotesHost world;
    ASSERT_TRUE(world.host->writeNote());
    FakeSurface& window = world.surface(world.host->displayID());
    world.loop.advance(0.2);
    EXPECT_TRUE(window.stills.empty()) << "under a compositor the window is see-through";

    world.made->opaque = true;
    world.loop.advance(0.2);
    // The first read-back has not been answered yet, and while it is outstanding the host must not
    // ask for another.
    ASSERT_EQ(window.stills.size(), 1u) << "one read-back, however many frames were drawn meanwhile";
    const render::BakeSettings size = ScreenHost::bakeSettings(world.screens.list[0]);
    EXPECT_EQ(window.stills[0].width, size.width);
    EXPECT_EQ(window.stills[0].height, size.height);
    // Four bytes a pixel. The answer reaches the bar inside this call, with no further turn of the
    // loop.
    window.stills[0].done(std::vector<std::uint8_t>(static_cast<std::size_t>(size.width) * size.height * 4));
    ASSERT_EQ(world.made->backdrops.size(), 1u);
    EXPECT_EQ(world.made->backdrops[0].width, size.width);
    world.loop.advance(0.1);
    EXPECT_EQ(window.stills.size(), 2u) << "the next frame reads back again";

    // A read-back that never answers is given up after a second.
    world.loop.advance(1.2);
    // The second request went unanswered. In 1.2 seconds its one-second limit passes once, which
    // makes room for a third; that one's own limit is not reached.
    EXPECT_EQ(window.stills.size(), 3u);
}

TEST(ScreenHostNotesTest, StoppingLowersTheBarAndRunningLiftsItAgain) {
    NotesHost world;
    ASSERT_TRUE(world.host->writeNote());
    // Drops the lift from opening, so that the comparison below sees only what stopping caused.
    world.calls.clear();
    world.host->setPace(Pace::stopped());
    EXPECT_EQ(world.calls, (std::vector<std::string>{"suspend", "lower"}));
    EXPECT_TRUE(world.host->isWritingNote()) << "the drawing stays";
    world.host->setPace(Pace::running(30, 60));
    EXPECT_EQ(world.calls.back(), "lift");
}

TEST(ScreenHostNotesTest, TurningInteractionOffEndsTheNoteUnsent) {
    NotesHost world;
    ASSERT_TRUE(world.host->writeNote());
    world.calls.clear();
    double before = world.host->activeUntil();
    world.host->setInteractive(false);
    EXPECT_EQ(world.calls, (std::vector<std::string>{"close unsent now", "lower"}));
    EXPECT_FALSE(world.host->isWritingNote());
    EXPECT_GE(world.host->activeUntil(), before);
    // Lets frames pass after the bar has closed; nothing is compared, the host just has to get
    // through them without one.
    world.loop.advance(0.1);
}

} // namespace
} // namespace fernlow::wallpaper
