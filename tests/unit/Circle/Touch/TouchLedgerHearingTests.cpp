/*
 * What friends send is fed to a TouchLedger, and the tests check what it keeps, plays and reports.
 * A thread given to heard adds its touches to incoming and moves the user's own touches in
 * outgoing along by its receipts; heardLive and heardNudge take in single touches. A friend whose
 * thread has to be written again stands in dirty until wrote is called, so tests call wrote to see
 * what the next step alone causes. The last test holds back the disk to show that a receipt waits
 * for the write.
 */
#include "Circle/Touch/TouchLedger.h"
#include "Platform/ManualClock.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"

#include <gtest/gtest.h>

namespace fernlow::circle {
namespace {

constexpr double t0 = 1767139200;

class TouchHearingTest : public ::testing::Test {
protected:
    // The ledger takes the store and the clock by their members, so both are declared before it.
    // The clock stays at t0; the times passed to the calls do not move it.
    TouchHearingTest() : ledger("p-me", "duo.XYZ", defaults, true, clock) {
        ledger.onChange = [this] { ++changes; };
    }

    // at is the first tap of a touch and last its latest; they differ once taps have been folded
    // into it.
    static Touch theirs(std::string id, double at, double last, int count = 1,
                        std::optional<std::string> reply = std::nullopt, std::string sender = "p-f") {
        return {std::move(id), std::move(sender), "p-me", at, last, count, std::move(reply)};
    }
    static TouchThread thread(std::vector<Touch> touches, std::map<std::string, TouchThread::Receipt> receipts = {},
                              std::string sender = "p-f") {
        return {std::move(sender), "p-me", std::move(touches), std::move(receipts)};
    }

