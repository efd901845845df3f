/*
 * Drives CircleMenu against a scripted hub and scripted alerts, and checks the items it builds and
 * the flows behind them: joining, pairing, renaming, leaving and sharing. A test sets the hub's
 * fields, lets the menu rebuild or calls a flow, then reads the item texts, the alerts shown, the
 * clipboard and the calls the hub noted. Requests to the hub stay pending as stored callbacks, so
 * a test can look at the busy state before it runs one with a success or a failure. Work that the
 * menu puts off is run by the fixture's loop.
 */
#include "App/Circle/CircleMenu.h"

#include "Platform/HttpClient.h"
#include "unit/App/Circle/ScriptedHub.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

namespace fernlow::app {
namespace {

using testing::CircleTest;
using testing::member;
using testing::ScriptedAlerts;
using Mode = CircleActions::Mode;

// What a test compares of one menu item. A separator has no useful text of its own, so lines()
// writes it as "---".
struct Line {
    std::string text;
    bool enabled;
};

class CircleMenuTest : public CircleTest {
protected:
    // The menu asks its questions through this presenter, so alerts are answered from the script
    // and no dialog waits for a person.
    CircleMenuTest() { menu.present = alerts.presenter(); }

    // Rebuilds before it reads, so the result follows the hub's fields as they stand at the call.
    // Submenus are not entered: only their title item appears.
    std::vector<Line> lines() {
        menu.rebuild();
        std::vector<Line> out;
        for (QAction* action : menu.item().actions())
            out.push_back({action->isSeparator() ? "---" : action->text().toStdString(), action->isEnabled()});
        return out;
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const Line& line : lines()) out.push_back(line.text);
        return out;
    }
    // Returns the first top-level item with exactly this text, or null. It rebuilds the menu on
    // each call, so use the pointer before the next find(), contains() or texts(), as the tests
    // do.
    QAction* find(const std::string& text) {
        menu.rebuild();
        for (QAction* action : menu.item().actions())
            if (action->text().toStdString() == text) return action;
        return nullptr;
    }
    bool contains(const std::string& text) { return find(text) != nullptr; }
    // Puts Bo first and the user second; tests that change members[0] rely on that order. Both
    // were last seen at the fixture's start time. It also serves for the paired mode, which is
    // passed as Mode::play.
    void inPasture(Mode mode, bool owner = false) {
        hub.mode = mode;
        hub.owner = owner;
        hub.snapshot.me = "me";
        hub.snapshot.members = {member("b", "Bo", start), member("me", "Wren", start)};
    }

