/*
 * Drives an account session through partner invitations over a scripted HTTP queue. Replies are
 * queued in the order in which the session will take them, the loop is run, and the recorded
 * requests are then read by index. After one signedIn() index 0 is the sync of that sign-in, so a
 * test's own traffic starts at 1. An invitation can lead to a second request, a sync, and its
 * result then arrives after that one.
 */
#include "unit/App/Account/AccountFixture.h"

#include "Circle/Relay/Pairing.h"

namespace fernlow::app {
namespace {

using testing::accessJson;
using testing::AccountFixture;

class AccountInvitationTest : public AccountFixture {
protected:
    // The callback writes into a local, so it has to run before this returns: the replies must be
    // queued beforehand, and a test of a late reply calls invitation() itself. An empty optional
    // means that the callback has not run.
    std::optional<platform::Result<InvitationReply>> invite(const std::string& action, const std::string& value) {
        std::optional<platform::Result<InvitationReply>> result;
        commerce->invitation(action, value, [&](platform::Result<InvitationReply> r) { result.emplace(std::move(r)); });
        loop.runPending();
        return result;
    }
    static std::optional<int> status(const std::optional<platform::Result<InvitationReply>>& result) {
        // A missing result, a success and an error that is no pairing failure all give nothing, so
        // comparing with a number also proves that the call was refused with a status.
        if (!result || *result) return std::nullopt;
        auto failure = circle::Pairing::Failure::from(result->error());
        return failure ? std::optional<int>(failure->status) : std::nullopt;
    }
    std::string card(bool sending) const {
        return nlohmann::json{{"invitation", {{"token", std::string(40, 'c')}, {"email", false}, {"sending", sending}}}}
            .dump();
    }
};

TEST_F(AccountInvitationTest, ACardInvitationStartsTheFastPolling) {
    Commerce& session = signedIn();
    http.enqueue(200, card(false));
    auto result = invite("card", "ignored@example.org");
    ASSERT_TRUE(result && *result);
    // The address handed in above is absent here: a card invitation sends just the account and the
    // action.
    EXPECT_EQ(body(1), nlohmann::json({{"account", "acct-1"}, {"action", "card"}}));
    EXPECT_EQ(endpoint(1), "/auth/invite/");
    EXPECT_EQ(session.timerInterval(), 5.0);
    EXPECT_FALSE(session.busy());

    signedIn();
    const std::size_t before = sent();
    http.enqueue(200, card(true));
    // Answers the sync that follows a card still marked as sending. Both replies are 200, so the
    // 409 below is the session's own verdict.
    http.enqueue(200, accessJson(std::nullopt));
    result = invite("card", "");
    EXPECT_EQ(status(result), 409);
    EXPECT_FALSE(commerce->pairingWatch()) << "an invitation still sending starts no watch";
    EXPECT_EQ(body(before + 1).value("action", ""), "sync") << "a refresh came first";
}

TEST_F(AccountInvitationTest, AnEmailInvitationCarriesTheLanguageFamily) {
    // Both Chinese scripts come out as zh, and ja shows the fallback to en.
    const std::pair<std::string, std::string> languages[] = {{"zh-Hant", "zh"}, {"zh-Hans", "zh"}, {"ja", "en"}, {"en", "en"}};
    for (const auto& [tag, lang] : languages) {
        scene::AppLanguage::Override language(tag);
        signedIn();
        const std::size_t at = sent();
        http.enqueue(200, card(false));
        ASSERT_TRUE(invite("email", "partner@example.org").value());
        EXPECT_EQ(body(at), nlohmann::json({{"account", "acct-1"}, {"action", "email"},
                                            {"email", "partner@example.org"}, {"lang", lang}}))
            << tag;
    }
}

TEST_F(AccountInvitationTest, RefusalsBeforeSending) {
    // No reply is queued for these three refused calls, so their statuses come from the session
    // itself.
    make();
    EXPECT_EQ(status(invite("card", "")), 401) << "signed out";
    Commerce& session = signedIn();
    session.setBusy(true);
    EXPECT_EQ(status(invite("card", "")), 401) << "busy";
    session.setBusy(false);
    EXPECT_EQ(status(invite("poster", "")), 400);
    EXPECT_FALSE(session.busy());
    EXPECT_EQ(sent(), 1u) << "only the first sync went out";
}

TEST_F(AccountInvitationTest, AnAcceptThatDidNotJoinFailsAfterOneSync) {
    signedIn();
    http.enqueue(200, "{\"joined\":false}");
    // Index 1 is the accept and index 2 this sync; the 409 for joined:false is delivered once it
    // is done.
    http.enqueue(200, accessJson(std::nullopt));
    auto result = invite("accept", std::string(40, 'a'));
    EXPECT_EQ(status(result), 409);
    ASSERT_EQ(sent(), 3u);
    EXPECT_EQ(body(1).value("token", ""), std::string(40, 'a'));
    EXPECT_EQ(body(2).value("action", ""), "sync");

    http.enqueue(200, "{\"joined\":true}");
    http.enqueue(200, accessJson(true));
    result = invite("accept", std::string(40, 'a'));
    ASSERT_TRUE(result && *result);
    EXPECT_TRUE(commerce->latestAccess()->pair->joined) << "the access state is fresh before the call returns";
}

TEST_F(AccountInvitationTest, ARefusedTokenSignsOutAndALateReplyIsDropped) {
    signedIn();
    http.enqueue(401, "");
    EXPECT_EQ(status(invite("card", "")), 401);
    EXPECT_FALSE(commerce->enabled());

    Commerce& session = signedIn();
    std::optional<platform::Result<InvitationReply>> late;
    session.invitation("card", "", [&](platform::Result<InvitationReply> r) { late.emplace(std::move(r)); });
    // signOut does nothing while the session is busy, so the flag is cleared by hand to let it
    // overtake the invitation.
    session.setBusy(false);
    // Taken by the logout; the invitation went out earlier without a reply and waits for answer()
    // below.
    http.enqueue(200, "{}");
    session.signOut();
    loop.runPending();
    answer(200, card(false));
    ASSERT_TRUE(late && !*late);
    EXPECT_TRUE(Commerce::isCancelled(late->error()));
    EXPECT_FALSE(session.pairingWatch());
}

TEST_F(AccountInvitationTest, TheAccountPageOpensInTheInterfaceLanguage) {
    scene::AppLanguage::Override language("zh-Hans");
    make();
    commerce->openAccount(true);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], testing::base + "/zh-hans/account/#brindo");
    EXPECT_FALSE(commerce->pairingWatch()) << "signed out: no watch";
    EXPECT_EQ(commerce->timerInterval(), std::nullopt);

    signedIn();
    browserOpens = false;
    commerce->openAccount(true);
    EXPECT_FALSE(commerce->pairingWatch()) << "a page that did not open changes nothing";
    browserOpens = true;
    // The argument decides both the fragment and the watch: false opens the bare page and stays at
    // 300 seconds, true goes to 5.
    commerce->openAccount(false);
    EXPECT_EQ(opened.back(), testing::base + "/zh-hans/account/");
    EXPECT_EQ(commerce->timerInterval(), 300.0);
    commerce->openAccount(true);
    EXPECT_EQ(commerce->timerInterval(), 5.0);
}

} // namespace
} // namespace fernlow::app
