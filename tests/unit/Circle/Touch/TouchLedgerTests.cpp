/*
 * The user's own side of a TouchLedger is tested here: taps that fold or answer, the thread built
 * for a friend, the states of sent touches, and what the store brings back. Taps and replies go to
 * outgoing, friends' touches come through heard into incoming, and thread joins the two as touches
 * and receipts. The fixture can build a new ledger over the same defaults, which stands for a
 * restart. No main loop is installed, and the tests read a change from the store right after it is
 * made.
 */
#include "Circle/Touch/TouchLedger.h"
#include "Platform/CapturedLog.h"
#include "Platform/Log.h"
#include "Platform/ManualClock.h"
#include "Platform/MemoryDefaults.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fernlow::circle {
namespace {

constexpr double t0 = 1767139200;

class TouchLedgerTest : public ::testing::Test {
protected:
    TouchLedgerTest() { reopen(); }

    // The new ledger reads what is stored and has no callback yet, so onChange is set again. The
    // changes counter goes on from where it was.
    void reopen(bool readReceipts = true) {
        ledger = std::make_unique<TouchLedger>("p-me", "relay.ABC", defaults, readReceipts, clock);
        ledger->onChange = [this] { ++changes; };
    }

    // A friend's thread to the user with one touch.
    TouchThread from(const std::string& friendId, Touch touch) {
        touch.from = friendId;
        touch.to = "p-me";
        return TouchThread{friendId, "p-me", {std::move(touch)}, {}};
    }

    // Gives a null value when nothing is stored, so check the store itself where absent and empty
    // must differ.
    nlohmann::json stored() const {
        const auto data = defaults.data("touch.v1.relay.ABC");
        return data ? nlohmann::json::parse(data->begin(), data->end()) : nlohmann::json();
    }