    // The order of these members matters: the menu works on this table, which in turn reaches the
    // hub of the base class. Tests replace entries of the table after the menu is built, and the
    // menu must use the new ones.
    CircleActions actions = hub.actions();
    CircleMenu menu{actions};
    ScriptedAlerts alerts;
};

TEST_F(CircleMenuTest, WithNoPastureItOffersThePairAndTheGroups) {
    EXPECT_EQ(texts(), (std::vector<std::string>{"Brindo · Sign in to invite…", "---",
                                                 "One meadow for you and the people closest to you", "Start a Pair…",
                                                 "Enter a Six-Digit Code…", "Start a Shared Pasture for Any Computer…"}));
    // iCloud adds three lines after the six above: a separator at index 6 and two items, which
    // makes nine.
    hub.iCloud = true;
    auto withCloud = texts();
    ASSERT_EQ(withCloud.size(), 9u);
    EXPECT_EQ(withCloud[6], "---");
    EXPECT_EQ(withCloud[8], "Join with the Invitation on the Clipboard");
}

// The invitation line disappears when a complete pair, play mode and a signed-in account come
// together. The test first leaves out the account, then supplies it, then makes the pair
// incomplete again.
TEST_F(CircleMenuTest, TheFirstItemGoesOnlyForAJoinedPairWithAnAccount) {
    circle::Pairing pairing;
    pairing.complete = true;
    hub.pairing = pairing;
    hub.mode = Mode::play;
    // rfind with position 0 looks for the text at the very start only, so 0 means "begins with"
    // and anything else means that it does not.
    EXPECT_EQ(texts().front().rfind("Brindo · ", 0), 0u);
    hub.signedIn = true;
    hub.account = "wren@example.com";
    EXPECT_NE(texts().front().rfind("Brindo · ", 0), 0u);
    hub.pairing->complete = false;
    hub.pairing->invite = "123456";
    EXPECT_EQ(texts().front(), "Brindo · Invite a friend…");
}

// While the hub works, items that would start another operation are greyed out, but they stay in
// the menu. Moods, receipts and nuzzles remain usable, inside the mood submenu too.
TEST_F(CircleMenuTest, BusyDisablesActionsButNotMoodsReceiptsOrNuzzles) {
    inPasture(Mode::relay, true);
    hub.working = true;
    for (std::string title : {"Brindo · Sign in to invite…", "Change My Name…", "Invite Someone…",
                                     "End the Shared Pasture…", "Start a Pair…"}) {
        QAction* item = find(title);
        ASSERT_TRUE(item) << title;
        EXPECT_FALSE(item->isEnabled()) << title;
    }
    EXPECT_TRUE(contains("One moment…"));
    for (std::string title : {"My Mood", "Let Them Know I've Seen It", "Nuzzle (or click their sheep)"}) {
        QAction* item = find(title);
        ASSERT_TRUE(item) << title;
        EXPECT_TRUE(item->isEnabled()) << title;
    }
    QAction* moods = find("My Mood");
    for (QAction* mood : moods->menu()->actions()) EXPECT_TRUE(mood->isEnabled());
    // The state is not kept by the menu: the next rebuild enables the items again.
    hub.working = false;
    EXPECT_TRUE(find("Change My Name…")->isEnabled());
}

TEST_F(CircleMenuTest, OnlyOtherMembersOfAPastureShowTheirTime) {
    inPasture(Mode::cloud);
    const auto pasture = texts();
    // The expected time comes from the member's own localTime, so the test holds in whatever time
    // zone the machine runs.
    EXPECT_NE(std::find(pasture.begin(), pasture.end(), "Bo  ·  Calm  ·  At the computer  ·  their time " +
                                                            hub.snapshot.members[0].localTime(start)),
              pasture.end());
    EXPECT_NE(std::find(pasture.begin(), pasture.end(), "Wren (me)  ·  Calm  ·  At the computer"), pasture.end());
    EXPECT_NE(std::find(pasture.begin(), pasture.end(), "Leave the Shared Pasture…"), pasture.end());
    // The same two people as a pair: Bo's line loses the time, and the last item speaks of
    // unpairing where the pasture's spoke of leaving.
    inPasture(Mode::play);
    const auto pair = texts();
    EXPECT_NE(std::find(pair.begin(), pair.end(), "Bo  ·  Calm  ·  At the computer"), pair.end());
    EXPECT_NE(std::find(pair.begin(), pair.end(), "Unpair Both People…"), pair.end());
}

// A member's "&" is part of the name, not a shortcut mark: every line that carries a name shows it whole.
TEST_F(CircleMenuTest, AnAmpersandInANameIsShownAsWritten) {
    inPasture(Mode::relay);
    hub.snapshot.members = {member("b", "Bo & Jo", start), member("me", "Wren", start)};
    hub.visitors = {{member("b", "Bo & Jo", start), start - 30}};
    menu.rebuild();
    int whole = 0;
    for (QAction* action : menu.item().actions()) {
        if (!action->text().contains("Bo")) continue;
        EXPECT_TRUE(action->text().contains("Bo && Jo")) << action->text().toStdString();
        // What a menu shows of "&&" is one "&".
        EXPECT_TRUE(QString(action->text()).replace("&&", "&").contains("Bo & Jo"));
        ++whole;
    }
    // Without this count the loop would also pass if no line carried the name at all.
    EXPECT_GE(whole, 2) << "the member line and the visitors line";
}

// Two things can take the nudge line away besides its age: the hub's ledger and visitors. The age
// comes from the fixture's clock, so 120 seconds before start reads as "2 min ago".
TEST_F(CircleMenuTest, VisitorsNameThreeAndHideTheNudge) {
    inPasture(Mode::relay);
    hub.nudge = CircleActions::NudgeToMe{member("b", "Bo", start), start - 120};
    EXPECT_TRUE(contains("Bo nudged you · 2 min ago"));
    hub.ledger = true;
    EXPECT_FALSE(contains("Bo nudged you · 2 min ago"));
    hub.ledger = false;
    // Exactly 86400 seconds, one day, is already too old to be shown.
    hub.nudge->at = start - 86400;
    for (const std::string& text : texts()) EXPECT_EQ(text.find("nudged"), std::string::npos);

    // The nudge is fresh again, 10 seconds old, so that what hides it below can only be the
    // visitors.
    hub.nudge->at = start - 10;
    for (const char* name : {"Ana", "Ben", "Cy", "Di", "Ed"})
        hub.visitors.push_back({member(name, name, start), start - 7200});
    // Ana came 30 seconds ago and the other four two hours ago. The line names three of the five
    // and takes its "just now" from her visit.
    hub.visitors.front().at = start - 30;
    EXPECT_TRUE(contains("Ana, Ben, Cy came by · just now · on the meadow"));
    for (const std::string& text : texts()) EXPECT_EQ(text.find("nudged"), std::string::npos);
}

// A code can be shown and copied only while its expiry lies ahead. One second past the expiry, or
// with no expiry at all, both items give way to the one that asks for a new code.
TEST_F(CircleMenuTest, AnExpiredOrUndatedCodeOffersOnlyANewOne) {
    inPasture(Mode::play);
    circle::Pairing pairing;
    pairing.host = true;
    pairing.invite = "424242";
    pairing.expires = start + 60;
    hub.pairing = pairing;
    EXPECT_TRUE(contains("Code 424242"));
    EXPECT_TRUE(contains("Copy Code"));
    for (std::optional<double> expiry : {std::optional<double>(start - 1), std::optional<double>()}) {
        hub.pairing->expires = expiry;
        EXPECT_FALSE(contains("Code 424242"));
        EXPECT_FALSE(contains("Copy Code"));
        EXPECT_TRUE(contains("Expired · Get a New Code…"));
    }
}

// With the user as the sole member, the hint names the way in that fits the mode: a six-digit code
// for the relay, an invitation for the cloud.
TEST_F(CircleMenuTest, NobodyElseHintDependsOnTheKind) {
    for (auto [mode, hint] : {std::pair{Mode::relay, "Nobody else yet: invite someone with a six-digit code"},
                              std::pair{Mode::cloud, "Nobody else yet: send someone the invitation"}}) {
        hub.mode = mode;
        hub.snapshot.me = "me";
        hub.snapshot.members = {member("me", "Wren", start)};
        EXPECT_TRUE(contains(hint));
    }
}

TEST_F(CircleMenuTest, MoodReceiptsAndNuzzleItemsAct) {
    inPasture(Mode::relay);
    menu.rebuild();
    QAction* moods = find("My Mood");
    // The second mood in the submenu is happy. trigger() runs the item's handler before it
    // returns, so the hub can be read on the next line.
    moods->menu()->actions()[1]->trigger();
    EXPECT_EQ(hub.mood, circle::CircleMember::Mood::happy);
    find("Let Them Know I've Seen It")->trigger();
    EXPECT_FALSE(hub.receipts);
    find("Nuzzle (or click their sheep)")->menu()->actions()[0]->trigger();
    EXPECT_EQ(hub.calls, (std::vector<std::string>{"poke b"}));
    // A name that is no known mood is ignored, and the mood picked before stays.
    menu.pickMood("grumpy");
    EXPECT_EQ(hub.mood, circle::CircleMember::Mood::happy);
}

// The flow starts from the loop and not from the click itself: right after trigger() no alert has
// been shown, and runPending() then runs the whole rename.
TEST_F(CircleMenuTest, AnActionItemRunsItsFlowOnceTheMenuHasClosed) {
    inPasture(Mode::relay);
    // A scripted answer is the index of the button and the text typed. Index 0 accepts; index 1
    // cancels, as in the test of leaving.
    alerts.answers = {{0, "Robin"}};
    find("Change My Name…")->trigger();
    EXPECT_TRUE(alerts.shown.empty());
    loop.runPending();
    EXPECT_EQ(hub.name, "Robin");
}

// The arguments are the past moment and the present one, in seconds. Parts are dropped, not
// rounded: 3599 seconds are 59 minutes, and 3600 are the first full hour. A moment that lies in
// the future, 100 seen from 0, counts as "just now".
TEST(CircleMenuAgo, CountsMinutesAndHours) {
    EXPECT_EQ(CircleMenu::ago(0, 59), "just now");
    EXPECT_EQ(CircleMenu::ago(100, 0), "just now");
    EXPECT_EQ(CircleMenu::ago(0, 60), "1 min ago");
    EXPECT_EQ(CircleMenu::ago(0, 3599), "59 min ago");
    EXPECT_EQ(CircleMenu::ago(0, 3600), "1 h ago");
}

// Spaces and line breaks around the code are trimmed, but a space within it is not removed, so
// "123 456" is refused. A refused code never reaches the hub.
TEST_F(CircleMenuTest, TheJoinAlertTakesOnlySixDigits) {
    struct Case {
        const char* typed;
        bool sent;
    };
    for (const Case& c : {Case{"  123456 \n", true}, Case{"12345", false}, Case{"1234567", false}, Case{"123 456", false}}) {
        alerts.shown.clear();
        hub.joined.clear();
        alerts.answers = {{0, c.typed}};
        menu.joinPlay();
        if (c.sent) {
            // An assertion that ends the test, because front() below must not be called on an
            // empty queue.
            ASSERT_EQ(hub.joined, (std::vector<std::string>{"123456"})) << c.typed;
            // The menu is busy from the sending of the code until the hub's callback has run.
            EXPECT_TRUE(menu.busy());
            hub.joins.front()(CircleActions::Joined::pasture);
            hub.joins.pop_front();
            EXPECT_FALSE(menu.busy());
            EXPECT_EQ(alerts.shown.back().message, "Joined");
        } else {
            EXPECT_TRUE(hub.joined.empty()) << c.typed;
            EXPECT_EQ(alerts.shown.back().message, "Enter six digits") << c.typed;
        }
    }
    // A failed join shows the hub's reason, or the fallback.
    alerts.answers = {{0, "654321"}};
    menu.joinPlay();
    // An empty result means that the join failed. The hub gives no problem here, so the menu falls
    // back on its own sentence.
    hub.joins.front()(std::nullopt);
    EXPECT_EQ(alerts.shown.back().message, "Couldn't join");
    EXPECT_EQ(alerts.shown.back().informative, "Couldn't join for now; try again later.");
}

// Pairing from the popover reports through a callback in place of an alert. An entry without text
// means that there is nothing to tell, and the number of entries shows that each attempt is
// answered once.
class PopoverPairing : public CircleMenuTest {
protected:
    std::vector<std::optional<std::string>> answers;
    void pair(const std::string& text) {
        menu.pairInPopover(text, [this](std::optional<std::string> message) { answers.push_back(message); });
    }
    // A host's own code that waits for a friend, valid until the given time. It is set both as the
    // pending invitation and as the pairing, since the hub offers the two separately.
    void waitingCode(double expires) {
        hub.mode = Mode::play;
        circle::Pairing pairing;
        pairing.host = true;
        pairing.invite = "111222";
        pairing.expires = expires;
        hub.pending = pairing;
        hub.pairing = pairing;
    }
};

// Joining one's own code would pair nobody, so it is caught before the hub is asked, and the menu
// is not left busy.
TEST_F(PopoverPairing, OwnCodeIsRefusedAndNothingIsSent) {
    waitingCode(start + 200);
    pair("111222");
    EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{"That’s your code. Enter your friend’s."}));
    EXPECT_TRUE(hub.joined.empty());
    EXPECT_FALSE(menu.busy());
}

