/*
 * Drives the invitation card and the popover that holds it through their public methods, with the
 * test's own clock and event loop in place of real time. The card tests replace pairing and
 * copying with callbacks that record each call, so a test can check what was asked and give the
 * answer when it chooses. Time moves when a test advances the loop, which makes countdowns and
 * expiry exact. The placement tests work on plain rectangles, while the popover tests open a real
 * window, feed it lists and read back its size, its card and where the focus ring sits.
 */
#include "App/Widgets/FocusRing.h"
#include "App/Friends/InvitationCard.h"

#include "App/Friends/FriendCard.h"
#include "App/Friends/FriendsPopover.h"
#include "unit/App/Circle/ScriptedHub.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QAbstractButton>
#include <QLineEdit>

namespace fernlow::app {
namespace {

using testing::CircleTest;
using Face = InvitationCard::Face;
using Entry = FriendList::Invitation::Entry;

// inputFor gives the text to send and checkDraft the message to show. No row expects both, and an
// unfinished draft such as "123" expects neither, so a person still typing sees no error and sends
// nothing.
TEST(InvitationCardText, ChecksWhatIsTyped) {
    const std::string link = "https://fernlow.app/account#invite=" + std::string(40, 'e');
    struct Case {
        std::string draft;
        bool links;
        std::optional<std::string> input;
        std::optional<std::string> problem;
    };
    // Spaces and hyphens between digits are dropped, so "12 34-56" is sent as "123456". Full-width
    // digits do not count as digits. A link is passed on with its surrounding spaces, and where
    // links are not taken it is judged as a wrong code.
    const Case cases[] = {
        {"12 34-56", false, "123456", std::nullopt},
        {"1234567", false, std::nullopt, "Enter six digits"},
        {"12a", false, std::nullopt, "Enter six digits"},
        {"123", false, std::nullopt, std::nullopt},
        {"  - -", false, std::nullopt, std::nullopt},
        {"１２３４５６", false, std::nullopt, "Enter six digits"},
        {"https://fernlow.app/nope", true, std::nullopt, "Invitation unavailable"},
        {" " + link + " ", true, " " + link + " ", std::nullopt},
        {link, false, std::nullopt, "Enter six digits"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InvitationCard::inputFor(c.draft, c.links), c.input) << c.draft;
        EXPECT_EQ(InvitationCard::checkDraft(c.draft, c.links), c.problem) << c.draft;
    }
}

// The remaining time is rounded up: 299.2 seconds count as 300 and read "5:00", and 0.2 seconds
// still count as 1. Zero is therefore reached at the moment of expiry and not before. Minutes have
// no upper limit here: 700 seconds are 11 times 60 plus 40.
TEST(InvitationCardText, CountsDownInWholeSecondsRoundedUp) {
    EXPECT_EQ(InvitationCard::countdown(InvitationCard::remaining(299.2, 0)), "5:00");
    EXPECT_EQ(InvitationCard::countdown(InvitationCard::remaining(61, 0)), "1:01");
    EXPECT_EQ(InvitationCard::remaining(0.2, 0), 1);
    EXPECT_EQ(InvitationCard::remaining(10, 10), 0);
    EXPECT_EQ(InvitationCard::countdown(700), "11:40");
}

// The recording vectors belong to the fixture and are shared by the cards a test makes. The
// callbacks capture the fixture, so a card must not outlive it; cards held in a test body's locals
// are gone before the fixture is destroyed.
class InvitationCardTest : public CircleTest {
protected:
    // Builds a card with recording callbacks. The pairing callback stores its answer function
    // without calling it, so a request stays open until the test answers. Without the account flag
    // the hook is an empty function.
    std::unique_ptr<InvitationCard> card(FriendList::Invitation invitation, bool account = false) {
        return std::make_unique<InvitationCard>(
            invitation,
            [this](const std::string& text, std::function<void(std::optional<std::string>)> answer) {
                asked.push_back(text);
                answers.push_back(std::move(answer));
            },
            [this](const std::string& code) {
                copies.push_back(code);
                return copyWorks;
            },
            account ? InvitationCard::AccountPair([this](bool joining) { hooks.push_back(joining); })
                    : InvitationCard::AccountPair());
    }
    // The expiry is an absolute time counted from the fixture's start, so a negative argument
    // gives a code that has already expired.
    FriendList::Invitation withCode(double expiresIn) {
        FriendList::Invitation invitation;
        invitation.code = "246810";
        invitation.expires = start + expiresIn;
        return invitation;
    }