    platform::MemoryDefaults defaults;
    platform::ManualClock clock{t0};
    std::unique_ptr<TouchLedger> ledger;
    int changes = 0;
};

TEST_F(TouchLedgerTest, TapsFoldWhileEachComesWithinFortyFiveSeconds) {
    const Touch first = ledger->tap("p-f", t0);
    EXPECT_EQ(first.id.size(), 12u);
    EXPECT_EQ(first.from, "p-me");
    ledger->tap("p-f", t0 + 30);
    // This tap comes 70 s after the first but 40 s after the second. The gap is measured from the
    // latest tap, so a steady row of taps stays one touch however long it lasts.
    const Touch folded = ledger->tap("p-f", t0 + 70);
    EXPECT_EQ(folded.id, first.id);
    EXPECT_EQ(folded.count, 3);
    EXPECT_EQ(folded.at, t0);
    EXPECT_EQ(folded.last, t0 + 70);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(ledger->dirty(), std::set<std::string>{"p-f"});

    struct Case {
        double gap;
        bool folds;
    };
    for (const Case c : {Case{44.9, true}, Case{45, false}, Case{50, false}}) {
        // A scope for each case keeps the ledgers apart in the shared defaults; otherwise the
        // second would open with the first one's touches.
        TouchLedger fresh("p-me", "fold." + std::to_string(c.gap), defaults, true, clock);
        const Touch a = fresh.tap("p-f", t0);
        const Touch b = fresh.tap("p-f", t0 + c.gap);
        EXPECT_EQ(a.id == b.id, c.folds) << c.gap;
        EXPECT_EQ(fresh.outgoing().size(), c.folds ? 1u : 2u) << c.gap;
    }
}

TEST_F(TouchLedgerTest, ATapFoldsOnlyIntoATouchTheFriendHasNotSeen) {
    for (TouchState state : {TouchState::delivered, TouchState::opened, TouchState::replied}) {
        TouchLedger fresh("p-me", "state." + std::to_string(number(state)), defaults, true, clock);
        const Touch mine = fresh.tap("p-f", t0);
        // A receipt from the friend means the touch has reached them, so a fold would alter what
        // they already hold. The next tap, 2 s later and well inside the 45 s, must start a new
        // touch.
        TouchThread receipt{"p-f", "p-me", {}, {{mine.id, {state, t0}}}};
        fresh.heard(receipt, t0 + 1);
        EXPECT_NE(fresh.tap("p-f", t0 + 2).id, mine.id) << number(state);
    }
    // A sent touch still folds, keeps its state and loses its live mark.
    const Touch mine = ledger->tap("p-f", t0);
    ledger->markLive(mine.id);
    // Hearing the user's own thread back is what turns the touch from pending to sent.
    ledger->heard(ledger->thread("p-f"), t0 + 1);
    ASSERT_EQ(ledger->outgoing().at(mine.id).state, TouchState::sent);
    EXPECT_EQ(ledger->tap("p-f", t0 + 2).id, mine.id);
    EXPECT_EQ(ledger->outgoing().at(mine.id).state, TouchState::sent);
    EXPECT_EQ(ledger->outgoing().at(mine.id).live, std::nullopt);
}

TEST_F(TouchLedgerTest, ATapMomentsAfterTheFriendsTouchAnswersIt) {
    const Touch mine = ledger->tap("p-f", t0);
    ledger->heard(from("p-f", {"theirs", "", "", t0, t0, 1, std::nullopt}), t0 + 1);

    // The tap is 10 s after mine and could fold into it, so answering has to be tried before
    // folding. It also marks the friend's touch as opened and replied at t0 + 10.
    const Touch back = ledger->tap("p-f", t0 + 10); // 9 s after hearing it
    EXPECT_NE(back.id, mine.id);
    EXPECT_EQ(back.reply, "theirs");
    const auto& answered = ledger->incoming().at("theirs");
    EXPECT_TRUE(answered.replied);
    EXPECT_TRUE(answered.opened);
    EXPECT_EQ(answered.openedAt, t0 + 10);
    // A tap back is never folded into.
    EXPECT_EQ(ledger->tap("p-f", t0 + 11).id, mine.id);

    ledger->heard(from("p-f", {"again", "", "", t0 + 20, t0 + 20, 1, std::nullopt}), t0 + 20);
    // The window is open-ended at ten seconds: 9 s after hearing answered above, exactly 10 s does
    // not.
    EXPECT_FALSE(ledger->tap("p-f", t0 + 30).reply); // ten seconds after hearing it, no longer
}

TEST_F(TouchLedgerTest, ReplyAnswersAReceivedTouchById) {
    EXPECT_EQ(ledger->reply("nobody", t0), std::nullopt);
    EXPECT_EQ(changes, 0);
    // The nudge is 500 s old when heard, and the reply still works: naming the touch by id is not
    // tied to the short window a plain tap has.
    ledger->heardNudge({"n1", "p-f", "p-me", t0 - 500}, t0);
    const auto answer = ledger->reply("n1", t0 + 1);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->to, "p-f");
    EXPECT_EQ(answer->reply, "n1");
    EXPECT_TRUE(ledger->incoming().at("n1").replied);
    EXPECT_TRUE(ledger->dirty().contains("p-f"));
}