    platform::MemoryDefaults defaults;
    platform::ManualClock clock{t0};
    TouchLedger ledger;
    int changes = 0;
};

TEST_F(TouchHearingTest, AFreshTouchPlaysOnceAndAsksForAReceipt) {
    const Touch t = theirs("t1", t0 - 5, t0 - 5, 1, "mine");
    auto heard = ledger.heard(thread({t}), t0);
    EXPECT_EQ(heard.play, std::vector<Touch>{t});
    EXPECT_TRUE(heard.dews);
    EXPECT_TRUE(heard.progressed.empty());
    const auto& entry = ledger.incoming().at("t1");
    EXPECT_TRUE(entry.played);
    EXPECT_FALSE(entry.legacy);
    EXPECT_EQ(entry.heardAt, t0);
    EXPECT_TRUE(ledger.dirty().contains("p-f"));
    EXPECT_EQ(changes, 1);

    // A friend's thread arrives whole again and again, so hearing the same state twice must change
    // nothing: no second play and no call of onChange.
    heard = ledger.heard(thread({t}), t0 + 1);
    EXPECT_TRUE(heard.play.empty());
    EXPECT_FALSE(heard.dews);
    EXPECT_EQ(changes, 1);

    // A thread addressed to another member is ignored as a whole, though its touch is fresh.
    EXPECT_FALSE(ledger.heard(TouchThread{"p-f", "p-other", {theirs("t9", t0, t0)}, {}}, t0).dews);
    EXPECT_FALSE(ledger.incoming().contains("t9"));
}

TEST_F(TouchHearingTest, AGrownCountUpdatesReopensAndPlaysOnlyWhatWasNotPlayed) {
    ledger.heard(thread({theirs("t1", t0 - 5, t0 - 5)}), t0);
    ledger.open("p-f", t0 + 1);
    // The count grows from 1 to 2 after the touch was opened at t0 + 1. The new tap has not been
    // seen, so the touch turns unopened again and its opening time is cleared.
    auto heard = ledger.heard(thread({theirs("t1", t0 - 5, t0 + 2, 2)}), t0 + 3);
    EXPECT_TRUE(heard.dews);
    EXPECT_TRUE(heard.play.empty()); // played already
    EXPECT_EQ(ledger.incoming().at("t1").touch.count, 2);
    EXPECT_EQ(ledger.incoming().at("t1").touch.last, t0 + 2);
    EXPECT_FALSE(ledger.incoming().at("t1").opened);
    EXPECT_EQ(ledger.incoming().at("t1").openedAt, std::nullopt);

    ledger.reply("t1", t0 + 4);
    ledger.heard(thread({theirs("t1", t0 - 5, t0 + 5, 3)}), t0 + 6);
    EXPECT_TRUE(ledger.incoming().at("t1").opened); // an answered touch stays opened

    // First heard 30 s after its latest tap: not played; when it grows fresh it plays, its mark stays.
    heard = ledger.heard(thread({theirs("t2", t0 - 30, t0 - 30)}), t0);
    EXPECT_TRUE(heard.play.empty());
    EXPECT_TRUE(heard.dews);
    // The latest tap is now 5 s old, against 30 s at the first hearing, so the touch plays. What
    // is played carries the full count of 2, not just the new tap.
    heard = ledger.heard(thread({theirs("t2", t0 - 30, t0 + 10, 2)}), t0 + 15);
    ASSERT_EQ(heard.play.size(), 1u);
    EXPECT_EQ(heard.play[0].count, 2);
    EXPECT_FALSE(ledger.incoming().at("t2").played);

    // Another friend's touch that happens to carry the same id is not this one.
    heard = ledger.heard(thread({theirs("t2", t0, t0 + 14, 9, std::nullopt, "p-g")}, {}, "p-g"), t0 + 15);
    EXPECT_FALSE(heard.dews);
    EXPECT_EQ(ledger.incoming().at("t2").touch.count, 2);
}

TEST_F(TouchHearingTest, StaleTouchesAreSkippedAfterExactlyADay) {
    // The limit is inclusive: an age of 86400 s is still taken, 86401 s is not.
    ledger.heard(thread({theirs("day", t0 - 86400, t0 - 86400), theirs("older", t0 - 86401, t0 - 86401)}), t0);
    EXPECT_TRUE(ledger.incoming().contains("day"));
    EXPECT_FALSE(ledger.incoming().contains("older"));
}

TEST_F(TouchHearingTest, ReceiptsOnlyEverMoveATouchForward) {
    const Touch a = ledger.tap("p-f", t0);
    const Touch b = ledger.tap("p-g", t0);
    // Of the three receipts one counts. The id "unknown" matches no touch of the user and is
    // passed over without stopping the rest.
    auto heard = ledger.heard(thread({}, {{a.id, {TouchState::delivered, t0 - 100}}, {b.id, {TouchState::opened, t0}},
                                          {"unknown", {TouchState::opened, t0}}}),
                              t0 + 3);
    ASSERT_EQ(heard.progressed.size(), 1u); // b is addressed to another friend
    EXPECT_EQ(heard.progressed[0], (TouchLedger::Progress{"p-f", TouchState::delivered, a}));
    EXPECT_FALSE(heard.dews);
    EXPECT_EQ(ledger.outgoing().at(a.id).state, TouchState::delivered);
    EXPECT_EQ(ledger.outgoing().at(a.id).stateAt, t0 + 3); // the receipt's own time is not used
    EXPECT_EQ(ledger.outgoing().at(b.id).state, TouchState::pending);

    // A receipt may skip a step, here from delivered straight to replied. The opened receipt that
    // follows ranks lower and is ignored, so threads arriving out of order cannot take a state
    // back.
    heard = ledger.heard(thread({}, {{a.id, {TouchState::replied, t0}}}), t0 + 4);
    EXPECT_EQ(heard.progressed.size(), 1u);
    heard = ledger.heard(thread({}, {{a.id, {TouchState::opened, t0}}}), t0 + 5);
    EXPECT_TRUE(heard.progressed.empty());
    EXPECT_EQ(ledger.outgoing().at(a.id).state, TouchState::replied);
}

TEST_F(TouchHearingTest, TheUsersOwnWrittenThreadMarksTouchesSentUnlessATapFoldedMeanwhile) {
    const Touch a = ledger.tap("p-f", t0);
    // This copy holds the touch with a count of 1. The tap after it raises the count to 2, so
    // hearing the copy back proves nothing about the second tap and the touch stays pending.
    // Marking it sent here would hide that the fold has still to go out.
    const TouchThread written = ledger.thread("p-f");
    ledger.tap("p-f", t0 + 5); // folds while the thread is being written
    changes = 0;
    auto heard = ledger.heard(written, t0 + 6);
    EXPECT_TRUE(heard.play.empty());
    EXPECT_FALSE(heard.dews);
    EXPECT_EQ(ledger.outgoing().at(a.id).state, TouchState::pending);
    EXPECT_EQ(changes, 0);

    // The thread is built anew and carries the count of 2, so hearing it back matches the touch
    // and confirms it.
    ledger.heard(ledger.thread("p-f"), t0 + 7);
    EXPECT_EQ(ledger.outgoing().at(a.id).state, TouchState::sent);
    EXPECT_EQ(ledger.outgoing().at(a.id).stateAt, t0 + 7);
    EXPECT_EQ(changes, 1);
}

TEST_F(TouchHearingTest, LiveTaps) {
    // Without an id, taps of the same friend fold like the user's own.
    ledger.heardLive("p-f", std::nullopt, 1, std::nullopt, t0);
    ledger.heardLive("p-f", std::nullopt, 1, std::nullopt, t0 + 30);
    ASSERT_EQ(ledger.incoming().size(), 1u);
    const auto& [id, entry] = *ledger.incoming().begin();
    EXPECT_EQ(id.rfind("live-", 0), 0u);
    EXPECT_EQ(id.size(), 17u);
    EXPECT_EQ(entry.touch.count, 2);
    EXPECT_TRUE(entry.legacy);
    EXPECT_TRUE(entry.played);
    EXPECT_TRUE(ledger.dirty().empty());
    // The gap counts from the latest tap at t0 + 30, so this one comes 50 s later and starts a new
    // touch.
    ledger.heardLive("p-f", std::nullopt, 1, std::nullopt, t0 + 80);
    EXPECT_EQ(ledger.incoming().size(), 2u);

    // A live tap brings no stamps, so both at and last become the moment of hearing. With an id of
    // its own it is not legacy, and the friend's thread owes a receipt.
    ledger.heardLive("p-g", std::string("abc"), 3, std::string("mine"), t0);
    const auto& live = ledger.incoming().at("abc");
    EXPECT_EQ(live.touch, (Touch{"abc", "p-g", "p-me", t0, t0, 3, "mine"}));
    EXPECT_FALSE(live.legacy);
    EXPECT_TRUE(ledger.dirty().contains("p-g"));
    ledger.open("p-g", t0 + 1);
    const int before = changes;
    // The count is a running total and not an addition: 2 after 3 is old news, while 5 after 3
    // replaces it, moves last and reopens the touch.
    ledger.heardLive("p-g", std::string("abc"), 2, std::nullopt, t0 + 2);
    EXPECT_EQ(changes, before); // a lower count changes nothing
    ledger.heardLive("p-g", std::string("abc"), 5, std::nullopt, t0 + 3);
    EXPECT_EQ(ledger.incoming().at("abc").touch.count, 5);
    EXPECT_EQ(ledger.incoming().at("abc").touch.last, t0 + 3);
    EXPECT_FALSE(ledger.incoming().at("abc").opened);

    // What breaks the live limits never reaches the ledger.
    const auto size = ledger.incoming().size();
    // Four refusals: an id of 25 characters, an empty id, the user as sender, and an id that
    // already belongs to another friend's touch.
    ledger.heardLive("p-g", std::string(25, 'x'), 1, std::nullopt, t0);
    ledger.heardLive("p-g", std::string(), 1, std::nullopt, t0);
    ledger.heardLive("p-me", std::string("own"), 1, std::nullopt, t0);
    ledger.heardLive("p-h", std::string("abc"), 9, std::nullopt, t0 + 4); // another sender's id
    EXPECT_EQ(ledger.incoming().size(), size);
    EXPECT_EQ(ledger.incoming().at("abc").touch.count, 5);
    // Here the touch is taken but trimmed: 5000 taps are cut to 999, and the reply of 25
    // characters is left out.
    ledger.heardLive("p-h", std::string("big"), 5000, std::string(25, 'r'), t0);
    EXPECT_EQ(ledger.incoming().at("big").touch.count, 999);
    EXPECT_EQ(ledger.incoming().at("big").touch.reply, std::nullopt);
}

TEST_F(TouchHearingTest, Nudges) {
    EXPECT_TRUE(ledger.heardNudge({"n60", "p-f", "p-me", t0 - 60}, t0));
    // Without a time of hearing the ledger asks its clock, which stands at t0. The nudge is then
    // 200 s old and counts as not played, while the one 60 s old does.
    EXPECT_TRUE(ledger.heardNudge({"n200", "p-f", "p-me", t0 - 200}));
    EXPECT_TRUE(ledger.incoming().at("n60").played);
    EXPECT_FALSE(ledger.incoming().at("n200").played);
    EXPECT_TRUE(ledger.incoming().at("n200").legacy);
    EXPECT_EQ(ledger.incoming().at("n200").heardAt, t0);
    EXPECT_TRUE(ledger.dirty().empty());

    // This comes after the check of dirty, because a tap marks the friend's thread for writing and
    // would hide whether the nudges did.
    const Touch mine = ledger.tap("p-f", t0);
    // The five refusals are an id already received, the id of an own touch, a nudge from the user,
    // one for somebody else, and one a second over a day old.
    EXPECT_FALSE(ledger.heardNudge({"n60", "p-f", "p-me", t0}, t0));
    EXPECT_FALSE(ledger.heardNudge({mine.id, "p-f", "p-me", t0}, t0));
    EXPECT_FALSE(ledger.heardNudge({"own", "p-me", "p-f", t0}, t0));
    EXPECT_FALSE(ledger.heardNudge({"else", "p-f", "p-g", t0}, t0));
    EXPECT_FALSE(ledger.heardNudge({"stale", "p-f", "p-me", t0 - 86401}, t0));
}

TEST_F(TouchHearingTest, OpeningListsTheUnopenedAndReportsItOnlyWithReadReceipts) {
    EXPECT_TRUE(ledger.open("p-f", t0).empty());
    EXPECT_EQ(changes, 0);

    // The order below follows the first tap, at: early at -9, nudge at -5, late at -1. By the
    // latest tap, early at -2 would come after the nudge.
    ledger.heard(thread({theirs("late", t0 - 1, t0 - 1), theirs("early", t0 - 9, t0 - 2)}), t0);
    ledger.heardNudge({"nudge", "p-g", "p-me", t0 - 5}, t0);
    const auto all = ledger.unopened(std::nullopt);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].id, "early");
    EXPECT_EQ(all[1].id, "nudge");
    EXPECT_EQ(all[2].id, "late");
    EXPECT_EQ(ledger.unopened(std::string("p-g")).size(), 1u);

