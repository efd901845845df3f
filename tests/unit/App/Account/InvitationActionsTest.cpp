/*
 * Exercises inviting and joining a partner through real widgets, with the clipboard, the code join
 * and the pairing-code maker replaced by recorders. A click or accept() starts the work,
 * loop.runPending() delivers the queued reply, and the test then reads the feedback and the
 * widgets' state. signedIn() comes first where an account is needed and leaves one request behind,
 * so a test's own first request is body(1). The last two tests cover the window and the sheet
 * around these widgets, whose content follows the sign-in state.
 */
#include "unit/App/Account/AccountFixture.h"

#include "App/Account/AccountLink.h"
#include "App/Account/AccountScreen.h"
#include "App/Circle/CircleMenu.h"
#include "App/Account/InvitationActions.h"
#include "App/Account/InvitationWindow.h"
#include "Circle/Relay/Pairing.h"
#include "unit/App/AppTestSupport.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace fernlow::app {
namespace {

using testing::accessJson;
using testing::AccountFixture;
using Joined = InvitationActions::Joined;

const std::string token40 = "0123456789abcdef0123456789abcdef01234567";

class InvitationActionsTest : public AccountFixture {
protected:
    // Qt needs its application object before the first widget exists, so that call leads.
    void SetUp() override {
        testing::application();
        AccountFixture::SetUp();
        menu = std::make_unique<CircleMenu>();
        // The seams are shared by all views, so the originals are kept here and put back in
        // TearDown. Without that, lambdas holding this fixture's address would stay installed
        // after the test is gone.
        saved = InvitationActions::seams();
        InvitationActions::seams().writeClipboard = [this](const std::string& text) {
            copied.push_back(text);
            return clipboardWorks;
        };
        // Answers on the spot, without the loop. joinAnswer set means joined, joinProblem alone
        // means refused with that text, and neither stands for a code that simply did not work.
        InvitationActions::seams().join = [this](const std::string& code, auto done) {
            joinedCodes.push_back(code);
            done(joinAnswer, joinProblem);
        };
        InvitationActions::seams().generatePairingCode = [this](CircleMenu*) { ++pairingCodes; };
    }
    void TearDown() override {
        InvitationActions::seams() = saved;
        // The view holds a plain pointer to the commerce object, so it goes before the fixture
        // takes that down.
        view.reset();
        AccountFixture::TearDown();
    }
    // Replaces the view of an earlier call, so a reference returned before is dead after the next
    // one.
    InvitationActions& actions(bool joining = false) {
        view = std::make_unique<InvitationActions>(menu.get(), "ewe@example.org", joining, [this] { ++closed; }, nullptr,
                                                   commerce.get());
        return *view;
    }
    std::string card(bool email = false) const {
        return nlohmann::json{{"invitation", {{"token", std::string(40, 'c')}, {"email", email}, {"sending", false}}}}
            .dump();
    }
    // Looks the button up by its object name and gives null when nothing matches, so renaming a
    // button in the widget means changing the name here as well.
    QPushButton* child(const char* name) const { return view->findChild<QPushButton*>(name); }