    std::vector<std::string> asked;
    std::vector<std::function<void(std::optional<std::string>)>> answers;
    std::vector<std::string> copies;
    std::vector<bool> hooks;
    bool copyWorks = true;
};

// Half a second left shows as 0:01 because of the rounding up. Advancing by that same half second
// brings the remainder to zero, and the card turns to its expired face by itself, with no update
// call.
TEST_F(InvitationCardTest, TheCodeCountsDownToExpired) {
    auto shown = card(withCode(0.5));
    EXPECT_EQ(shown->face(), Face::code);
    EXPECT_EQ(shown->heading(), "My invite code  0:01");
    loop.advance(0.5);
    EXPECT_EQ(shown->face(), Face::expired);
    EXPECT_EQ(shown->heading(), "Invite code expired");
    shown->newCode();
    EXPECT_EQ(asked, (std::vector<std::string>{""}));
}

TEST_F(InvitationCardTest, TheEntrySideIsAppliedOnArrivalAndOnChange) {
    // The code ran out one second before the start, so building the card with the invite entry is
    // enough to send a request.
    FriendList::Invitation past = withCode(-1);
    past.entry = Entry::invite;
    auto invite = card(past);
    EXPECT_EQ(asked.size(), 1u) << "an expired code is renewed at once";

    // The request from the card above would otherwise hide whether the join entry sends one too.
    asked.clear();
    FriendList::Invitation joining;
    joining.entry = Entry::join;
    auto join = card(joining);
    EXPECT_TRUE(join->entering());
    EXPECT_TRUE(asked.empty());

    auto plain = card(FriendList::Invitation{});
    EXPECT_FALSE(plain->entering());
    // The same entry side arrives through an update instead of the constructor. The callbacks can
    // be null since nothing here calls them.
    plain->update(joining, nullptr, nullptr, nullptr);
    EXPECT_TRUE(plain->entering());
}

TEST_F(InvitationCardTest, JoiningSendsTheDigitsAndAFailureStaysInTheCard) {
    auto shown = card(FriendList::Invitation{});
    shown->bottomAction();
    EXPECT_EQ(shown->face(), Face::join);
    EXPECT_EQ(shown->heading(), "Enter your friend’s code");
    shown->setDraft("12a");
    EXPECT_EQ(shown->heading(), "Enter six digits");
    EXPECT_FALSE(shown->canJoin());
    // Calling join directly, past the disabled state, must still send nothing while the draft is
    // wrong.
    shown->join();
    EXPECT_TRUE(asked.empty());
    shown->setDraft("12 34-56");
    EXPECT_FALSE(shown->problem());
    shown->join();
    ASSERT_EQ(asked, (std::vector<std::string>{"123456"}));
    // Answering with a text means failure: it becomes the heading, and the draft stays as typed,
    // separators included, although the cleaned digits were sent.
    answers.back()("Invalid, used or expired code.");
    EXPECT_EQ(shown->heading(), "Invalid, used or expired code.");
    EXPECT_EQ(shown->draft(), "12 34-56");

    // Busy: nothing is sent.
    FriendList::Invitation busy;
    // The draft still holds six good digits, so busy alone is what stops the joining.
    busy.busy = true;
    shown->update(busy, nullptr, nullptr, nullptr);
    EXPECT_FALSE(shown->canJoin());

    // Going back clears the text and the message.
    shown->update(FriendList::Invitation{}, nullptr, nullptr, nullptr);
    // The bottom action switches between the two sides: this call leaves the join side, and the
    // next one opens it again with an empty field.
    shown->bottomAction();
    EXPECT_FALSE(shown->entering());
    EXPECT_FALSE(shown->problem());
    shown->bottomAction();
    EXPECT_EQ(shown->draft(), "");
}

TEST_F(InvitationCardTest, CopiedTurnsBackAfterAMomentOrWithANewCode) {
    auto shown = card(withCode(300));
    shown->copyCode();
    EXPECT_EQ(copies, (std::vector<std::string>{"246810"}));
    EXPECT_TRUE(shown->copied());
    // The copied state still holds after 1.5 seconds and has ended by 1.7.
    loop.advance(1.5);
    EXPECT_TRUE(shown->copied());
    loop.advance(0.2);
    EXPECT_FALSE(shown->copied());
    shown->copyCode();
    // The digits are the same as before; the expiry moves from 300 to 400 seconds, and that update
    // ends the copied state without waiting for the timer.
    shown->update(withCode(400), nullptr, [](const std::string&) { return true; }, nullptr);
    EXPECT_FALSE(shown->copied());
    copyWorks = false;
    shown->update(withCode(400), nullptr, [this](const std::string& code) {
        copies.push_back(code);
        return copyWorks;
    }, nullptr);
    shown->copyCode();
    EXPECT_EQ(shown->heading(), "Couldn’t copy. Try again.");
}

// With a hook set, both actions go to it, with false for inviting and true for joining. The card
// then sends no pairing request and does not open its own code field.
TEST_F(InvitationCardTest, TheAccountHookTakesInviteAndJoin) {
    auto shown = card(FriendList::Invitation{}, true);
    shown->inviteAction();
    shown->bottomAction();
    EXPECT_EQ(hooks, (std::vector<bool>{false, true}));
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(shown->entering());
}

// The card at its size in the popover, as a person reads and types into it.
TEST_F(InvitationCardTest, TheJoinSideReadsInOneLineAndShowsWhatIsTyped) {
    FriendList::Invitation joining;
    joining.entry = Entry::join;
    auto shown = card(joining);
    shown->resize(254, 204);
    shown->show();
    // The pending layout work has to run first, or the heading's width and the field's picture
    // would be taken before the card is arranged.
    loop.runPending();
    QCoreApplication::sendPostedEvents();
    auto* heading = shown->findChild<QLabel*>("heading");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text().toStdString(), "Enter your friend’s code");
    EXPECT_FALSE(heading->wordWrap()) << "a heading in two lines loses its first one to the slot's height";
    // Measured in the label's own font, so a longer text or a larger font that no longer fits one
    // line fails here.
    EXPECT_LE(QFontMetrics(heading->font()).horizontalAdvance(heading->text()), heading->contentsRect().width());