// Empty text asks for a code of one's own. One that is still good is kept without a request; an
// expired one is exchanged, and the new pairing is activated before the popover gets its answer.
TEST_F(PopoverPairing, ACodeStillGoodIsKeptAndAnExpiredOneRenewed) {
    waitingCode(start + 200);
    pair("");
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]);
    EXPECT_TRUE(hub.exchanges.empty());

    // Only the pending invitation expires here and the pairing keeps its old date, so the choice
    // to renew rests on the former.
    hub.pending->expires = start - 1;
    pair("");
    ASSERT_EQ(hub.exchanges.size(), 1u);
    EXPECT_TRUE(menu.pairingBusy());
    circle::Pairing made;
    made.host = true;
    made.invite = "333444";
    hub.exchanges.front()(made);
    EXPECT_EQ(hub.calls, (std::vector<std::string>{"activate"}));
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[1]);
    EXPECT_FALSE(menu.pairingBusy());
}

TEST_F(PopoverPairing, ANetworkFailureReadsAsTheBilingualText) {
    waitingCode(start - 1);
    pair("");
    ASSERT_EQ(hub.exchanges.size(), 1u);
    // The transport's error carries a detail, "Operation canceled", that must not reach the
    // reader; the text for the kind of failure is shown instead.
    hub.exchanges.front()(platform::httpError(platform::HttpFailure::timedOut, "Operation canceled"));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], "The request timed out.") << "not the transport's words with its detail";
}