TEST_F(TouchLedgerTest, ThreadsCarryRecentTouchesAndReceiptsAsTheUserChose) {
    const Touch old = ledger->tap("p-f", t0);
    // thread takes no time and reads the clock, so the clock has to be moved along with the times
    // given to tap.
    clock.setNow(t0 + 86400);
    const Touch mine = ledger->tap("p-f", t0 + 86400);
    ledger->tap("p-other", t0 + 86400);
    for (const char* id : {"seen", "answered", "plain", "answeredUnopened"}) {
        ledger->heard(from("p-f", {id, "", "", t0 + 86300, t0 + 86300, 1, std::nullopt}), t0 + 86390);
    }
    ledger->heardNudge({"legacy", "p-f", "p-me", t0 + 86300}, t0 + 86390);
    ledger->open("p-f", t0 + 86395);
    // Reopen two of them so that the answers find them unopened.
    ledger->heard(from("p-f", {"answeredUnopened", "", "", t0 + 86300, t0 + 86396, 2, std::nullopt}), t0 + 86396);
    ledger->reply("answeredUnopened", t0 + 86398);
    ledger->reply("answered", t0 + 86399);

    auto thread = ledger->thread("p-f");
    EXPECT_EQ(thread.from, "p-me");
    EXPECT_EQ(thread.to, "p-f");
    // The first touch is exactly a day old and still goes; the other friend's does not.
    std::set<std::string> ids;
    for (const Touch& t : thread.touches) ids.insert(t.id);
    EXPECT_TRUE(ids.contains(old.id));
    EXPECT_TRUE(ids.contains(mine.id));
    // Four are the two own taps to this friend and the two replies made above.
    EXPECT_EQ(ids.size(), 4u); // and the two answers
    using R = TouchThread::Receipt;
    // The time of a replied receipt is that of the opening. "answered" was opened with the others
    // at 86395, while "answeredUnopened" had been reopened and was opened by its reply at 86398.
    // The nudge "legacy" was opened too but gets no receipt.
    const std::map<std::string, R> withReceipts{{"seen", {TouchState::opened, t0 + 86395}},
                                                {"answered", {TouchState::replied, t0 + 86395}},
                                                {"plain", {TouchState::opened, t0 + 86395}},
                                                {"answeredUnopened", {TouchState::replied, t0 + 86398}}};
    EXPECT_EQ(thread.receipts, withReceipts);

    ledger->setReadReceipts(false);
    thread = ledger->thread("p-f");
    // With read receipts off an opened touch is reported as delivered, with the time it was heard,
    // so the opening does not show through the stamp either. A reply is still reported, since the
    // answer itself names the touch.
    EXPECT_EQ(thread.receipts.at("seen"), (R{TouchState::delivered, t0 + 86390}));
    EXPECT_EQ(thread.receipts.at("answered").state, TouchState::replied);

    // One second more makes the first tap 86401 s old, so it leaves the thread and three touches
    // remain.
    clock.setNow(t0 + 86401);
    EXPECT_EQ(ledger->thread("p-f").touches.size(), 3u);
}

TEST_F(TouchLedgerTest, LegacyNudgesStandForTheNewestTouchNotGivenLive) {
    EXPECT_EQ(ledger->legacyNudge("p-f"), std::nullopt);
    const Touch a = ledger->tap("p-f", t0);
    // The 100 s between the taps make them two touches. The newer is marked live below, so the
    // nudge falls back to the older one and carries its id and time.
    const Touch b = ledger->tap("p-f", t0 + 100);
    ledger->markLive(b.id);
    EXPECT_EQ(ledger->legacyNudge("p-f"), (CircleNudge{a.id, "p-me", "p-f", t0}));
    ledger->markLive(a.id);
    ledger->heard(from("p-f", {"theirs", "", "", t0 + 200, t0 + 200, 1, std::nullopt}), t0 + 200);
    // It comes 1 s after the friend's touch was heard, so it is an answer. Answers do not stand in
    // for a nudge, and the other two were given live, so none is left.
    ledger->tap("p-f", t0 + 201); // a tap back
    EXPECT_EQ(ledger->legacyNudge("p-f"), std::nullopt);
}

TEST_F(TouchLedgerTest, SentConfirmationsLiveMarksAndNotifications) {
    const Touch a = ledger->tap("p-f", t0);
    const Touch b = ledger->tap("p-g", t0);
    EXPECT_EQ(ledger->pending().size(), 2u);
    changes = 0;
    // The mark is stored but onChange is not called, and the touch stays in pending until it is
    // confirmed.
    ledger->markLive(a.id);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(stored()["out"].size(), 2u);
    EXPECT_EQ(ledger->outgoing().at(a.id).state, TouchState::pending); // live is not sent
    // confirmSent takes its stamp from the clock, so the clock moves first to make stateAt differ
    // from the time of the tap.
    clock.setNow(t0 + 5);
    ledger->confirmSent(a.id);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(ledger->outgoing().at(a.id).state, TouchState::sent);
    EXPECT_EQ(ledger->outgoing().at(a.id).stateAt, t0 + 5);
    // Confirming twice, or naming an id the ledger does not hold, does nothing; changes stays at
    // 1.
    ledger->confirmSent(a.id);
    ledger->confirmSent("unknown");
    ledger->markLive("unknown");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(ledger->pending(), std::vector<Touch>{b});
    EXPECT_EQ(ledger->latest("p-f")->touch.id, a.id);
    EXPECT_EQ(ledger->latest("p-nobody"), std::nullopt);
    ledger->wrote("p-f");
    EXPECT_EQ(ledger->dirty(), std::set<std::string>{"p-g"});
}

