/*
 * Exercises the account screen as a widget on top of a session with scripted HTTP replies. Text
 * set in a field or a key sent to it makes the screen call the session, the loop delivers the
 * reply, and the labels, buttons and phase are read back. The phases run from address to code to
 * signed in, and signing out returns to an empty address. The screen reads its busy, offline and
 * pending-code state from the session, and whether a pairing is stored from the menu, so both must
 * outlive it.
 */
#include "unit/App/Account/AccountFixture.h"

#include "App/Account/AccountScreen.h"
#include "App/Widgets/MeadowClose.h"
#include "App/Circle/CircleMenu.h"
#include "App/Widgets/FocusRing.h"
#include "unit/App/AppTestSupport.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QCoreApplication>

namespace fernlow::app {
namespace {

using testing::accessJson;
using testing::AccountFixture;
using testing::loginJson;

class AccountScreenTest : public AccountFixture {
protected:
    // The menu is a widget and needs the application object, which is why that is set up before
    // anything else.
    void SetUp() override {
        testing::application();
        AccountFixture::SetUp();
        menu = std::make_unique<CircleMenu>();
    }
    // The screen gets plain pointers to the menu and the session. The tests hold it in a local, so
    // it is gone before the fixture releases either of them.
    std::unique_ptr<AccountScreen> screen(AccountScreen::Options options = {}) {
        auto made = std::make_unique<AccountScreen>(menu.get(), std::move(options), nullptr, commerce.get());
        made->dismiss = [this] { ++dismissed; };
        return made;
    }
    // setText raises textChanged and not textEdited, so what the tests see here cannot depend on
    // the latter.
    void type(QLineEdit& field, const QString& text) {
        field.setText(text);
        loop.runPending();
    }
    // sendEvent delivers straight to the target before it returns, so the widget needs neither the
    // focus nor a visible window.
    static void press(QWidget* target, int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &down);
    }
    std::unique_ptr<CircleMenu> menu;
    int dismissed = 0;
};

TEST_F(AccountScreenTest, TheAddressCheckTakesOneAtAndADottedDomain) {
    make();
    auto view = screen();
    // White space at the ends is accepted, inside it is not. The domain needs a dot that is
    // neither its first nor its last character: x..y passes, while .example.org and example.org.
    // fail.
    const std::pair<const char*, bool> cases[] = {
        {"ewe@example.org", true},     {"  Ewe@Example.ORG \n", true}, {"a+b@x..y", true},
        {"ewe@example", false},        {"ewe@.example.org", false},    {"ewe@example.org.", false},
        {"@example.org", false},       {"ewe@@example.org", false},    {"e@we@example.org", false},
        {"e we@example.org", false},   {"ewe@exa\tmple.org", false},   {"", false},
    };
    for (const auto& [text, valid] : cases) {
        type(view->addressField(), QString::fromUtf8(text));
        EXPECT_EQ(view->validEmail(), valid) << text;
        EXPECT_EQ(view->submitButton().isEnabled(), valid) << text;
    }
}

TEST_F(AccountScreenTest, TheCodeFieldKeepsSixAsciiDigits) {
    EXPECT_EQ(AccountScreen::filteredCode("123 - 456"), "123456");
    // Full-width digits are digits in Unicode but not in ASCII, so all six are dropped and nothing
    // is left.
    EXPECT_EQ(AccountScreen::filteredCode(QString::fromUtf8("１２３４５６")), "");
    EXPECT_EQ(AccountScreen::filteredCode("1234567"), "123456");
    EXPECT_EQ(AccountScreen::filteredCode("12a3"), "123");
}

TEST_F(AccountScreenTest, AskingForACodeMovesToTheCodePhaseAndSigningInShowsTheAccount) {
    make();
    auto view = screen();
    type(view->addressField(), " Ewe@Example.org\n");
    http.enqueue(200, "{}");
    // Return in the address field submits like the button. The reply is queued first, since the
    // loop run below is what delivers it.
    press(&view->addressField(), Qt::Key_Return);
    loop.runPending();
    EXPECT_EQ(body(0).value("email", ""), "ewe@example.org");
    EXPECT_TRUE(view->enteringCode());
    EXPECT_EQ(view->focused(), AccountScreen::Field::code);
    EXPECT_EQ(view->titleLabel().text(), "Enter the code");
    EXPECT_EQ(view->findChild<QLabel*>("sentLine")->text(), "Code sent to ewe@example.org");
    // isHidden tells whether a widget was hidden explicitly. This screen is never shown, so
    // isVisible would be false for all its children.
    EXPECT_FALSE(view->noticeLabel().isHidden());
    EXPECT_FALSE(view->submitButton().isEnabled());

    // Without the dashes this is 1234567, seven digits, and the cut at six leaves 123456.
    type(view->codeField(), "12-34-56-7");
    EXPECT_EQ(view->codeField().text(), "123456");
    http.enqueue(401, "");
    view->submit();
    loop.runPending();
    EXPECT_EQ(view->codeField().text(), "") << "a refused code is cleared for another try";
    EXPECT_TRUE(view->enteringCode());
    EXPECT_EQ(view->noticeLabel().text(), "Invalid or expired code. Use the latest email.");

    type(view->codeField(), "654321");
    // A correct code takes two replies, the login and then the first sync of the new account.
    http.enqueue(200, loginJson());
    http.enqueue(200, accessJson(std::nullopt));
    view->submit();
    loop.runPending();
    EXPECT_TRUE(view->showsSignedIn());
    EXPECT_EQ(view->findChild<QLabel*>("accountAddress")->text(), "ewe@example.org");
    EXPECT_FALSE(view->findChild<QPushButton*>("invite")->isHidden());

    http.enqueue(200, "{}");
    view->findChild<QPushButton*>("signOut")->click();
    loop.runPending();
    EXPECT_FALSE(view->showsSignedIn());
    EXPECT_FALSE(view->enteringCode());
    EXPECT_EQ(view->addressField().text(), "");
}

TEST_F(AccountScreenTest, AReopenedScreenResumesThePendingCodeAndHidesItsNoticeUntilTheUserActs) {
    make();
    http.enqueue(200, "{}");
    // An empty code asks for one to be sent. The session, not a screen, remembers that it is
    // pending, so a screen made afterwards starts in the code phase.
    commerce->signIn("ewe@example.org", "");
    loop.runPending();
    auto view = screen();
    EXPECT_TRUE(view->enteringCode());
    EXPECT_EQ(view->addressField().text(), "ewe@example.org");
    EXPECT_TRUE(view->noticeLabel().isHidden()) << "a code is pending: the notice waits for the user";
    // Going back to the address keeps what was typed, so that it can be corrected.
    view->edit();
    EXPECT_FALSE(view->enteringCode());
    EXPECT_EQ(view->addressField().text(), "ewe@example.org");
    // The screen points at the session that make() is about to replace, so it has to go first.
    view.reset();

    // A notice with no code pending (the outcome of a browser sign-in) shows at once.
    make();
    browserOpens = false;
    commerce->signInFromWeb(*DesktopHandoff::make("com.quorrin.fernlow://signin/" + std::string(64, 'a')), [] {});
    auto fresh = screen();
    EXPECT_FALSE(fresh->noticeLabel().isHidden());
    EXPECT_EQ(fresh->noticeLabel().text(), "Can’t open the default browser. Sign in with email.");
    // The text need not be a valid address: one letter is enough to hide the notice.
    type(fresh->addressField(), "x");
    EXPECT_TRUE(fresh->noticeLabel().isHidden()) << "editing the address hides it";
}

TEST_F(AccountScreenTest, EscapeGoesBackInTheSettingsAndClosesElsewhere) {
    make();
    int backs = 0;
    // The options are positional: close, back, theme. A back action gives the screen its back
    // button and takes Escape; without one Escape dismisses.
    auto settings = screen({nullptr, [&] { ++backs; }, scene::Theme::golden()});
    ASSERT_NE(settings->backButton(), nullptr);
    press(settings.get(), Qt::Key_Escape);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(dismissed, 0);

    auto sheet = screen();
    EXPECT_EQ(sheet->backButton(), nullptr);
    press(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(dismissed, 1);

    int closed = 0;
    auto window = screen({[&] { ++closed; }, nullptr, scene::Theme::golden()});
    window->closeButton().click();
    EXPECT_EQ(closed, 1);
    // Still 1 from the sheet above: a close action of its own is used in place of dismiss.
    EXPECT_EQ(dismissed, 1);
}

TEST_F(AccountScreenTest, InviteAPartnerIsOfferedOnlyWithoutAStoredPairingAndClosesFirst) {
    signedIn();
    auto view = screen();
    ASSERT_TRUE(view->showsSignedIn());
    // dismiss merely counts here, so the view lives on and can still be examined.
    view->invitePartner();
    EXPECT_EQ(dismissed, 1) << "the screen has gone before the invitation opens";
    EXPECT_FALSE(view->findChild<QPushButton*>("invite")->isHidden());
    // The pairing the hub holds comes to the screen through the menu it is made with.
    CircleActions pairedActions = CircleActions::none();
    pairedActions.pairing = [] { return std::optional<circle::Pairing>(circle::Pairing{}); };
    CircleMenu pairedMenu(pairedActions);
    // Built by hand because screen() would pass the fixture's menu, which has no pairing.
    auto paired = std::make_unique<AccountScreen>(&pairedMenu, AccountScreen::Options{}, nullptr, commerce.get());
    EXPECT_TRUE(paired->findChild<QPushButton*>("invite")->isHidden());

    // The open view follows the session's busy flag and, below, a failed sync, without being made
    // again.
    commerce->setBusy(true);
    EXPECT_FALSE(view->findChild<QPushButton*>("signOut")->isEnabled());
    commerce->setBusy(false);
    http.enqueue(503, "");
    commerce->refresh();
    loop.runPending();
    EXPECT_FALSE(view->findChild<QLabel*>("offline")->isHidden());
}

// The screen's primary action and its close take the panel styles: the capsule follows a switch of the system
// appearance while the screen is open, and the close is the round panel close.
TEST_F(AccountScreenTest, TheActionFollowsTheAppearanceAndTheCloseIsThePanelClose) {
    auto shown = screen();
    QPalette light = shown->palette();
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    shown->setPalette(light);
    shown->resize(460, 420);
    shown->show();
    QCoreApplication::processEvents();
    auto* submit = shown->findChild<QPushButton*>("submit");
    ASSERT_NE(submit, nullptr);
    // No address has been typed, so the button is enabled by hand to sample its enabled look in
    // both palettes.
    submit->setEnabled(true);
    // Reads one pixel towards the left end at half the height: a picture of 200 by 40 is sampled
    // at (28, 20).
    const auto middle = [submit] {
        const QImage picture = submit->grab().toImage();
        return picture.pixelColor(8 + picture.width() / 10, picture.height() / 2);
    };
    const QColor before = middle();
    shown->setPalette(dark);
    QCoreApplication::processEvents();
    const QColor after = middle();
    EXPECT_NE(before.rgb(), after.rgb()) << "the capsule keeps the colours of the appearance it was made in";
    EXPECT_NE(dynamic_cast<MeadowClose*>(&shown->closeButton()), nullptr);
}

} // namespace
} // namespace fernlow::app