// Signed out, a link is just text that is not six digits. Signed in, it is trimmed and the part
// after "invite=", 40 characters here, goes to the account.
TEST_F(PopoverPairing, LinksGoToTheAccountOnlyWhenSignedIn) {
    const std::string link = "https://fernlow.app/account#invite=" + std::string(40, 'a');
    pair(link);
    EXPECT_EQ(answers.back(), "Enter six digits");
    hub.signedIn = true;
    pair("  " + link);
    EXPECT_EQ(hub.calls, (std::vector<std::string>{"accept " + std::string(40, 'a')}));
    EXPECT_FALSE(answers.back());
    pair("123456");
    EXPECT_EQ(hub.joined, (std::vector<std::string>{"123456"}));
    // Set while the join is pending: the menu reads the hub's reason when the failure arrives and
    // prefers it to its fallback.
    hub.problem = "Leave your shared pasture first";
    hub.joins.front()(std::nullopt);
    EXPECT_EQ(answers.back(), "Leave your shared pasture first");
}

// The popover still gets its answer, so it does not wait forever, but the code is not sent.
TEST_F(PopoverPairing, DoesNothingInAPastureWithoutAWaitingCode) {
    inPasture(Mode::relay);
    pair("123456");
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]);
    EXPECT_TRUE(hub.joined.empty());
}