TEST_F(TouchLedgerTest, TheStoredLedgerSurvivesARestartButNotOtherMembersOrOldTouches) {
    const Touch a = ledger->tap("p-f", t0);
    ledger->markLive(a.id);
    ledger->heard(from("p-f", {"theirs", "", "", t0, t0, 2, "x"}), t0 + 1);
    ledger->open("p-f", t0 + 2);
    const auto outgoing = ledger->outgoing();
    const auto incoming = ledger->incoming();
    // The comparison covers whole entries, so the live mark, the opening and the heard time must
    // all come back from the store.
    reopen();
    EXPECT_EQ(ledger->outgoing(), outgoing);
    EXPECT_EQ(ledger->incoming(), incoming);
    EXPECT_TRUE(ledger->dirty().empty()); // not stored

    auto json = stored();
    // The altered entries are copies of good ones, so the changed field alone decides whether each
    // is taken: "foreign" has another member as its sender.
    auto foreign = json["out"][0];
    foreign["touch"]["from"] = "p-else";
    foreign["touch"]["id"] = "foreign";
    json["out"].push_back(foreign);
    auto aged = json["inbox"][0];
    aged["touch"]["id"] = "aged";
    // Age goes by the latest tap, with the clock at t0: 86401 s is dropped although the first tap
    // in the copy is still t0. The next copy, at exactly 86400 s, is kept.
    aged["touch"]["last"] = t0 - 86401;
    json["inbox"].push_back(aged);
    auto dayOld = json["inbox"][0];
    dayOld["touch"]["id"] = "dayOld";
    dayOld["touch"]["last"] = t0 - 86400;
    json["inbox"].push_back(dayOld);
    const std::string text = json.dump();
    defaults.set("touch.v1.relay.ABC", platform::DefaultsValue(platform::Data(text.begin(), text.end())));
    reopen();
    EXPECT_FALSE(ledger->outgoing().contains("foreign"));
    EXPECT_FALSE(ledger->incoming().contains("aged"));
    EXPECT_TRUE(ledger->incoming().contains("dayOld"));
    EXPECT_EQ(ledger->outgoing().size(), 1u);

    // One entry has a state that does not read, one text has no inbox list, and one is no JSON at
    // all. The ledger opens empty in these cases and goes on working.
    for (const char* broken : {R"({"out":[{"touch":{"id":"a","from":"p-me","to":"p-f","at":1,"last":1,"count":1},
                                           "state":5,"stateAt":1}],"inbox":[]})",
                               R"({"out":[]})", "not json"}) {
        const std::string value = broken;
        defaults.set("touch.v1.relay.ABC", platform::DefaultsValue(platform::Data(value.begin(), value.end())));
        reopen();
        EXPECT_TRUE(ledger->outgoing().empty()) << broken;
        EXPECT_TRUE(ledger->incoming().empty()) << broken;
    }
    ledger->tap("p-f", t0); // overwrites what did not read
    EXPECT_EQ(stored()["out"].size(), 1u);

    ledger->erase();
    EXPECT_FALSE(defaults.object("touch.v1.relay.ABC"));
    EXPECT_TRUE(ledger->outgoing().empty());
    EXPECT_TRUE(ledger->dirty().empty());
}

TEST_F(TouchLedgerTest, AnEntryThatDoesNotReadIsDroppedAloneAndSaidOnce) {
    platform::CapturedLog log;
    platform::Log::setShared(&log);
    ledger->tap("p-f", t0);
    ledger->tap("p-g", t0);
    ledger->heardLive("p-f", std::string("t1"), 1, std::nullopt, t0);
    auto json = stored();
    // One entry is broken in each list. The good ones beside them must stay, and the two failures
    // together give a single message.
    json["out"][0]["state"] = 5;
    json["inbox"].push_back(nlohmann::json{{"touch", "not a touch"}});
    const std::string text = json.dump();
    defaults.set("touch.v1.relay.ABC", platform::DefaultsValue(platform::Data(text.begin(), text.end())));
    reopen();
    // The log is a local of this test, so the shared pointer is cleared before it goes.
    platform::Log::setShared(nullptr);
    EXPECT_EQ(ledger->outgoing().size(), 1u) << "the good own touch stays";
    EXPECT_TRUE(ledger->incoming().contains("t1")) << "the good received touch stays";
    EXPECT_EQ(log.count("touch ledger"), 1u);
    EXPECT_EQ(log.count("settings"), 0u);
}