namespace fernlow::app {
namespace {

// The frameless text fields show where typing goes: their capsule is ringed while they have the focus, however it
// came, and a button is ringed only when the keyboard brought the focus to it.
TEST_F(AccountScreenTest, TheFocusedFieldsCapsuleAndATabbedButtonAreRinged) {
    make();
    auto view = screen();
    view->show();
    view->activateWindow();
    // Qt gives a widget the focus only in the active window, so the test waits for that before it
    // sets any.
    testing::runEventsUntil([&] { return view->isActiveWindow(); });
    FocusRing* ring = FocusRing::of(*view);
    ASSERT_NE(ring, nullptr);
    view->addressField().setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    QWidget* capsule = view->addressField().parentWidget();
    EXPECT_EQ(ring->target(), capsule) << "the ring goes round the field's capsule";
    // The capsule's rectangle is mapped into the view's coordinates, those of the ring, and has to
    // lie inside it.
    EXPECT_TRUE(ring->ring().contains(QRectF(capsule->mapTo(view.get(), QPoint(0, 0)), capsule->size())));

    type(view->addressField(), "ewe@example.org");
    ASSERT_TRUE(view->submitButton().isEnabled());
    view->submitButton().setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(ring->target(), nullptr) << "a click shows no ring on a button";
    // A widget that already has the focus gets no new focus event, so it is dropped first;
    // otherwise the Tab reason would never arrive.
    view->submitButton().clearFocus();
    view->submitButton().setFocus(Qt::TabFocusReason);
    EXPECT_EQ(ring->target(), &view->submitButton());
}

} // namespace
} // namespace fernlow::app