// The error 409 stands for a code already in use. The first request and three retries make four
// calls; the fourth refusal ends the attempt and is the only one to reach the popover.
TEST_F(PopoverPairing, ATakenCodeIsRetriedThreeTimes) {
    hub.signedIn = true;
    const platform::Error taken = circle::Pairing::Failure{409};
    pair("");
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(hub.requests.size(), 1u);
        // The callback is taken out of the queue before it runs, because a refusal makes the menu
        // queue its next request at once. Removing the front entry afterwards would destroy a
        // function that is still running.
        auto done = std::move(hub.requests.front());
        hub.requests.pop_front();
        done(taken);
    }
    ASSERT_EQ(hub.requests.size(), 1u);
    hub.requests.front()(taken);
    hub.requests.pop_front();
    EXPECT_EQ(hub.calls.size(), 4u);
    EXPECT_TRUE(hub.requests.empty());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], circle::Pairing::Failure{409}.errorDescription());
    for (const std::string& code : hub.requestedCodes) EXPECT_EQ(code.size(), 6u);

    // Three taken codes and then a success end without a message.
    pair("");
    for (int i = 0; i < 3; ++i) {
        auto done = std::move(hub.requests.front());
        hub.requests.pop_front();
        done(taken);
    }
    // The fourth request succeeds, since an empty argument is no error. The new attempt had its
    // full three retries, so those used up earlier do not count against it.
    hub.requests.front()({});
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[1]);
}

// The name is trimmed first and then cut: 30 characters remain here, and the first 24 end at "x".
// A name of blanks alone keeps the old one.
TEST_F(CircleMenuTest, RenameKeepsTwentyFourCharactersAndIgnoresBlanks) {
    alerts.answers = {{0, "   "}};
    menu.rename();
    EXPECT_EQ(hub.name, "Wren");
    // The field opens with the present name in it.
    EXPECT_EQ(alerts.shown.back().field->text, "Wren");
    alerts.answers = {{0, " abcdefghijklmnopqrstuvwxyz0123 "}};
    menu.rename();
    EXPECT_EQ(hub.name, "abcdefghijklmnopqrstuvwx");
}