    InvitationActions::Seams saved;
    std::unique_ptr<CircleMenu> menu;
    std::unique_ptr<InvitationActions> view;
    std::vector<std::string> copied;
    bool clipboardWorks = true;
    std::vector<std::string> joinedCodes;
    std::optional<Joined> joinAnswer;
    std::optional<std::string> joinProblem;
    int pairingCodes = 0;
    int closed = 0;
};

TEST_F(InvitationActionsTest, ACopiedCardLinkMovesToWaitingAndARefusedClipboardShowsTheLink) {
    signedIn();
    InvitationActions& view = actions();
    http.enqueue(200, card());
    child("copyLink")->click();
    // The click only starts the request. The reply waits for the loop, which is what makes the
    // working state visible here.
    EXPECT_TRUE(view.working());
    EXPECT_FALSE(view.doneButton().isEnabled()) << "everything is disabled while it works";
    loop.runPending();
    ASSERT_EQ(copied.size(), 1u);
    // The expected link has the fixed public address: substr(0, 0) takes nothing from
    // testing::base.
    EXPECT_EQ(copied[0], testing::base.substr(0, 0) + "https://fernlow.app/account/#invite=" + std::string(40, 'c'));
    EXPECT_EQ(view.feedback(), "Invitation copied Share privately. The first person to accept within 7 days becomes "
                               "your partner.");
    EXPECT_TRUE(view.sent());
    EXPECT_FALSE(view.working());

    // The recorder notes the text even when it reports failure, so copied.back() is the link that
    // could not be copied. The invitation still counts as sent because the link exists and is on
    // screen.
    clipboardWorks = false;
    http.enqueue(200, card(true));
    child("copyAgain")->click();
    loop.runPending();
    EXPECT_EQ(view.feedback(), copied.back()) << "the link itself, to copy by hand";
    EXPECT_TRUE(view.sent());
}

TEST_F(InvitationActionsTest, TheEmailButtonWantsAnotherAddress) {
    signedIn();
    InvitationActions& view = actions();
    view.setMethod(InvitationActions::Method::email);
    EXPECT_FALSE(view.emailButton().isEnabled());
    view.recipientField().setText("  EWE@example.org ");
    // The comparison trims and ignores case, so another spelling of the account's own address does
    // not enable the button.
    EXPECT_FALSE(view.emailButton().isEnabled()) << "not the account's own address";
    view.recipientField().setText(" Partner@Example.org\n");
    ASSERT_TRUE(view.emailButton().isEnabled());
    http.enqueue(200, card(true));
    view.emailButton().click();
    loop.runPending();
    EXPECT_EQ(body(1).value("email", ""), "partner@example.org");
    EXPECT_EQ(view.feedback(), "No pairing code is needed after you accept.");
    EXPECT_EQ(view.recipientField().text(), "");
}

TEST_F(InvitationActionsTest, FailuresReadTheirStatus) {
    const std::pair<int, std::string> table[] = {
        {400, "Enter your partner’s email, different from yours."},
        {403, "Use the invited address"},
        {404, "Invitation unavailable"},
        {409, "Pairing or invitation status changed. Please check again."},
        {429, "Too many attempts. Please try again later."},
        {502, "Email delivery failed. Try again shortly."},
        {500, "Unable to connect. Retry shortly."},
    };
    for (const auto& [status, text] : table)
        EXPECT_EQ(InvitationActions::failureText(circle::Pairing::Failure{status}.error()), text) << status;
    // An error without any HTTP status reads the same as a status that has no text of its own,
    // such as 500.
    EXPECT_EQ(InvitationActions::failureText(platform::httpError(platform::HttpFailure::cannotConnect)),
              "Unable to connect. Retry shortly.");

    signedIn();
    InvitationActions& view = actions();
    http.enqueue(404, "");
    // The second reply is for the access refresh that follows a failed invitation.
    http.enqueue(200, accessJson(std::nullopt));
    child("copyLink")->click();
    loop.runPending();
    EXPECT_EQ(view.feedback(), "Invitation unavailable");
    EXPECT_FALSE(view.sent());
    view.setMethod(InvitationActions::Method::code);
    EXPECT_EQ(view.feedback(), "") << "switching the picker clears the line";
}

TEST_F(InvitationActionsTest, TheEntryAcceptsLinksAndCodesOnly) {
    signedIn();
    InvitationActions& view = actions(true);
    // The view has not been shown yet, so isVisible() would be false for every child;
    // isVisibleTo() asks whether the button would appear with its parent.
    EXPECT_FALSE(child("copyLink")->isVisibleTo(&view)) << "joining hides the ways to invite";
    view.show();
    EXPECT_TRUE(view.entryFocused());

    view.entryField().setText("hello");
    EXPECT_FALSE(view.joinButton().isEnabled());
    // The Return key is a second way to join besides the disabled button, so it has to check the
    // entry too.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&view.entryField(), &enter);
    // The one request is the sync from signing in.
    EXPECT_EQ(sent(), 1u);
    EXPECT_EQ(view.feedback(), "") << "nothing happens for an entry that is neither";

    view.entryField().setText("  https://fernlow.app/account/#invite=" + QString::fromStdString(token40) + " ");
    ASSERT_TRUE(view.joinButton().isEnabled());
    http.enqueue(200, "{\"joined\":true}");
    // The join is followed by an access reply that reports the pair, which is what switches the
    // view to its paired state.
    http.enqueue(200, accessJson(true));
    view.joinButton().click();
    loop.runPending();
    EXPECT_EQ(body(1).value("token", ""), token40);
    EXPECT_TRUE(view.paired());
    EXPECT_FALSE(view.entryField().isVisibleTo(&view)) << "the paired state shows instead";
}

TEST_F(InvitationActionsTest, ACodeIsClaimedThroughTheHub) {
    signedIn();
    InvitationActions& view = actions();
    view.entryField().setText("123 456");
    joinProblem = "Leave your shared pasture first, then join the new one";
    http.enqueue(200, accessJson(std::nullopt));
    view.accept();
    loop.runPending();
    // The space typed in "123 456" is dropped before the code is passed on.
    EXPECT_EQ(joinedCodes, std::vector<std::string>{"123456"});
    EXPECT_EQ(view.feedback(), *joinProblem);
    EXPECT_EQ(body(sent() - 1).value("action", ""), "sync") << "a refused code refreshes the access";
    EXPECT_FALSE(view.working());

    // With neither an answer nor a problem the view falls back to its own text for a bad code.
    joinProblem.reset();
    http.enqueue(200, accessJson(std::nullopt));
    view.accept();
    loop.runPending();
    EXPECT_EQ(view.feedback(), "Invalid, used or expired pairing code.");

    joinAnswer = Joined::duo;
    // The refusals left the entry as it was, so accept() can run again without retyping. Success
    // clears it, and the next join needs the code set anew.
    view.accept();
    EXPECT_EQ(view.entryField().text(), "");
    EXPECT_EQ(closed, 0) << "a pair keeps the window";
    view.entryField().setText("123456");
    joinAnswer = Joined::pasture;
    view.accept();
    EXPECT_EQ(closed, 1) << "a relay group closes it";

    child("method-code")->click();
    child("pairingCode")->click();
    // The counter runs on through the test: 1 from joining the pasture, 1 from this button.
    EXPECT_EQ(closed, 2) << "the window closes before the code is made";
    EXPECT_EQ(pairingCodes, 1);
}

TEST_F(InvitationActionsTest, AReplyAfterAnAccountSwitchShowsNothing) {
    signedIn();
    InvitationActions& view = actions();
    // No reply is queued for this click, so the request stays open until answer() completes it
    // below.
    child("copyLink")->click();
    http.enqueue(200, "{}");
    commerce->setBusy(false);
    commerce->signOut();
    loop.runPending();
    // The invitation belongs to the account that has left, so its late reply must neither reach
    // the clipboard nor change the view.
    answer(200, card());
    EXPECT_FALSE(view.working());
    EXPECT_FALSE(view.sent());
    EXPECT_EQ(view.feedback(), "");
    EXPECT_TRUE(copied.empty());
}

TEST_F(InvitationActionsTest, TheWindowShowsTheAccountScreenUntilSignedInThenFreshActionsPerAccount) {
    make();
    auto window = makeInvitationWindow(menu.get(), true, commerce.get());
    EXPECT_EQ(window->windowTitle(), "Fernlow Brindo");
    auto* panel = dynamic_cast<InvitationPanel*>(window->findChild<QWidget*>("invitationPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(dynamic_cast<AccountScreen*>(panel->content()), nullptr);

    // The login is stored before start(), which restores it; the access reply queued next
    // completes the sign-in.
    keychain.put(item(), testing::loginJson());
    commerce->start();
    http.enqueue(200, accessJson(std::nullopt));
    loop.runPending();
    // The panel swaps its content whenever the account changes, so content() is asked again after
    // each change and earlier pointers are not used any more.
    auto* first = dynamic_cast<InvitationActions*>(panel->content());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->account(), "ewe@example.org");
    first->entryField().setText("typed");

    window->show();
    EXPECT_TRUE(first->entryFocused()) << "joining mode focuses the entry";
    auto* screenClose = window.get();
    first->doneButton().click();
    // Done hides the window without destroying it. The panel goes on following the account
    // meanwhile, as the sign-out below shows.
    EXPECT_FALSE(screenClose->isVisible());

    http.enqueue(200, "{}");
    commerce->signOut();
    loop.runPending();
    EXPECT_NE(dynamic_cast<AccountScreen*>(panel->content()), nullptr);
    http.enqueue(200, "{}");
    commerce->signIn("ram@example.org", "");
    loop.runPending();
    http.enqueue(200, testing::loginJson("ram@example.org"));
    http.enqueue(200, accessJson(std::nullopt));
    commerce->signIn("ram@example.org", "123456");
    loop.runPending();
    auto* second = dynamic_cast<InvitationActions*>(panel->content());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->account(), "ram@example.org");
    EXPECT_EQ(second->entryField().text(), "") << "another account starts fresh";

    // The close action outlives the window harmlessly.
    auto* done = &second->doneButton();
    window.reset();
    (void)done;
}

TEST_F(InvitationActionsTest, TheAccountLinkOpensAFreshSheetEachTime) {
    make();
    // Declared before the link that is given its address, so it is destroyed after it.
    QWidget host;
    AccountLink link(menu.get(), &host, commerce.get());
    link.button().click();
    ASSERT_TRUE(link.isOpen());
    auto* screen = dynamic_cast<AccountScreen*>(link.sheet()->findChild<QWidget*>("accountScreen"));
    ASSERT_NE(screen, nullptr);
    screen->addressField().setText("ewe@example.org");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(screen, &escape);
    EXPECT_FALSE(link.isOpen());
    link.button().click();
    ASSERT_TRUE(link.isOpen());
    auto* fresh = dynamic_cast<AccountScreen*>(link.sheet()->findChild<QWidget*>("accountScreen"));
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, screen);
    // The address typed into the first sheet does not carry over to the second.
    EXPECT_EQ(fresh->addressField().text(), "");
}

} // namespace
} // namespace fernlow::app