    auto* field = shown->findChild<QLineEdit*>("codeField");
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisible());
    const QImage empty = field->grab().toImage();
    field->setFocus();
    // Each character is turned into its key code by its distance from '0', so '1' becomes
    // Qt::Key_1.
    for (const char digit : std::string("123")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (digit - '0'), Qt::NoModifier, QString(QChar(digit)));
        QCoreApplication::sendEvent(field, &press);
    }
    EXPECT_EQ(field->text().toStdString(), "123");
    EXPECT_NE(field->grab().toImage(), empty) << "the typed digits are drawn";

    // A message takes the slot in up to two lines of the smaller size.
    shown->setDraft("12a");
    EXPECT_EQ(heading->text().toStdString(), "Enter six digits");
    EXPECT_TRUE(heading->wordWrap());
}

TEST(FriendsPopoverPlace, HangsUnderTheIconInsideTheScreen) {
    const QRect screen(0, 0, 1200, 800);
    // Centred under the icon: 600 minus half of 214 is 493. The height is 133 for a card of 128,
    // so the frame is 5 taller than the card.
    EXPECT_EQ(FriendsPopover::place({214, 128}, QPoint(600, 24), screen), QRect(493, 24, 214, 133));
    // Centred, the frame would reach 1302. It is pushed back to end 6 short of the screen's edge
    // at 1200. QRect::right() is one less than left plus width, hence the added 1.
    EXPECT_EQ(FriendsPopover::place({214, 128}, QPoint(1195, 24), screen).right() + 1, 1194);
    EXPECT_EQ(FriendsPopover::place({214, 128}, QPoint(2, 24), screen).left(), 6);
    // A tray at the bottom: the popover stands over the icon.
    EXPECT_EQ(FriendsPopover::place({214, 128}, QPoint(600, 790), screen).bottom() + 1, 790);
}

