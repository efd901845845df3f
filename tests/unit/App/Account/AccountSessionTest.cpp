/*
 * Pins down the life of an account session: restoring a saved login, signing in and out, syncing
 * access and choosing the next timer interval. Replies queued beforehand are taken as requests go
 * out, while a request without one waits until answer() serves it, which is how the tests place a
 * reply after a sign-out. Access requests share one queue and run one at a time. The timer is off
 * when signed out, 30 seconds when offline, 5 while a pairing watch runs and 300 otherwise.
 */
#include "unit/App/Account/AccountFixture.h"

#include "App/Circle/CircleMenu.h"
#include "Circle/Relay/Pairing.h"
#include "unit/App/AppTestSupport.h"
#include "Platform/ScriptedSystemEvents.h"

namespace fernlow::app {
namespace {

using testing::accessJson;
using testing::AccountFixture;
using testing::loginJson;
using testing::token64;

using AccountSessionTest = AccountFixture;

TEST_F(AccountSessionTest, ASavedLoginWithAFullTokenIsRestoredAndSynced) {
    Commerce& session = signedIn(false);
    EXPECT_TRUE(session.enabled());
    EXPECT_EQ(session.account(), "ewe@example.org");
    // The application hears of the account once, and the hub accepts one access state, both from
    // the single sync of the start.
    ASSERT_EQ(switched.size(), 1u);
    EXPECT_EQ(switched[0], "acct-1");
    ASSERT_EQ(sent(), 1u);
    EXPECT_EQ(endpoint(0), "/auth/access/");
    EXPECT_EQ(body(0), nlohmann::json({{"action", "sync"}, {"account", "acct-1"}}));
    ASSERT_TRUE(session.latestAccess() && session.latestAccess()->pair);
    EXPECT_FALSE(session.latestAccess()->pair->joined);
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_TRUE(accepted[0]);
    // The pair is not joined yet, but a sync that reports this starts no watch, so the interval is
    // the slow one. Creating a room does start one, as the schedule test shows.
    EXPECT_EQ(session.timerInterval(), 300.0);
}

TEST_F(AccountSessionTest, AnUnusableSavedLoginStartsSignedOutAndStaysInTheStore) {
    // A usable token has exactly 64 characters: 63 and 65 both fail, and so do a missing token, an
    // object with just an address and text that is no JSON.
    const std::string unusable[] = {loginJson("e@x.org", std::string(63, 't')), loginJson("e@x.org", std::string(65, 't')),
                                    loginJson("e@x.org", std::nullopt), "{\"email\":\"e@x.org\"}", "not json"};
    for (const std::string& saved : unusable) {
        keychain.put(item(), saved);
        Commerce& session = make();
        session.start();
        loop.runPending();
        EXPECT_FALSE(session.enabled()) << saved;
        EXPECT_EQ(session.notice(), "");
        EXPECT_EQ(keychain.items().count(item()), 1u) << "the item is left where it is";
        EXPECT_EQ(session.timerInterval(), std::nullopt);
    }
    EXPECT_EQ(sent(), 0u);
}

TEST_F(AccountSessionTest, PreviewOnlyNeverTouchesTheStoreButSignsInForTheRun) {
    // This login would be restored by an ordinary start, so staying signed out below shows that
    // the store was not consulted.
    keychain.put(item(), loginJson());
    Commerce& session = make(true);
    session.start();
    loop.runPending();
    EXPECT_FALSE(session.enabled());
    http.enqueue(200, "{}");
    // Signing in takes two calls: an empty code has one sent, and the second call hands it in. The
    // login reply is then followed by a sync, hence two queued replies.
    session.signIn("ewe@example.org", "");
    loop.runPending();
    http.enqueue(200, loginJson());
    http.enqueue(200, accessJson(std::nullopt));
    session.signIn("ewe@example.org", "123456");
    loop.runPending();
    EXPECT_TRUE(session.enabled());
    EXPECT_EQ(session.notice(), "") << "no word about the store in a preview";
    session.signOut();
    loop.runPending();
    // The sum covers start, sign-in and sign-out, so neither saving the new login nor removing it
    // may reach the store. The put above is not counted.
    EXPECT_EQ(keychain.reads + keychain.writes + keychain.removes, 0);
}

TEST_F(AccountSessionTest, SignOutClearsFirstThenTellsTheServiceWithTheOldToken) {
    Commerce& session = signedIn();
    const int before = changes;
    http.enqueue(200, "{}");
    session.signOut();
    // Checked before the loop runs: the login is cleared inside the call itself, while busy lasts
    // until the logout has been answered.
    EXPECT_FALSE(session.enabled()) << "cleared before the service answers";
    EXPECT_TRUE(session.busy());
    loop.runPending();
    EXPECT_FALSE(session.busy());
    EXPECT_EQ(keychain.items().count(item()), 0u);
    EXPECT_EQ(switched.back(), std::nullopt);
    EXPECT_GT(changes, before);
    EXPECT_EQ(endpoint(1), "/auth/logout/");
    // The session has already dropped its login when this goes out, so the token must be taken
    // before the clearing.
    EXPECT_EQ(http.requests()[1].header("Authorization"), "Bearer " + token64);
    EXPECT_EQ(session.timerInterval(), std::nullopt);

    // Signed out already: cleared again and sent without a bearer.
    http.enqueue(500, "");
    const int again = changes;
    session.signOut();
    loop.runPending();
    // Exactly one change is announced, though there was no login to clear and the service answers
    // with 500.
    EXPECT_EQ(changes, again + 1);
    EXPECT_FALSE(http.requests()[2].header("Authorization"));
}

TEST_F(AccountSessionTest, SignOutWhileBusyDoesNothing) {
    Commerce& session = signedIn();
    // Another account operation holds the session, so the sign-out is ignored, not postponed: the
    // login stays and no logout is sent.
    session.setBusy(true);
    session.signOut();
    loop.runPending();
    EXPECT_TRUE(session.enabled());
    EXPECT_EQ(sent(), 1u);
}

TEST_F(AccountSessionTest, TheScheduleFollowsOfflineAndThePairingWatch) {
    Commerce& session = signedIn();
    // A created room that waits for the partner: refreshes every 5 seconds.
    std::optional<platform::Result<AccessSnapshot>> created;
    http.enqueue(200, accessJson(false));
    // A successful create starts the watch by itself, which brings the interval down from 300 to
    // 5.
    session.request("create", "123456", circle::Uuid::parse(testing::roomSecret),
                    [&](platform::Result<AccessSnapshot> r) { created.emplace(std::move(r)); });
    loop.runPending();
    ASSERT_TRUE(created && *created);
    EXPECT_EQ(body(1).value("secret", ""), testing::roomSecret);
    EXPECT_EQ(session.timerInterval(), 5.0);
    ASSERT_TRUE(session.pairingWatch());

    // A timer expiry syncs; the partner has joined: back to 300.
    http.enqueue(200, accessJson(true));
    // Five seconds is exactly the interval, so the timer fires once. The three requests are the
    // sync of the sign-in, the create and this sync.
    loop.advance(5);
    EXPECT_EQ(sent(), 3u);
    EXPECT_FALSE(session.pairingWatch());
    EXPECT_EQ(session.timerInterval(), 300.0);

    // Offline: 30 seconds even while a watch runs.
    session.openAccount(true);
    EXPECT_EQ(session.timerInterval(), 5.0);
    http.enqueue(503, "");
    loop.advance(5);
    EXPECT_TRUE(session.offline());
    EXPECT_EQ(session.timerInterval(), 30.0);

    // Back online after the watch has lapsed: 300.
    http.setHandler([](const platform::HttpRequest&) {
        platform::HttpResponse ok;
        ok.status = 200;
        ok.body = accessJson(std::nullopt);
        return platform::Result<platform::HttpResponse>(ok);
    });
    // One second past the length of the watch, so the return to 300 comes from its lapse and not
    // from a joined partner.
    loop.advance(Commerce::pairingWatchSeconds + 1);
    EXPECT_FALSE(session.offline());
    EXPECT_EQ(session.timerInterval(), 300.0);
}

TEST_F(AccountSessionTest, WakeWhileSignedOutTellsTheApplicationAndArmsNothing) {
    Commerce& session = make();
    session.start();
    const int before = changes;
    session.didWake();
    loop.runPending();
    // The wake is still announced to the application once, even though there is no account to
    // sync.
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(session.timerInterval(), std::nullopt);
    EXPECT_EQ(sent(), 0u);
}

TEST_F(AccountSessionTest, AWakeOfTheMachineRefreshes) {
    Commerce& session = signedIn();
    platform::ScriptedSystemEvents events;
    session.observe(events);
    // A lock must cause no request; the count stays at the one sync of the sign-in until the wake.
    events.send(platform::SystemEvents::Event::lock);
    loop.runPending();
    EXPECT_EQ(sent(), 1u);
    http.enqueue(200, accessJson(std::nullopt));
    events.send(platform::SystemEvents::Event::wake);
    loop.runPending();
    ASSERT_EQ(sent(), 2u);
    EXPECT_EQ(body(1).value("action", ""), "sync");
}

TEST_F(AccountSessionTest, AccessRequestsRunOneAtATimeInArrivalOrder) {
    Commerce& session = signedIn();
    // No reply is queued, so this sync stays open and the calls that follow have to line up behind
    // it.
    session.refresh();
    ASSERT_EQ(http.waiting(), 1u);
    std::vector<std::string> order;
    session.request("create", "111111", std::nullopt, [&](auto r) { order.push_back(r ? "create" : "create failed"); });
    session.request("claim", "222222", std::nullopt, [&](auto r) { order.push_back(r ? "claim" : "claim failed"); });
    // Asked for while the first sync is still running, this is not merged into it: one more sync
    // follows the claim.
    session.refresh();
    loop.runPending();
    EXPECT_EQ(http.waiting(), 1u) << "nothing else goes out while the sync runs";

    answer(200, accessJson(std::nullopt));
    answer(200, accessJson(false));
    answer(200, accessJson(false));
    EXPECT_EQ(order, (std::vector<std::string>{"create", "claim"}));
    // answer() tells whether a request was waiting. The three before it served the first sync, the
    // create and the claim.
    ASSERT_TRUE(answer(200, accessJson(false))) << "one more sync after the last waiter";
    EXPECT_FALSE(answer(200, "{}")) << "and only one";
    std::vector<std::string> actions;
    // Starts at 1 to leave out the sync of the sign-in.
    for (std::size_t i = 1; i < sent(); ++i) actions.push_back(body(i).value("action", ""));
    EXPECT_EQ(actions, (std::vector<std::string>{"sync", "create", "claim", "sync"}));
    EXPECT_EQ(body(3).value("code", ""), "222222");
    EXPECT_TRUE(session.pairingWatch()) << "a claim without a joined room leaves the watch as create set it";
    EXPECT_FALSE(session.syncing());
}

TEST_F(AccountSessionTest, AReplyAfterSignOutIsDroppedAndTheNextWaiterIsRefused) {
    Commerce& session = signedIn(false);
    session.refresh();
    std::optional<platform::Result<AccessSnapshot>> queued;
    session.request("claim", "222222", std::nullopt, [&](auto r) { queued.emplace(std::move(r)); });
    // The sync is already waiting without a reply, so this one goes to the logout.
    http.enqueue(200, "{}");
    session.signOut();
    loop.runPending();
    const std::size_t told = accepted.size();
    answer(200, accessJson(true));
    EXPECT_EQ(accepted.size(), told) << "the hub hears nothing of a reply for another account";
    EXPECT_FALSE(session.latestAccess());
    ASSERT_TRUE(queued && !*queued);
    // The waiter's turn comes when the old sync ends. By then nobody is signed in, so it is
    // refused with 401 without reaching the network.
    EXPECT_EQ(circle::Pairing::Failure::from(queued->error()), circle::Pairing::Failure{401});
    std::size_t accessPosts = 0;
    // Logout posts go to another address, which leaves the sync of the sign-in and the refresh: 2.
    for (std::size_t i = 0; i < sent(); ++i) accessPosts += endpoint(i) == "/auth/access/";
    EXPECT_EQ(accessPosts, 2u) << "the refused waiter sent nothing";
}

TEST_F(AccountSessionTest, ASyncOfThePreviousAccountDoesNotMarkTheNextOneOffline) {
    Commerce& session = signedIn();
    session.refresh();
    http.enqueue(200, "{}");
    session.signOut();
    loop.runPending();
    http.enqueue(200, "{}");
    session.signIn("ram@example.org", "");
    loop.runPending();
    // No access reply is queued behind this login. The sync still waiting belongs to the first
    // account, and answer() below serves that one.
    http.enqueue(200, loginJson("ram@example.org"));
    session.signIn("ram@example.org", "123456");
    loop.runPending();
    ASSERT_EQ(session.account(), "ram@example.org");
    answer(200, accessJson(true)); // the old account's sync
    EXPECT_FALSE(session.offline());
    EXPECT_EQ(accepted.size(), 1u) << "the old reply reached nobody";
}

TEST_F(AccountSessionTest, AnUnreadableReplyKeepsThePreviousAccess) {
    Commerce& session = signedIn(false);
    std::optional<platform::Result<AccessSnapshot>> result;
    // The status is 200 but the body cannot be read as an access state. The call fails without a
    // status, so no pairing failure is found in the error, and the pair from the sign-in stays.
    http.enqueue(200, "{\"pair\":null}");
    session.request("sync", std::nullopt, std::nullopt, [&](auto r) { result.emplace(std::move(r)); });
    loop.runPending();
    ASSERT_TRUE(result && !*result);
    EXPECT_FALSE(circle::Pairing::Failure::from(result->error()));
    ASSERT_TRUE(session.latestAccess() && session.latestAccess()->pair);
}

TEST_F(AccountSessionTest, AnExpiredLoginSignsOutOnThisDeviceWithAWord) {
    Commerce& session = signedIn(true);
    std::optional<platform::Result<AccessSnapshot>> left;
    // A 401 to any kind of access request, here a leave, ends the login: the caller gets the
    // failure, the saved item is removed and the notice is set.
    http.enqueue(401, "");
    session.request("leave", std::nullopt, circle::Uuid::parse(testing::roomSecret),
                    [&](auto r) { left.emplace(std::move(r)); });
    loop.runPending();
    ASSERT_TRUE(left && !*left);
    EXPECT_EQ(circle::Pairing::Failure::from(left->error()), circle::Pairing::Failure{401});
    EXPECT_FALSE(session.enabled());
    EXPECT_EQ(keychain.items().count(item()), 0u);
    EXPECT_EQ(session.notice(), "Please verify your email again.");
}

// A menu made before the process's session, and never wired by the application's start-up (a panel in a test, the
// settings' account screen), still reads that session once it exists: the session installs its reads itself.
TEST(AccountProcessSession, TheSharedPastureMenuFollowsTheSessionWithoutTheApplication) {
    testing::application();
    platform::ManualRunLoop loop;
    // The loop is installed before the shared session is first asked for, and taken out again at
    // the end because it is a local of this test.
    platform::RunLoop::setMain(&loop);
    CircleMenu menu;
    // Asked before the session exists, the menu has to give plain answers: not busy and not signed
    // in.
    EXPECT_FALSE(menu.busy());
    EXPECT_FALSE(menu.actions().signedIn());

    Commerce& session = Commerce::shared();
    session.setBusy(true);
    EXPECT_TRUE(menu.actions().accountBusy());
    EXPECT_TRUE(menu.busy()) << "an account operation keeps the pasture's flows waiting";
    // The shared session outlives this test, so a flag left set would be seen by whatever uses it
    // next.
    session.setBusy(false);
    EXPECT_FALSE(menu.busy());
    EXPECT_EQ(menu.actions().account(), session.account());
    platform::RunLoop::setMain(nullptr);
}

} // namespace
} // namespace fernlow::app