    // Hearing the thread made p-f dirty. Clearing that lets the check below show that opening adds
    // nothing while read receipts are off, although the opening time is still noted.
    ledger.wrote("p-f");
    ledger.setReadReceipts(false);
    const auto opened = ledger.open("p-f", t0 + 1);
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(ledger.incoming().at("late").openedAt, t0 + 1);
    EXPECT_TRUE(ledger.dirty().empty());
    EXPECT_TRUE(ledger.unopened(std::string("p-f")).empty());

    ledger.setReadReceipts(true);
    ledger.open("p-g", t0 + 2); // a nudge gives no receipt
    EXPECT_TRUE(ledger.dirty().empty());
    ledger.heard(thread({theirs("more", t0, t0)}), t0 + 3);
    ledger.wrote("p-f");
    ledger.open("p-f", t0 + 4);
    EXPECT_TRUE(ledger.dirty().contains("p-f"));
}

} // namespace
} // namespace fernlow::circle

namespace fernlow::circle {
namespace {

// A disk that holds every write until the test lets it land.
class SlowDisk : public platform::MemoryDefaults {
public:
    void whenWritten(std::function<void()> done) override { landing.push_back(std::move(done)); }
    void land() {
        // The waiting calls are moved out first, because one of them may ask for the next write
        // and so add to landing while the loop runs. What is added then waits for the next land.
        auto now = std::move(landing);
        landing.clear();
        for (const auto& done : now) done();
    }
    std::vector<std::function<void()>> landing;
};

// A receipt tells the friend the user holds the touch; a crash before the ledger is on disk would make it untrue.
TEST(TouchReceiptTest, ATouchHeardIsReceiptedOnlyOnceTheLedgerHoldingItIsOnDisk) {
    SlowDisk disk;
    platform::ManualRunLoop loop{t0};
    // A local object takes the main loop away again even when a test ends early. The ledger is
    // declared after it and so is gone before the loop is uninstalled.
    struct Installed {
        explicit Installed(platform::RunLoop& loop) { platform::RunLoop::setMain(&loop); }
        ~Installed() { platform::RunLoop::setMain(nullptr); }
    } installed(loop);
    TouchLedger ledger("p-me", "duo.XYZ", disk, true, loop.clock());
    int stored = 0;
    ledger.onStored = [&] { ++stored; };

    ledger.heard(TouchThread{"p-f", "p-me", {{"t1", "p-f", "p-me", t0 - 5, t0 - 5, 1, std::nullopt}}, {}}, t0);
    ledger.heardLive("p-f", std::string("t2"), 1, std::nullopt, t0);
    // The write is handed to the disk here, but the disk has not said it landed, so neither touch
    // may be receipted yet.
    ledger.flush();
    EXPECT_TRUE(ledger.thread("p-f").receipts.empty()) << "nothing is on disk yet";
    // Clears p-f, so that finding it dirty after the landing can only come from the receipts that
    // became due.
    ledger.wrote("p-f");

    disk.land();
    loop.runPending();
    const auto receipts = ledger.thread("p-f").receipts;
    EXPECT_TRUE(receipts.contains("t1"));
    EXPECT_TRUE(receipts.contains("t2"));
    EXPECT_TRUE(ledger.dirty().contains("p-f")) << "the friend's thread owes the receipts now";
    EXPECT_GT(stored, 0);

    // A touch heard after the write that landed waits for its own.
    ledger.heard(TouchThread{"p-f", "p-me", {{"t3", "p-f", "p-me", t0, t0, 1, std::nullopt}}, {}}, t0 + 1);
    ledger.flush();
    // The earlier landing covers t1 and not t3, so the ledger has to remember which touches each
    // write held instead of one mark for the whole ledger.
    EXPECT_FALSE(ledger.thread("p-f").receipts.contains("t3"));
    EXPECT_TRUE(ledger.thread("p-f").receipts.contains("t1"));
    disk.land();
    loop.runPending();
    EXPECT_TRUE(ledger.thread("p-f").receipts.contains("t3"));
}

} // namespace
} // namespace fernlow::circle