// A bottom tray takes the screen's lower edge out of the visible frame, and the icon sits in it: the card stands
// over the tray, inside the visible frame, and leaves the icon free for the click that closes it.
TEST(FriendsPopoverPlace, StandsOverABottomTrayInsideTheVisibleFrame) {
    const QRect visible(0, 0, 1200, 760);
    // All three icon positions lie below the visible frame's edge at 760, so standing on the
    // icon's own edge would not be enough: the frame has to be held to 760.
    for (const int iconBottom : {799, 790, 761}) {
        const QRect placed = FriendsPopover::place({254, 204}, QPoint(600, iconBottom), visible);
        EXPECT_LE(placed.bottom() + 1, 760) << iconBottom;
        EXPECT_GE(placed.top(), 0) << iconBottom;
    }
}

// Adds nothing to its base but gives these tests their own suite name. The unnamed namespace
// reopened at the end of the file is the same one, so the test there uses this same class.
class FriendsPopoverTest : public CircleTest {};

TEST_F(FriendsPopoverTest, GrowsWithTheListAndKeepsTheInvitationTyping) {
    FriendsPopover popover;
    std::vector<bool> visible;
    popover.onVisibilityChange = [&](bool shown) { visible.push_back(shown); };
    popover.signedIn = [] { return false; };
    FriendList one;
    one.friends.resize(1);
    popover.show(one, QPoint(400, 20));
    EXPECT_TRUE(popover.isShown());
    EXPECT_EQ(popover.frame().size(), QSize(214, 133));
    FriendList five;
    five.friends.resize(5);
    for (int i = 0; i < 5; ++i) five.friends[i].id = std::to_string(i);
    popover.update(five);
    EXPECT_EQ(popover.frame().size(), QSize(328, 261));
    EXPECT_EQ(popover.card().cellCount(), 5);

    FriendList invitation;
    invitation.invitation = FriendList::Invitation{};
    popover.update(invitation);
    InvitationCard* card = popover.card().invitationCard();
    ASSERT_TRUE(card);
    card->bottomAction();
    card->setDraft("12");
    invitation.invitation->busy = true;
    popover.update(invitation);
    // The same pointer shows that the update kept the existing card. A rebuilt one would lose the
    // half-typed code.
    EXPECT_EQ(popover.card().invitationCard(), card);
    EXPECT_EQ(card->draft(), "12");

    popover.close();
    EXPECT_FALSE(popover.isShown());
    // One call for opening and one for closing; the updates between them report nothing. An update
    // after closing does not open the popover again.
    EXPECT_EQ(visible, (std::vector<bool>{true, false}));
    popover.update(five);
    EXPECT_FALSE(popover.isShown());
}