// A store whose file cannot be written: what it is given stays in memory only.
class UnwritableDefaults : public platform::MemoryDefaults {
public:
    // Setting and reading work as in the base class; only the wait for the file reports failure.
    bool waitUntilWritten() override { return false; }
};

TEST_F(TouchLedgerTest, ALedgerInTheSettingsMovesToItsOwnStoreOnce) {
    ledger->tap("p-f", t0);
    const platform::DefaultsValue kept = *defaults.object("touch.v1.relay.ABC");
    const std::string laterText = R"({"out":[],"inbox":[]})";
    const platform::DefaultsValue later(platform::Data(laterText.begin(), laterText.end()));

    struct Case {
        const char* name;
        bool ownHasOne;    // the ledger's store already holds a ledger of that scope
        bool ownWrites;    // the ledger's store can write its file
        bool settingsKeep; // the settings still hold it afterwards
    };
    for (const Case c : {Case{"moved", false, true, false}, Case{"already there", true, true, false},
                         Case{"own file not written", false, false, true}}) {
        SCOPED_TRACE(c.name);
        platform::MemoryDefaults settings;
        settings.set("touch.v1.relay.ABC", kept);
        settings.set("circle.name", "Ada");
        UnwritableDefaults unwritable;
        platform::MemoryDefaults writable;
        platform::MemoryDefaults& own = c.ownWrites ? writable : unwritable;
        if (c.ownHasOne) own.set("touch.v1.relay.ABC", later);

        // The move happens while the ledger is built. The settings give up their copy once the
        // ledger's own store is known to be written; with a failed write that copy may be the only
        // one that survives a restart.
        TouchLedger moved("p-me", "relay.ABC", own, true, clock, &settings);
        EXPECT_EQ(own.object("touch.v1.relay.ABC"), c.ownHasOne ? later : kept) << "the ledger's own copy wins";
        EXPECT_EQ(moved.outgoing().size(), c.ownHasOne ? 0u : 1u);
        EXPECT_EQ(settings.object("touch.v1.relay.ABC").has_value(), c.settingsKeep);
        EXPECT_EQ(settings.string("circle.name"), "Ada") << "nothing else moves";

        // Saves go to the ledger's store only, and an erased ledger is gone from both.
        moved.tap("p-g", t0);
        EXPECT_NE(own.object("touch.v1.relay.ABC"), c.ownHasOne ? later : kept);
        EXPECT_EQ(settings.object("touch.v1.relay.ABC").has_value(), c.settingsKeep);
        // Both places are cleared, because a copy left in the settings would be moved in again
        // when the ledger is next opened.
        moved.erase();
        EXPECT_FALSE(own.object("touch.v1.relay.ABC"));
        EXPECT_FALSE(settings.object("touch.v1.relay.ABC"));
    }
}

TEST_F(TouchLedgerTest, ExpireDropsWhatIsMoreThanADayOld) {
    ledger->tap("p-f", t0);
    ledger->heardNudge({"n", "p-f", "p-me", t0 + 10}, t0 + 10);
    changes = 0;
    EXPECT_FALSE(ledger->expire(t0 + 86400));
    // At 86401 s the tap is over a day old, while the nudge from t0 + 10 is 86391 s old and stays.
    // It goes at t0 + 86411, when it too has reached 86401 s.
    EXPECT_TRUE(ledger->expire(t0 + 86401));
    EXPECT_TRUE(ledger->outgoing().empty());
    EXPECT_EQ(ledger->incoming().size(), 1u);
    EXPECT_TRUE(ledger->expire(t0 + 86411));
    // expire tells of a change by its result and does not call onChange, so the caller has to act
    // on what it returns.
    EXPECT_EQ(changes, 0);
}

} // namespace
} // namespace fernlow::circle
