/*
 * Drives the e-mail sign-in and the browser hand-off with queued HTTP replies and a loop whose
 * clock moves by hand. A test queues the replies, then calls signIn or signInFromWeb; the replies
 * are handled as the loop runs, and sent(), endpoint() and body() show which requests went out.
 * Replies are used in the order queued, and a successful sign-in needs two of them: the login
 * itself and the access sync that follows it. The hand-off tests use the same fixture class and
 * advance the clock to reach the polls.
 */
#include "unit/App/Account/AccountFixture.h"

#include <algorithm>

namespace fernlow::app {
namespace {

using testing::accessJson;
using testing::AccountFixture;
using testing::loginJson;

class AccountSignInTest : public AccountFixture {
protected:
    // The fixture is set up before make() builds the account object on top of it. A test that
    // needs a fresh, signed-out object calls make() again.
    void SetUp() override {
        AccountFixture::SetUp();
        make();
    }
    // An empty code asks for one to be mailed, any other text tries to log in with it. Running the
    // loop here means the queued reply is already handled when the helper returns.
    void signIn(const std::string& email, const std::string& code) {
        commerce->signIn(email, code);
        loop.runPending();
    }
};

TEST_F(AccountSignInTest, AnAddressIsTrimmedAndLowerCasedForTheRequestAndTheGuard) {
    http.enqueue(200, "{}");
    signIn("  Ewe@Example.ORG\n", "");
    ASSERT_EQ(sent(), 1u);
    EXPECT_EQ(endpoint(0), "/auth/code/");
    // Comparing the whole object also proves that a request for a code has no "code" key.
    EXPECT_EQ(body(0), nlohmann::json({{"email", "ewe@example.org"}}));
    EXPECT_EQ(commerce->sentTo(), "ewe@example.org");
    EXPECT_EQ(commerce->notice(), "Check your inbox. The code lasts 5 minutes.");
    EXPECT_FALSE(commerce->busy());

    // The pause is 60 seconds from the request: after 20.2 seconds 39.8 are left, and the notice
    // rounds that up to 40.
    loop.advance(20.2);
    signIn("ewe@example.org ", "");
    EXPECT_EQ(sent(), 1u) << "held back";
    EXPECT_EQ(commerce->notice(), "Resend in 40 seconds.");

    http.enqueue(200, "{\"localCode\":\"654321\"}");
    // A reply with a localCode replaces the inbox notice with the code itself.
    signIn("ram@example.org", "");
    EXPECT_EQ(sent(), 2u) << "another address is never held back";
    EXPECT_EQ(commerce->notice(), "Local test code 654321");
    EXPECT_EQ(commerce->sentTo(), "ram@example.org");

    // The pause counts from this address's own request, not from the first one for the other
    // address.
    loop.advance(60);
    http.enqueue(200, "{}");
    signIn("ram@example.org", "");
    EXPECT_EQ(sent(), 3u) << "after the pause the same address may ask again";
}

TEST_F(AccountSignInTest, ACodeIsTakenOnlyForTheAddressItWasSentToAndOfSixCharacters) {
    // One character below and one above the required six. No code has been sent yet, so here the
    // notice is about the address; the second round below repeats both lengths after a code was
    // sent.
    const std::string refused[] = {"12345", "1234567"};
    for (const std::string& code : refused) {
        signIn("ewe@example.org", code);
        EXPECT_EQ(commerce->notice(), "Request a code for this address first.") << code;
    }
    http.enqueue(200, "{}");
    signIn("ewe@example.org", "");
    // The length is right this time, so only the address can be the reason for the refusal.
    signIn("ram@example.org", "123456");
    EXPECT_EQ(commerce->notice(), "Request a code for this address first.");
    for (const std::string& code : refused) signIn("ewe@example.org", code);
    EXPECT_EQ(sent(), 1u);

    http.enqueue(401, "");
    // Six characters with the space counted, and a letter among them: the length is taken as typed
    // and digits are not demanded. The capitals match because the address is lower-cased before it
    // is compared.
    signIn("EWE@example.org", "12 34a");
    ASSERT_EQ(sent(), 2u);
    EXPECT_EQ(body(1), nlohmann::json({{"email", "ewe@example.org"}, {"code", "12 34a"}})) << "the code goes as typed";
    EXPECT_EQ(commerce->notice(), "Invalid or expired code. Use the latest email.");
    EXPECT_EQ(commerce->sentTo(), "ewe@example.org") << "a refusal keeps the code state";

    // The kept code state lets this second attempt go out without asking for a new code.
    http.enqueue(200, loginJson("ewe@example.org", std::nullopt));
    http.enqueue(200, accessJson(std::nullopt));
    signIn("ewe@example.org", "123456");
    EXPECT_TRUE(commerce->enabled()) << "the e-mail sign-in takes a login without a token";
    EXPECT_FALSE(commerce->sentTo());
    EXPECT_EQ(commerce->notice(), "Signed in for this session only. Couldn’t save to the keyring.");
    // Request 0 asked for the code, 1 was the refused login, 2 the accepted login, so 3 is the
    // access sync.
    EXPECT_EQ(body(3).value("action", ""), "sync");
}

TEST_F(AccountSignInTest, ALoginWhoseTokenRestoreWouldRefuseIsRefusedWhenItArrives) {
    http.enqueue(200, "{}");
    signIn("ewe@example.org", "");
    // One character short, one too long, and present but empty. An empty token is refused, while
    // the test above shows that a login with no token at all is accepted.
    for (const std::string& token : {std::string(63, 'a'), std::string(65, 'a'), std::string()}) {
        http.enqueue(200, loginJson("ewe@example.org", token));
        // One request for a code serves all three rounds, because a failed login leaves the sent
        // code usable.
        signIn("ewe@example.org", "123456");
        EXPECT_FALSE(commerce->enabled()) << token.size();
        EXPECT_EQ(commerce->notice(), "Check your email address and network connection.") << token.size();
    }
    // The read itself succeeds, hence value(); what it yields is an empty optional, meaning no
    // such item.
    EXPECT_FALSE(keychain.read(item()).value()) << "nothing was saved to be dropped at the next launch";
}

TEST_F(AccountSignInTest, EveryFailureEndsAsItsNotice) {
    const std::pair<int, std::string> table[] = {
        {401, "Invalid or expired code. Use the latest email."},
        {403, "Unable to verify. Check your email address."},
        {429, "Wait 60 seconds between requests."},
        {502, "Email delivery failed. Try again shortly."},
        {500, "Check your email address and network connection."},
        {200, "Check your email address and network connection."}, // an unreadable reply
    };
    // The same address asks six times without the clock moving. A failed request records no sent
    // address, so it starts no pause; otherwise the second round would show the resend notice
    // instead of its own.
    for (const auto& [status, notice] : table) {
        // "[1]" parses as JSON but is not an object, so a 200 with it ends in the same notice as a
        // server error.
        http.enqueue(status, status == 200 ? "[1]" : "");
        signIn("ewe@example.org", "");
        EXPECT_EQ(commerce->notice(), notice) << status;
        EXPECT_FALSE(commerce->sentTo());
        EXPECT_FALSE(commerce->busy());
    }
}

TEST_F(AccountSignInTest, ASuccessfulSignInSavesTheLoginAndIgnoresLaterCalls) {
    http.enqueue(200, "{}");
    signIn("ewe@example.org", "");
    http.enqueue(200, loginJson());
    http.enqueue(200, accessJson(std::nullopt));
    signIn("ewe@example.org", "123456");
    ASSERT_TRUE(commerce->enabled());
    EXPECT_EQ(commerce->notice(), "");
    ASSERT_EQ(keychain.items().count(item()), 1u);
    // Decoding the stored text must give back the login held in memory, since that text is what a
    // later launch starts from.
    EXPECT_EQ(Login::decode(keychain.items().at(item())).value(), commerce->login().value());
    const std::size_t before = sent();
    signIn("ewe@example.org", "");
    EXPECT_EQ(sent(), before) << "signed in: nothing happens";

    // A keychain that refuses the write does not undo the sign-in: the account is enabled, and
    // only the notice tells that it will not last.
    keychain.refuseWrites = true;
    make();
    http.enqueue(200, "{}");
    signIn("ewe@example.org", "");
    // While busy is set the call is dropped before any request, so the login replies are queued
    // only after it is cleared again.
    commerce->setBusy(true);
    signIn("ewe@example.org", "123456");
    EXPECT_FALSE(commerce->enabled()) << "busy: nothing happens";
    commerce->setBusy(false);
    http.enqueue(200, loginJson());
    http.enqueue(200, accessJson(std::nullopt));
    signIn("ewe@example.org", "123456");
    EXPECT_TRUE(commerce->enabled());
    EXPECT_EQ(commerce->notice(), "Signed in for this session only. Couldn’t save to the keyring.");
}

// Browser hand-off ------------------------------------------------------------------------------------------------

const std::string launchA = std::string(64, 'a');
// A second launch value lets the tests tell from a request body which hand-off a poll belongs to.
const std::string launchB = std::string(64, 'b');

// make() takes 64 lowercase hex digits, which both launch constants are, so the dereference holds.
// Each call draws a new verifier, so two hand-offs for one launch are not equal.
DesktopHandoff handoff(const std::string& launch) {
    return *DesktopHandoff::make("com.quorrin.fernlow://signin/" + launch);
}

using AccountHandoffTest = AccountSignInTest;

TEST_F(AccountHandoffTest, TheBrowserSeesOnlyTheChallengeOfTheVerifier) {
    // The verifier is random, so several rounds give a wrongly encoded character more chances to
    // turn up.
    for (int i = 0; i < 20; ++i) {
        const DesktopHandoff made = handoff(launchA);
        const std::string challenge = made.challenge();
        // A SHA-256 digest has 256 bits, and at 6 bits a character that takes 43 characters
        // without padding.
        EXPECT_EQ(challenge.size(), 43u);
        EXPECT_EQ(challenge.find_first_of("+/="), std::string::npos);
        const std::string page = made.browser(testing::base);
        EXPECT_EQ(page, testing::base + "/account/#desktop=" + launchA + "." + challenge);
        EXPECT_EQ(page.find(made.verifier), std::string::npos);
    }
    // The S256 challenge of RFC 7636's example verifier.
    const DesktopHandoff known{launchA, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"};
    EXPECT_EQ(known.challenge(), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST_F(AccountHandoffTest, PollsUntilTheBrowserConfirmsThenSignsIn) {
    const DesktopHandoff made = handoff(launchA);
    int succeeded = 0;
    commerce->signInFromWeb(made, [&] { ++succeeded; });
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], made.browser(testing::base));
    EXPECT_EQ(commerce->notice(),
              "Waiting for browser confirmation. If another browser opened, you can sign in by email here.");
    // 1.9 and then 0.1 seconds bracket the delay, so a poll sent at once or too early would be
    // noticed.
    loop.advance(1.9);
    EXPECT_EQ(sent(), 0u) << "the first poll goes out after 2 seconds";
    http.enqueue(200, "{\"pending\":true}");
    loop.advance(0.1);
    ASSERT_EQ(sent(), 1u);
    EXPECT_EQ(body(0), nlohmann::json({{"action", "finish"}, {"launch", launchA}, {"verifier", made.verifier}}));

    // The same URL again changes nothing.
    commerce->signInFromWeb(handoff(launchA), [&] { ++succeeded; });
    // The repeated hand-off has its own verifier. Had it replaced the running one, the polls would
    // no longer match the challenge in the page already opened.
    EXPECT_EQ(opened.size(), 1u);

    http.enqueue(200, loginJson());
    http.enqueue(200, accessJson(std::nullopt));
    loop.advance(2);
    EXPECT_EQ(body(1).value("verifier", ""), made.verifier) << "the first verifier stays in use";
    EXPECT_TRUE(commerce->enabled());
    // Both callbacks raise the same counter, so 1 also proves that the repeated call's callback
    // never ran.
    EXPECT_EQ(succeeded, 1);
    EXPECT_FALSE(commerce->webLaunch());
    EXPECT_FALSE(commerce->busy());
    EXPECT_EQ(keychain.items().count(item()), 1u);

    // Signed in: a later hand-off opens no page and refreshes once.
    const std::size_t before = sent();
    http.enqueue(200, accessJson(std::nullopt));
    commerce->signInFromWeb(handoff(launchB), [&] { ++succeeded; });
    loop.runPending();
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(sent(), before + 1);
    EXPECT_EQ(body(before).value("action", ""), "sync");
}

TEST_F(AccountHandoffTest, ANewLaunchReplacesTheRunningOneQuietly) {
    commerce->signInFromWeb(handoff(launchA), [] {});
    // A handler answers however many polls go out, which spares the test from queueing dozens of
    // replies.
    http.setHandler([](const platform::HttpRequest&) {
        platform::HttpResponse pending;
        pending.status = 200;
        pending.body = "{\"pending\":true}";
        return platform::Result<platform::HttpResponse>(pending);
    });
    // Four seconds cover the polls at 2 and 4, the two counted for launchA below.
    loop.advance(4);
    commerce->signInFromWeb(handoff(launchB), [] {});
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(commerce->webLaunch(), launchB);
    loop.advance(2);
    EXPECT_EQ(body(sent() - 1).value("launch", ""), launchB);
    std::size_t polled = 0;
    for (std::size_t i = 0; i < sent(); ++i) polled += body(i).value("launch", "") == launchA;
    EXPECT_EQ(polled, 2u) << "the first loop stopped";

    // Pending to the end: the try-again word after 85 seconds, at most about 42 polls.
    loop.advance(100);
    // The second launch has now run for 2 + 100 = 102 seconds, well past its limit of 85.
    EXPECT_EQ(commerce->notice(), "Try again from the browser you signed in with, or sign in by email.");
    EXPECT_FALSE(commerce->webLaunch());
    std::size_t pollsOfB = 0;
    for (std::size_t i = 0; i < sent(); ++i) pollsOfB += body(i).value("launch", "") == launchB;
    // 85 seconds at one poll every 2 make 42.5, so the bounds allow one poll either side of 42.
    EXPECT_LE(pollsOfB, 43u);
    EXPECT_GE(pollsOfB, 41u);
}

TEST_F(AccountHandoffTest, ARefusedOrShortLoginFailsAndAnEmailSignInCancelsQuietly) {
    struct Case {
        int status;
        std::string reply;
    };
    // A server error, a token one character short, no token, and a "pending" that is text instead
    // of true. The login without a token is refused here although the e-mail sign-in takes it.
    const Case failing[] = {{500, ""}, {200, loginJson("e@x.org", std::string(63, 't'))},
                            {200, loginJson("e@x.org", std::nullopt)}, {200, "{\"pending\":\"yes\"}"}};
    for (const Case& c : failing) {
        // The same launch can be used in each round only because a failure clears webLaunch(); a
        // launch still running would be ignored as a repeat.
        commerce->signInFromWeb(handoff(launchA), [] {});
        http.enqueue(c.status, c.reply);
        loop.advance(2);
        EXPECT_EQ(commerce->notice(), "Try again from the browser you signed in with, or sign in by email.") << c.reply;
        EXPECT_FALSE(commerce->webLaunch());
        EXPECT_FALSE(commerce->enabled());
    }

    browserOpens = false;
    commerce->signInFromWeb(handoff(launchB), [] {});
    EXPECT_EQ(commerce->notice(), "Can’t open the default browser. Sign in with email.");
    EXPECT_FALSE(commerce->webLaunch());

    browserOpens = true;
    commerce->signInFromWeb(handoff(launchB), [] {});
    http.enqueue(200, "{}");
    signIn("ewe@example.org", "");
    EXPECT_FALSE(commerce->webLaunch());
    const std::size_t before = sent();
    loop.advance(10);
    EXPECT_EQ(sent(), before) << "the e-mail sign-in stopped the polls";
    EXPECT_EQ(commerce->notice(), "Check your inbox. The code lasts 5 minutes.");

    Commerce& preview = make(true);
    preview.signInFromWeb(handoff(launchA), [] {});
    // Four failing rounds, the browser that would not open and the one that did make six. The
    // preview would have been the seventh.
    EXPECT_EQ(opened.size(), 6u) << "a preview refuses the hand-off";
}

} // namespace
} // namespace fernlow::app
