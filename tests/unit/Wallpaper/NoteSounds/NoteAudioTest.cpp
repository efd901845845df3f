/*
 * Drives the note audio one frame at a time against a scripted sheep visit and checks when a
 * synthesiser exists and which input waits in it. The fixture puts a visit into the scene, the
 * tests move the scene's time along it, and frame() turns the visit's age into chimes and licks.
 * Timers, worker and output belong to the test's own sound world, so they move only when a test
 * advances, runs or pulls them.
 */
#include "Wallpaper/NoteSounds/NoteAudio.h"

#include "unit/Wallpaper/Notes/NotesTestSupport.h"

#include "Scene/Pasture/Simulation.h"

#include <gtest/gtest.h>

namespace fernlow::wallpaper {
namespace {

class NoteAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene.visits.visit() = scene::NoseVisit{};
        scene.visits.visit()->actor = 3;
        scene.visits.visit()->start = 100;
    }
    // The visit starts at 100, so at(2.3) sets the scene's time to 102.3 and makes the visit 2.3
    // old.
    void at(double elapsed) { scene.time = 100 + elapsed; }
    // Whether an arrival chime waits for the audio thread; the thread then takes it.
    bool chimed() {
        NoteSounds* sounds = audio.existing();
        if (!sounds) return false;
        // Read before the pull, since producing a sample takes the waiting input. A second call
        // then sees only a chime asked for in between, which lets a test count them.
        bool arrival = sounds->pendingInput().arrival;
        world.worker.runAll();
        world.output.pull(1);
        return arrival;
    }

    // Declared before the audio that is built from it, so it is also destroyed after it.
    testing::SoundWorld world;
    NoteAudio audio{world.audio()};
    scene::Simulation scene{{1920, 1080}, scene::Theme::golden(), 7};
    frame::VisitUniforms uniforms{};
};

TEST_F(NoteAudioTest, TheArrivalChimePlaysOncePerSheepAsItReachesTheGlass) {
    at(2.0);
    audio.frame(*scene.pasture(), uniforms, true);
    EXPECT_FALSE(chimed());
    at(2.3);
    audio.frame(*scene.pasture(), uniforms, true);
    EXPECT_TRUE(chimed());
    at(2.5);
    audio.frame(*scene.pasture(), uniforms, true);
    EXPECT_FALSE(chimed()) << "once per arriving sheep";
    // Another actor counts as a new arrival. The frame drawn while it departs must not use up its
    // chime, or the last check here would find none.
    scene.visits.visit()->actor = 4;
    scene.visits.visit()->departing = true;
    audio.frame(*scene.pasture(), uniforms, true);
    EXPECT_FALSE(chimed()) << "never while the sheep leaves";
    scene.visits.visit()->departing = false;
    audio.frame(*scene.pasture(), uniforms, true);
    EXPECT_TRUE(chimed());
}

TEST_F(NoteAudioTest, AVisitWithoutWritingLicksOnceAtThePen) {
    at(scene::NoseVisit::penDown + 0.1);
    audio.frame(*scene.pasture(), uniforms, true);
    EXPECT_TRUE(audio.licking());
    ASSERT_NE(audio.existing(), nullptr);
    EXPECT_TRUE(audio.existing()->pendingInput().wet);
    at(scene::NoseVisit::penDown + 0.6);
    audio.frame(*scene.pasture(), uniforms, true);
    EXPECT_FALSE(audio.licking());
    // A frame without the visit's record lifts the tongue too.
    at(scene::NoseVisit::penDown + 0.2);
    audio.frame(*scene.pasture(), uniforms, true);
    audio.frame(*scene.pasture(), std::nullopt, true);
    EXPECT_FALSE(audio.licking());
}

TEST_F(NoteAudioTest, TheSentChimeRingsOutOnAHostThatIsNoLongerAudible) {
    // A host that does not own the note audio is audible only while its bar is open; the bar closes as it sends.
    at(3);
    audio.sent();
    ASSERT_NE(audio.existing(), nullptr);
    EXPECT_TRUE(audio.existing()->pendingInput().sent);
    world.loop.advance(0.5);
    audio.frame(*scene.pasture(), uniforms, false);
    ASSERT_NE(audio.existing(), nullptr) << "the chime is cut by the next frame";
    EXPECT_TRUE(audio.isSounding());

    // Half a second has passed since sent(), so a whole sentLength more puts the time well past
    // the chime's end.
    world.loop.advance(NoteAudio::sentLength);
    audio.frame(*scene.pasture(), uniforms, false);
    EXPECT_EQ(audio.existing(), nullptr) << "once it has rung, the host is silent again";

    // Muting still silences it at once.
    audio.sent();
    audio.setMuted(true);
    audio.frame(*scene.pasture(), uniforms, false);
    EXPECT_EQ(audio.existing(), nullptr);
}

TEST_F(NoteAudioTest, MutingOrNotBeingAudibleStopsTheSynthesiser) {
    at(scene::NoseVisit::penDown + 0.1);
    audio.frame(*scene.pasture(), uniforms, true);
    ASSERT_NE(audio.existing(), nullptr);
    audio.frame(*scene.pasture(), uniforms, false);
    EXPECT_EQ(audio.existing(), nullptr);

    // Mute wins over the audible flag: the visit is still within its lick and the frame is
    // audible, yet neither synthesiser nor player may exist.
    audio.setMuted(true);
    audio.frame(*scene.pasture(), uniforms, true);
    EXPECT_EQ(audio.existing(), nullptr);
    EXPECT_EQ(audio.player(), nullptr);
    audio.setMuted(false);
    audio.frame(*scene.pasture(), uniforms, true);
    EXPECT_NE(audio.existing(), nullptr) << "after unmuting the next lick starts a new synthesiser";
}

} // namespace
} // namespace fernlow::wallpaper