TEST_F(CircleMenuTest, TheRelayCodeIsCopiedBare) {
    // Other text is put there first, so that finding the code later proves that it was copied.
    QGuiApplication::clipboard()->setText("something else");
    menu.startRelay();
    EXPECT_TRUE(menu.relayBusy());
    // The alert appears from within the hub's callback, so its answer has to be ready before that
    // callback runs.
    alerts.answers = {{0, {}}};
    hub.relayCodes.front()("987654");
    EXPECT_EQ(alerts.shown.back().message, "987654");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "987654");
    EXPECT_FALSE(menu.relayBusy());

    // Without a code the hub's reason is shown, and without a reason nothing.
    alerts.shown.clear();
    menu.startRelay();
    // Callbacks already used stay in the list, so the newest request is at the back.
    hub.relayCodes.back()(std::nullopt);
    EXPECT_TRUE(alerts.shown.empty());
    hub.problem = "A shared pasture holds six people at most";
    menu.startRelay();
    hub.relayCodes.back()(std::nullopt);
    EXPECT_EQ(alerts.shown.back().informative, "A shared pasture holds six people at most");
}

// The wording of a failure depends on the role: an owner ends the pasture for all, while a member
// just leaves it. The hub reports failure through its problem, since the callback of leave carries
// no result.
TEST_F(CircleMenuTest, LeavingThatFailsNamesWhoLeft) {
    for (bool owner : {false, true}) {
        inPasture(Mode::relay, owner);
        alerts.answers = {{0, {}}};
        menu.leave();
        ASSERT_FALSE(hub.leaves.empty());
        hub.problem = "The relay did not answer";
        auto done = std::move(hub.leaves.front());
        hub.leaves.pop_front();
        done();
        EXPECT_EQ(alerts.shown.back().message, owner ? "Couldn't end it" : "Couldn't leave");
        EXPECT_EQ(alerts.shown.back().informative, "The relay did not answer");
    }
    // Cancel leaves nothing.
    hub.calls.clear();
    alerts.answers = {{1, {}}};
    menu.leave();
    EXPECT_TRUE(hub.calls.empty());
}

// Empty text, plain words and an ftp address are refused alike. A web link is trimmed before it is
// passed on.
TEST_F(CircleMenuTest, TheClipboardMustHoldAWebLink) {
    for (const char* text : {"", "plain words", "ftp://example.com/x"}) {
        QGuiApplication::clipboard()->setText(text);
        menu.joinFromClipboard();
        EXPECT_EQ(alerts.shown.back().message, "No link on the clipboard") << text;
    }
    std::string asked;
    actions.joinLink = [&](const std::string& link, CircleActions::Progress, std::function<void(bool)> done) {
        asked = link;
        done(true);
    };
    QGuiApplication::clipboard()->setText("  https://www.icloud.com/share/abc \n");
    menu.joinFromClipboard();
    EXPECT_EQ(asked, "https://www.icloud.com/share/abc");
    EXPECT_EQ(alerts.shown.back().message, "Joined");
}

// The first field of a Share says whether it is open. An open link is enough by itself, so it goes
// to the clipboard; a closed one needs people to be chosen, so it goes to the picker.
TEST_F(CircleMenuTest, AnOpenShareIsCopiedAndAClosedOneGoesToThePicker) {
    bool picked = false;
    // The assignment both notes the call and returns true, which tells the menu that the picker
    // took the share.
    actions.sharePicker = [&](const CircleActions::Share&) { return picked = true; };
    menu.anchor = [] { return std::optional<QPoint>(QPoint(100, 20)); };
    actions.startPasture = [](CircleActions::Progress step, std::function<void(std::optional<CircleActions::Share>)> done) {
        step(1);
        done(CircleActions::Share{true, "https://www.icloud.com/share/xyz"});
    };
    menu.start();
    EXPECT_EQ(alerts.shown.back().message, "Invitation copied");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "https://www.icloud.com/share/xyz");
    EXPECT_FALSE(picked);
    actions.startPasture = [](CircleActions::Progress, std::function<void(std::optional<CircleActions::Share>)> done) {
        done(CircleActions::Share{false, "https://www.icloud.com/share/xyz"});
    };
    menu.start();
    EXPECT_TRUE(picked);
}