TEST_F(FriendsPopoverTest, TheCardAsksThePopoverOnlyWhileItCanPair) {
    FriendsPopover popover;
    popover.signedIn = [] { return false; };
    std::vector<std::string> asked;
    popover.onPair = [&](const std::string& text, std::function<void(std::optional<std::string>)> answer) {
        asked.push_back(text);
        // Answers inside the call itself, so the card must cope with a reply that arrives before
        // its request has returned.
        answer(std::nullopt);
    };
    FriendList list;
    list.invitation = FriendList::Invitation{};
    popover.show(list, QPoint(400, 20));
    popover.card().invitationCard()->inviteAction();
    EXPECT_EQ(asked, (std::vector<std::string>{""}));
    list.invitation->busy = true;
    popover.update(list);
    popover.card().invitationCard()->newCode();
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(FriendsPopoverTest, CopiesOnlyTheShownCodeWhileItIsGoodAndOffersTheAccountOnlyWhenSignedIn) {
    FriendsPopover popover;
    bool signedIn = false;
    popover.signedIn = [&] { return signedIn; };
    std::vector<bool> hooks;
    popover.onAccountPair = [&](bool joining) { hooks.push_back(joining); };
    FriendList list;
    list.invitation = FriendList::Invitation{};
    list.invitation->code = "135790";
    list.invitation->expires = start + 3;
    popover.show(list, QPoint(400, 20));
    InvitationCard* card = popover.card().invitationCard();
    card->copyCode();
    EXPECT_TRUE(card->copied());
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "135790");
    // Moves exactly to the expiry, where the remaining time is zero and the code no longer counts
    // as good.
    loop.advance(3);
    // A different text replaces the code copied above, so a second copy could not go unnoticed.
    QGuiApplication::clipboard()->setText("kept");
    card->copyCode();
    EXPECT_FALSE(card->copied());
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "kept");

    // The hook is set, but nobody is signed in, so it must not be called.
    card->inviteAction();
    EXPECT_TRUE(hooks.empty());
    popover.close();
    signedIn = true;
    popover.show(list, QPoint(400, 20));
    // The card is fetched anew after reopening; the pointer taken before the popover closed is not
    // used again.
    popover.card().invitationCard()->inviteAction();
    EXPECT_EQ(hooks, (std::vector<bool>{false}));
    // A card that takes links does the joining itself.
    popover.close();
    list.invitation->acceptsLinks = true;
    popover.show(list, QPoint(400, 20));
    popover.card().invitationCard()->bottomAction();
    // The count stays at the one earlier call although the person is signed in: acceptsLinks makes
    // the card open its own field.
    EXPECT_EQ(hooks.size(), 1u);
    EXPECT_TRUE(popover.card().invitationCard()->entering());
}

TEST_F(FriendsPopoverTest, TenFriendsScrollAndNineDoNot) {
    FriendCard card;
    FriendList list;
    list.friends.resize(9);
    for (int i = 0; i < 9; ++i) list.friends[i].id = std::to_string(i);
    card.show(list, nullptr, nullptr, nullptr);
    EXPECT_FALSE(card.scrolls());
    // The tenth friend is the first to need scrolling, and showing the list again on the same card
    // is enough to switch it on.
    list.friends.push_back({"9", "Tenth", {}, FriendList::Status::offline});
    card.show(list, nullptr, nullptr, nullptr);
    EXPECT_TRUE(card.scrolls());
    EXPECT_EQ(card.size(), QSize(328, 384));
}

} // namespace
} // namespace fernlow::app

namespace fernlow::app {
namespace {

// In the popover, the code field that takes the typing is ringed, and so is a button Tab reaches.
TEST_F(FriendsPopoverTest, TheFieldThatTakesTheTypingAndATabbedButtonAreRinged) {
    FriendsPopover popover;
    popover.signedIn = [] { return false; };
    FriendList invitation;
    invitation.invitation = FriendList::Invitation{};
    popover.show(invitation, QPoint(400, 20));
    QWidget* window = popover.card().window();
    // Qt gives a widget the keyboard focus once its window is active, so the focus steps below
    // wait for that and for the card to stand at full size.
    testing::runEventsUntil([&] { return window->isActiveWindow() && popover.unfolding() == 1; });
    FocusRing* ring = FocusRing::of(*window);
    ASSERT_NE(ring, nullptr);
    InvitationCard* card = popover.card().invitationCard();
    ASSERT_TRUE(card);
    card->bottomAction();
    QLineEdit* field = card->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    field->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(ring->target(), field);
    QAbstractButton* button = nullptr;
    // Hidden or disabled buttons cannot take the focus, so they are passed over; the last one that
    // fits is used.
    for (QAbstractButton* found : card->findChildren<QAbstractButton*>()) {
        if (found->isVisibleTo(window) && found->isEnabled()) button = found;
    }
    ASSERT_TRUE(button);
    // The reason is part of the focus event, and Tab is the one that stands for keyboard movement.
    button->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(ring->target(), button);
    popover.close();
}

} // namespace
} // namespace fernlow::app