// With an account, joining and starting share one window. The factory is called for the first
// request, with joining set, and the second finds the window open and makes no other.
TEST_F(CircleMenuTest, SignedInPairingOpensTheInvitationWindowOnce) {
    hub.signedIn = true;
    int made = 0;
    bool lastJoining = false;
    actions.makeInvitationWindow = [&](CircleMenu&, bool joining) -> QWidget* {
        ++made;
        lastJoining = joining;
        return new QWidget;
    };
    menu.joinPlay();
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(lastJoining);
    EXPECT_TRUE(menu.invitationVisible());
    menu.startPlay();
    EXPECT_EQ(made, 1);

    int after = 0;
    // Runs from the loop and not inside close(), so it may open something new once the window is
    // gone. It is cleared when it has run, so it must be set again for another closing.
    menu.afterInvitationClosed = [&] { ++after; };
    menu.invitationWindow()->close();
    EXPECT_FALSE(menu.invitationWindow());
    EXPECT_EQ(after, 0);
    loop.runPending();
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(menu.afterInvitationClosed);
}

// The card takes over when the handler returns true; then neither an alert nor a request follows.
// The entry tells the card which side to show.
TEST_F(CircleMenuTest, SignedOutCodeGoesToThePopoverCardWhenItCanShowIt) {
    std::vector<FriendList::Invitation::Entry> asked;
    menu.openPairingCard = [&](FriendList::Invitation::Entry entry) {
        asked.push_back(entry);
        return true;
    };
    menu.startPlay();
    menu.joinPlay();
    EXPECT_EQ(asked, (std::vector<FriendList::Invitation::Entry>{FriendList::Invitation::Entry::invite,
                                                                 FriendList::Invitation::Entry::join}));
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_TRUE(hub.exchanges.empty());
}

} // namespace
} // namespace fernlow::app

namespace fernlow::app {
namespace {

// A friend's mood that changes while the submenu is open shows in it at once, not at its next opening; a submenu
// open under the pointer (the moods) is not torn away for it.
TEST_F(CircleMenuTest, AnOpenMenuFollowsTheHubsChanges) {
    inPasture(Mode::play);
    menu.item().popup(QPoint(100, 100));
    // The popup appears through Qt's own events, which the fixture's scripted loop does not run.
    ASSERT_TRUE(testing::runEventsUntil([&] { return menu.item().isVisible(); }));
    // Reads the items as they stand, unlike lines(), which rebuilds first and would hide a menu
    // that failed to follow the hub.
    auto shown = [&] {
        std::vector<std::string> out;
        for (QAction* action : menu.item().actions()) out.push_back(action->text().toStdString());
        return out;
    };
    auto has = [](const std::vector<std::string>& all, const std::string& text) {
        return std::find(all.begin(), all.end(), text) != all.end();
    };
    ASSERT_TRUE(has(shown(), "Bo  ·  Calm  ·  At the computer"));
    hub.snapshot.members[0].mood = circle::CircleMember::Mood::happy;
    menu.hubChanged();
    EXPECT_TRUE(has(shown(), "Bo  ·  Happy  ·  At the computer")) << "the open menu keeps the old mood";

    // The loop keeps the last item that has a submenu, and that submenu is then opened.
    QMenu* moods = nullptr;
    for (QAction* action : menu.item().actions()) {
        if (action->menu()) moods = action->menu();
    }
    ASSERT_NE(moods, nullptr);
    moods->popup(QPoint(300, 100));
    ASSERT_TRUE(testing::runEventsUntil([&] { return moods->isVisible(); }));
    // This mood is never shown in the test: the change comes while a submenu is open, which holds
    // the rebuild back, and the menu is closed before the next one.
    hub.snapshot.members[0].mood = circle::CircleMember::Mood::tired;
    menu.hubChanged();
    EXPECT_TRUE(moods->isVisible()) << "the moods were torn away under the pointer";
    moods->hide();
    menu.item().hide();
    menu.hubChanged();
    EXPECT_TRUE(has(shown(), "Bo  ·  Happy  ·  At the computer")) << "a closed menu waits for its next opening";
}

} // namespace
} // namespace fernlow::app
