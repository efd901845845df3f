/*
 * Tests the companion panel as a whole, driving it with clicks, key presses and a clock that moves
 * by hand. The fixture keeps the pasture, the week and the last-seen times as plain fields, and
 * the panel reads them through callbacks. A test therefore changes a field, then calls refresh()
 * or advances the loop, and then looks at the widgets. What the panel starts comes back in the
 * fixture's lists of actions and pokes. Refreshes on the clock need a shown panel, so tests that
 * rely on them call show() first.
 */
#include "unit/App/AppTestSupport.h"

#include "App/Account/AccountLink.h"
#include "App/Companion/ActivityCard.h"
#include "App/Companion/AloneCard.h"
#include "App/Circle/CircleMenu.h"
#include "App/Companion/CompanionInvitationCard.h"
#include "App/Companion/CompanionLabel.h"
#include "App/Companion/CompanionPanel.h"
#include "App/Companion/CompanionSharingMenu.h"
#include "App/Companion/CompanionWeek.h"
#include "App/PanelModel/PasturePanel.h"
#include "App/Widgets/FocusRing.h"
#include "App/Portraits/SheepPortraitPainter.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/ScriptedDesktopProbe.h"
#include "Platform/ScriptedSystemEvents.h"
#include "Scene/Settings/Settings.h"
#include "Scene/Settings/WallpaperUsage.h"
#include "Wallpaper/Hosting/Screen/ScreenList.h"
#include "Wallpaper/Hosting/Controller/WallpaperController.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace fernlow::app {
namespace {

using circle::CircleMember;
using Mode = CompanionPasture::Mode;
using Day = scene::CompanionDays::Day;

// Presence and mood stay at their defaults, which the status tests below see as "Calm"; a test
// that needs another value sets it on the snapshot's member afterwards.
CircleMember member(std::string id, std::string name) {
    CircleMember m;
    m.id = std::move(id);
    m.name = std::move(name);
    m.updated = 0;
    return m;
}

// A panel over a pasture, a week and a clock the test sets; every operation it starts is written down.
class CompanionPanelTest : public ::testing::Test {
protected:
    // The order matters: Qt needs its application object before a widget can be made, and the
    // manual loop becomes the main one before the controller, model and panel that run under it
    // are built.
    CompanionPanelTest() : loop(now0) {
        testing::application();
        platform::RunLoop::setMain(&loop);
        SheepPortraitPainter::setRenderer(nullptr);
        wallpaper::WallpaperController::Services services = screenless.services(loop, &usage);
        controller = std::make_unique<wallpaper::WallpaperController>(settings, std::move(services));
        menu = std::make_unique<CircleMenu>();
        model = std::make_unique<PasturePanel>(settings, *controller, *menu);
        model->perform = [this](const PasturePanel::Action& action) { actions.push_back(action); };
        // Index 0 is Dec 18 and index 6 is Dec 24, the newest day. The ids are local midnights, so
        // they move with the machine's time zone; tests compare them with days[i].id instead of
        // fixed numbers.
        for (int i = 0; i < 7; ++i) {
            days[static_cast<std::size_t>(i)].id =
                static_cast<double>(QDateTime(QDate(2026, 12, 18 + i), QTime(0, 0)).toSecsSinceEpoch());
        }
    }
    // The panel goes before the model it refers to, and both go while the manual loop is still the
    // main one. Left to the members' reverse order of destruction, the panel would outlive
    // pasture, days and seen, which its callbacks read.
    ~CompanionPanelTest() override {
        panel.reset();
        model.reset();
        platform::RunLoop::setMain(nullptr);
    }

    CompanionServices services() {
        CompanionServices s;
        // The lambda returns a copy, so a later edit of the field reaches the panel when it asks
        // again, not before. This is why tests call refresh() or let a tick pass after an edit.
        s.pasture = [this] { return pasture; };
        s.week = [this](double) { return days; };
        // The time the panel passes in is ignored: the week is the same seven days until a test
        // edits them.
        s.lastSeen = [this](std::string_view key) -> std::optional<double> {
            // The map is looked up by companion key, such as "key-p", not by member id. A key
            // without an entry gives nullopt, which sends the status line on to the hub's last
            // report.
            const auto found = seen.find(std::string(key));
            if (found == seen.end()) return std::nullopt;
            return found->second;
        };
        s.now = [this] { return loop.clock().now(); };
        s.counters = &store;
        s.poke = [this](const std::string& id) { pokes.push_back(id); };
        return s;
    }

    // The width goes in twice, to the panel's own layout choice and to the widget's real size, so
    // that the two agree. A second call replaces the panel, and references returned earlier are
    // then dangling.
    CompanionPanel& make(double width) {
        panel = std::make_unique<CompanionPanel>(*model, width, services());
        panel->resize(static_cast<int>(width), 600);
        return *panel;
    }

    // A pair with its partner "p" online.
    void pair() {
        // Two namespaces meet here: onlineCompanions holds keys ("key-p") while peers holds member
        // ids ("p"), and companionKeys maps the one to the other. Values are assigned, not
        // appended, so calling this again in the same test gives the same pair.
        pasture.mode = Mode::play;
        pasture.connected = true;
        pasture.connectionState = circle::ConnectionState::connected;
        pasture.snapshot.me = "me";
        pasture.snapshot.members = {member("me", "Me"), member("p", "Pat")};
        pasture.companionKeys = {{"p", "key-p"}};
        pasture.onlineCompanions = {"key-p"};
        pasture.peers = {"p"};
    }

    static constexpr double now0 = 1798113600; // 2026-12-24 12:00 UTC
    // Declaration order is construction order: settings needs store, and usage needs both store
    // and the loop's clock, so loop and store have to come first.
    platform::ManualRunLoop loop;
    platform::MemoryDefaults store;
    scene::Settings settings{store};
    scene::WallpaperUsage usage{store, loop.clock()};
    testing::ScreenlessDesktop screenless;
    std::unique_ptr<wallpaper::WallpaperController> controller;
    std::unique_ptr<CircleMenu> menu;
    std::unique_ptr<PasturePanel> model;
    std::unique_ptr<CompanionPanel> panel;
    // These fields are declared after the panel and so would be destroyed before it; the
    // destructor's explicit reset keeps the callbacks from reading them too late.
    CompanionPasture pasture;
    std::vector<Day> days = std::vector<Day>(7);
    std::map<std::string, double> seen;
    std::vector<PasturePanel::Action> actions;
    std::vector<std::string> pokes;
};

TEST_F(CompanionPanelTest, AloneShowsTheAloneCardAndThePreviewComesAndGoes) {
    CompanionPanel& p = make(700);
    ASSERT_NE(p.aloneCard(), nullptr);
    EXPECT_EQ(p.shownCompanions().front().status, "Dress my sheep");
    EXPECT_EQ(p.shownCompanions().front().id, "local");
    p.aloneCard()->dressButton().click();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].kind, PasturePanel::Action::Kind::dress);

    ASSERT_NE(p.groupPreview(), nullptr);
    p.groupPreview()->click();
    EXPECT_TRUE(model->showingExample());
    EXPECT_EQ(p.aloneCard(), nullptr);
    ASSERT_NE(p.teamTitle(), nullptr);
    EXPECT_EQ(p.teamTitle()->text(), "Group preview");
    // One label for the user's own sheep and three for the example friends, which is enough to
    // bring the portraits down to 41.
    ASSERT_EQ(p.labels().size(), 4u);
    EXPECT_EQ(p.labels()[0]->portraitSize(), 41);
    EXPECT_EQ(p.shownCompanions()[0].status, "Calm");
    // The example week stands in for the real one: its newest day is always 138 minutes.
    EXPECT_EQ(p.shownWeek().back().active, 138 * 60);
    EXPECT_EQ(p.shownWeek().back().id, days.back().id);
    ASSERT_NE(p.week(), nullptr);
    EXPECT_EQ(p.week()->inputs().person.id, "may");
    EXPECT_TRUE(p.week()->inputs().example);
    // Example friends offer no nudge.
    EXPECT_EQ(p.labels()[1]->contextMenuPolicy(), Qt::DefaultContextMenu);

    ASSERT_NE(p.exitPreview(), nullptr);
    p.exitPreview()->click();
    EXPECT_FALSE(model->showingExample());
    EXPECT_NE(p.aloneCard(), nullptr);
}

TEST_F(CompanionPanelTest, AloneCardKeepsItsTipOverRefreshesUntilTheSceneChanges) {
    CompanionPanel& p = make(700);
    // Without show() the two advances below would refresh nothing, and the test would pass without
    // a rebuild ever taking place.
    p.show();
    p.aloneCard()->nextTip().click();
    loop.advance(CompanionPanel::refreshInterval);
    days[6].active = 600; // a change that rebuilds the card
    loop.advance(CompanionPanel::refreshInterval);
    ASSERT_NE(p.aloneCard(), nullptr);
    EXPECT_EQ(p.aloneCard()->page(), 1);
    // The tips belong to the scene, so choosing another theme starts them over at page 0, whereas
    // the rebuild above kept page 1.
    model->select(scene::Theme::offered()[2]);
    EXPECT_EQ(p.aloneCard()->page(), 0);
}

// The ten-second refresh runs only while the panel can be seen: hidden by itself or with its window, it reads
// nothing on the clock's ticks, and shown again it reads at once, before any tick.
TEST_F(CompanionPanelTest, RefreshesOnTheClockOnlyWhileShownAndAtOnceWhenShownAgain) {
    // Both ways of becoming invisible have to stop the clock's reads: hiding the panel itself, and
    // hiding the window while the panel is not hidden on its own account.
    const struct {
        const char* name;
        bool hideTheWindow;
    } cases[] = {{"the panel hidden", false}, {"its window hidden", true}};
    for (const auto& c : cases) {
        days[6].active = 0;
        QWidget window;
        panel = std::make_unique<CompanionPanel>(*model, 700, services(), &window);
        CompanionPanel& p = *panel;
        // Reads the week the panel holds now, not the fixture's. The fixture's value climbs 0,
        // 600, 1200, 1800, so each expected number tells which read the panel has last made.
        const auto shownActive = [&p] { return p.shownWeek().back().active; };
        EXPECT_FALSE(p.refreshesOnItsOwn()) << c.name << ": made hidden";
        days[6].active = 600;
        loop.advance(3 * CompanionPanel::refreshInterval);
        EXPECT_EQ(shownActive(), 0) << c.name << ": a panel never shown reads on no tick";

        window.show();
        EXPECT_EQ(shownActive(), 600) << c.name << ": shown, it reads at once";
        EXPECT_TRUE(p.refreshesOnItsOwn()) << c.name;
        days[6].active = 1200;
        loop.advance(CompanionPanel::refreshInterval);
        EXPECT_EQ(shownActive(), 1200) << c.name << ": shown, it reads on the tick";

        if (c.hideTheWindow) window.hide();
        else p.hide();
        EXPECT_FALSE(p.refreshesOnItsOwn()) << c.name;
        days[6].active = 1800;
        // Three intervals instead of one, so that a tick that was merely late would show as well.
        // The panel must still hold 1200 although the fixture already says 1800.
        loop.advance(3 * CompanionPanel::refreshInterval);
        EXPECT_EQ(shownActive(), 1200) << c.name << ": hidden, it reads on no tick";

        if (c.hideTheWindow) window.show();
        else p.show();
        EXPECT_EQ(shownActive(), 1800) << c.name << ": shown again, it reads at once";
        EXPECT_TRUE(p.refreshesOnItsOwn()) << c.name;
        // The window is also the panel's Qt parent and would delete it as a child. Resetting the
        // pointer first, while the window still lives, prevents a second deletion.
        panel.reset();
    }
}

TEST_F(CompanionPanelTest, PairWaitingForThePartnerShowsTheCodeAndTheWaitingCard) {
    pasture.mode = Mode::play;
    pasture.pendingInvitation = true;
    // The code runs out 120 seconds after the loop's current time, so it is still valid when the
    // panel is built.
    pasture.pairing = CompanionPasture::PairingCode{"123456", now0 + 120};
    CompanionPanel& p = make(700);
    ASSERT_NE(p.invitationCard(), nullptr);
    EXPECT_EQ(p.invitationCard()->code().text(), "123456");
    // The snapshot has no members yet, so there is a single label, and it gets the large 99
    // portrait.
    ASSERT_EQ(p.labels().size(), 1u);
    EXPECT_EQ(p.labels()[0]->portraitSize(), 99);
    EXPECT_FALSE(p.gridHorizontal());
    ASSERT_NE(p.waitingCard(), nullptr);
    EXPECT_EQ(p.waitingCard()->findChild<QLabel*>("waitingStatus")->text().toStdString(),
              circle::title(circle::ConnectionState::pairing));
    EXPECT_EQ(p.connectionLine(), nullptr);
    EXPECT_EQ(p.teamTitle()->text(), "Companions");
    ASSERT_NE(p.sharingMenu(), nullptr);
    EXPECT_TRUE(p.sharingMenu()->manages());

    // A code without an expiry date shows no card.
    pasture.pairing = CompanionPasture::PairingCode{"123456", std::nullopt};
    p.refresh();
    EXPECT_EQ(p.invitationCard(), nullptr);
}

TEST_F(CompanionPanelTest, GridLayoutFollowsWidthAndCount) {
    pair();
    // 599 and 600 lie on the two sides of the layout's threshold: below it the panel stacks and
    // the pair sits side by side in two columns, from 600 on the pair stands in one column.
    CompanionPanel& p = make(599);
    EXPECT_TRUE(p.stackedLayout());
    EXPECT_TRUE(p.gridHorizontal());
    EXPECT_EQ(p.gridColumns(), 2);
    EXPECT_EQ(p.gridRowSpacing(), 10);
    EXPECT_EQ(p.labels()[0]->portraitSize(), 58);
    p.setPanelWidth(600);
    EXPECT_FALSE(p.stackedLayout());
    EXPECT_FALSE(p.gridHorizontal());
    EXPECT_EQ(p.gridColumns(), 1);

    pasture.mode = Mode::relay;
    // With "me" and "p" this makes five members. Four columns hold the first four labels and the
    // fifth wraps to a second row, with tighter spacing and smaller portraits than the pair had.
    for (const char* id : {"a", "b", "c"}) pasture.snapshot.members.push_back(member(id, id));
    p.setPanelWidth(500);
    ASSERT_EQ(p.labels().size(), 5u);
    EXPECT_EQ(p.gridColumns(), 4);
    EXPECT_EQ(p.gridRowSpacing(), 6);
    EXPECT_EQ(p.labels()[4]->portraitSize(), 41);
}

TEST_F(CompanionPanelTest, StatusLinesFollowPresenceTouchesAndTheLink) {
    pair();
    circle::Touch touch;
    touch.from = "p";
    // 23 h 59 min is 86340 seconds, one minute short of a day, so the touch still counts as
    // recent. The loop below tries 86400, exactly a day, which no longer does.
    touch.last = now0 - (23 * 3600 + 59 * 60);
    pasture.incoming = std::vector<circle::Touch>{touch};
    CompanionPanel& p = make(700);
    const std::string recent = p.shownCompanions()[1].recent.value_or("");
    // The suffix alone is fixed here; the full text is then used to check that the status line
    // repeats it word for word after "Online · ".
    EXPECT_TRUE(recent.ends_with(" tapped")) << recent;
    EXPECT_EQ(p.shownCompanions()[1].status, "Online · " + recent);
    EXPECT_FALSE(p.shownCompanions()[1].dim);
    // A day old or older, or from the future, it is not described, and the mood stands in.
    for (double last : {now0 - 86400, now0 + 5}) {
        touch.last = last;
        pasture.incoming = std::vector<circle::Touch>{touch};
        p.refresh();
        EXPECT_FALSE(p.shownCompanions()[1].recent.has_value());
        EXPECT_EQ(p.shownCompanions()[1].status, "Online · Calm");
    }
    // Away and online: in a pair still "Online"; in an iCloud pasture the presence, not dimmed.
    pasture.snapshot.members[1].presence = CircleMember::Presence::away;
    // The touch left over from the loop lies five seconds in the future, so it stays undescribed
    // and does not disturb the presence lines that follow.
    p.refresh();
    EXPECT_EQ(p.shownCompanions()[1].status, "Online · Calm");
    pasture.mode = Mode::cloud;
    p.refresh();
    EXPECT_EQ(p.shownCompanions()[1].status, "Away");
    EXPECT_FALSE(p.shownCompanions()[1].dim);
    // Reconnecting: the connection state, dimmed.
    pasture.reconnecting = true;
    pasture.connectionState = circle::ConnectionState::reconnecting;
    p.refresh();
    EXPECT_EQ(p.shownCompanions()[1].status, "Reconnecting");
    EXPECT_TRUE(p.shownCompanions()[1].dim);
    // Offline in a group: last seen from the record of days, else the hub's last report.
    pasture.reconnecting = false;
    pasture.mode = Mode::relay;
    pasture.connected = true;
    // Both records have to be emptied: one is kept by key and the other by id, and either could
    // still mark the friend as online.
    pasture.onlineCompanions.clear();
    pasture.peers.clear();
    pasture.snapshot.members[1].presence = CircleMember::Presence::active;
    // 2520 seconds are 42 minutes. The entry is under the key "key-p", whereas lastReports below
    // is under the id "p".
    seen["key-p"] = now0 - 2520;
    p.refresh();
    EXPECT_EQ(p.shownCompanions()[1].status, "Last seen 42 min. ago");
    seen.clear();
    pasture.lastReports = {{"p", now0 - 7200}};
    p.refresh();
    EXPECT_EQ(p.shownCompanions()[1].status, "Last seen 2 hr. ago");
    // With neither a day record nor a report left, there is no time to name and the line falls
    // back to plain "Offline".
    pasture.lastReports.clear();
    p.refresh();
    EXPECT_EQ(p.shownCompanions()[1].status, "Offline");
}

TEST_F(CompanionPanelTest, SelectingFriendsAndDays) {
    pair();
    pasture.snapshot.members.push_back(member("q", "Quinn"));
    pasture.companionKeys["q"] = "key-q";
    CompanionPanel& p = make(700);
    ASSERT_TRUE(p.selectedCompanion());
    EXPECT_EQ(p.selectedCompanion()->id, "p") << "the first friend by default";
    // Label 0 is the user, 1 is "p" and 2 is "q". The selection stores the friend's key, not the
    // id, and stays unset until a click, even though a first friend is already shown.
    p.labels()[2]->click();
    EXPECT_EQ(p.selection(), "key-q");
    EXPECT_EQ(p.selectedCompanion()->id, "q");
    EXPECT_FALSE(p.showingDetails());
    // A second click on the selected friend opens the day's details instead.
    p.labels()[2]->click();
    EXPECT_TRUE(p.showingDetails());
    EXPECT_EQ(p.selection(), "key-q");
    p.setShowingDetails(false);

    // Index 2 is Dec 18 plus two days, hence "Dec 20" in the metrics. Choosing the newest day,
    // index 6, stores nullopt instead of its id, so "today" is the absence of a chosen date.
    p.week()->dayButtons()[2]->click();
    EXPECT_EQ(p.selectedDate(), days[2].id);
    EXPECT_EQ(p.week()->inputs().day.id, days[2].id);
    ASSERT_NE(p.metrics(), nullptr);
    EXPECT_EQ(p.metrics()->periodTitle(0), "Dec 20");
    p.week()->dayButtons()[6]->click();
    EXPECT_EQ(p.selectedDate(), std::nullopt);

    // In a pair the nudge waits for the friend on the live link.
    EXPECT_FALSE(p.week()->inputs().canNudge) << "q is not on the link";
    p.labels()[1]->click();
    EXPECT_TRUE(p.week()->inputs().canNudge);
    // The poke carries the member id "p", although the selection just made is held as "key-p".
    p.week()->poke();
    EXPECT_EQ(pokes, (std::vector<std::string>{"p"}));

    // A selection that no longer matches anyone stays, and the first friend is shown.
    pasture.snapshot.members.pop_back();
    pasture.snapshot.members.pop_back();
    pasture.snapshot.members.push_back(member("r", "Rae"));
    p.refresh();
    EXPECT_EQ(p.selection(), "key-p");
    EXPECT_EQ(p.selectedCompanion()->id, "r");
}

TEST_F(CompanionPanelTest, LeavingThePastureEndsThePreviewAndForgetsTheSelection) {
    CompanionPanel& p = make(700);
    p.show();
    model->setShowingExample(true);
    p.labels()[2]->click();
    EXPECT_EQ(p.selection(), "ash");
    // Leaving mode off is noticed on the next read of the pasture, here the clock's tick. That
    // read has to drop the key "ash" too, since it names an example friend who is not in the real
    // pasture.
    pair();
    loop.advance(CompanionPanel::refreshInterval);
    EXPECT_FALSE(model->showingExample());
    EXPECT_EQ(p.selection(), std::nullopt);
    EXPECT_EQ(p.teamTitle()->text(), "Companions");
}

TEST_F(CompanionPanelTest, ConnectionLineShowsWhileThePairsLinkIsDown) {
    pair();
    pasture.connected = false;
    pasture.connectionState = circle::ConnectionState::connecting;
    CompanionPanel& p = make(700);
    ASSERT_NE(p.connectionLine(), nullptr);
    EXPECT_EQ(p.connectionLine()->text(), "Connecting");
    EXPECT_TRUE(p.shownCompanions()[1].dim);
    pasture.connected = true;
    pasture.connectionState = circle::ConnectionState::connected;
    p.refresh();
    EXPECT_EQ(p.connectionLine(), nullptr);
}

TEST_F(CompanionPanelTest, BusyDisablesThePanelAndTheProblemShows) {
    pasture.busy = true;
    pasture.problem = "A shared pasture holds six people at most";
    CompanionPanel& p = make(700);
    EXPECT_NE(p.findChild<QWidget*>("companionBusy"), nullptr);
    const auto* problem = p.findChild<QLabel*>("companionProblem");
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(problem->text().toStdString(), *pasture.problem);
    // isEnabledTo(&p) leaves the panel's own state out of the question, so a false answer means
    // that the card, or something between it and the panel, is disabled.
    EXPECT_FALSE(p.aloneCard()->isEnabledTo(&p));
}

TEST_F(CompanionPanelTest, PeerNamesNeverReadAsMarkup) {
    pair();
    // QLabel and tooltips both detect rich text by themselves. The label is therefore held to
    // plain text and shows the name as it was typed, while the tooltip has to carry it escaped,
    // "<" as "&lt;".
    pasture.snapshot.members[1].name = "<img src=\"/etc/passwd\"><b>Pat</b>";
    CompanionPanel& p = make(700);
    ASSERT_EQ(p.labels().size(), 2u);
    const QLabel& name = p.labels()[1]->nameLabel();
    EXPECT_EQ(name.textFormat(), Qt::PlainText);
    EXPECT_EQ(name.text().toStdString(), pasture.snapshot.members[1].name);
    EXPECT_FALSE(p.labels()[1]->toolTip().contains("<img"));
    EXPECT_TRUE(p.labels()[1]->toolTip().contains("&lt;img"));
}

TEST_F(CompanionPanelTest, TheAccountSheetOutlivesRebuildsAndSigningOut) {
    pair();
    pasture.signedIn = true;
    CompanionPanel& p = make(700);
    ASSERT_NE(p.accountLink(), nullptr);
    p.accountLink()->button().click();
    QDialog* sheet = p.accountLink()->sheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->isVisible());

    // A status line of the pasture changes, then the account is cleared: the panel rebuilds twice under the sheet.
    pasture.problem = "The relay is out of reach for now";
    p.refresh();
    loop.runPending();
    // deleteLater() waits for the event loop, which does not run here. Delivering the deferred
    // deletions by hand makes the replaced widgets really go, so a sheet owned by one of them
    // would be lost at this point.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pasture.signedIn = false;
    p.refresh();
    loop.runPending();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_NE(p.accountLink(), nullptr);
    // The panel is never shown in this test, so isVisible() would be false in any case;
    // isVisibleTo(&p) asks about the link's own hiding. The hidden link is kept because it still
    // holds the open sheet.
    EXPECT_FALSE(p.accountLink()->isVisibleTo(&p));
    EXPECT_EQ(p.accountLink()->sheet(), sheet);
    EXPECT_TRUE(sheet->isVisible());
    // Nobody is signed in, so the sheet offers the sign-in form.
    const auto* address = sheet->findChild<QWidget*>("address");
    ASSERT_NE(address, nullptr);
    EXPECT_TRUE(address->isVisibleTo(sheet));
}

// Both layouts, read as they are drawn: every label's name and status get the room to be read.
TEST_F(CompanionPanelTest, EveryPortraitShowsItsNameAndStatus) {
    // One width on each side of the 600 threshold, so that both layouts are measured.
    for (const double width : {700.0, 599.0}) {
        pair();
        CompanionPanel& p = make(width);
        p.show();
        // Layout requests are posted events; until they are delivered, the labels' widths are not
        // the final ones.
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(p.labels().size(), 2u) << width;
        for (CompanionLabel* label : p.labels()) {
            const QLabel& name = label->nameLabel();
            const QLabel& status = label->statusLabel();
            // The label must be at least as wide as its whole name in its own font. The status may
            // be shortened, so for that line a minimum width and some text are enough.
            EXPECT_GE(name.width(), name.fontMetrics().horizontalAdvance(QString::fromStdString(label->person().name)))
                << width << " " << label->person().name;
            EXPECT_EQ(name.text().toStdString(), label->person().name) << width;
            EXPECT_GT(status.width(), 40) << width << " " << label->person().status;
            EXPECT_FALSE(status.text().isEmpty()) << width;
        }
        panel.reset();
    }
}

} // namespace
} // namespace fernlow::app

namespace fernlow::app {
namespace {

// Tab pressed where the focus is, as the keyboard delivers it.
QWidget* pressTab(QWidget& fallback) {
    // With no focus yet, the first press goes to the fallback and starts the tab chain. The result
    // may be null or lie outside the panel, and the caller has to check for both.
    QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : &fallback;
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(at, &down);
    QCoreApplication::processEvents();
    return QApplication::focusWidget();
}

// Whether the picture holds a pixel near the highlight colour along the top edge of the rectangle.
bool ringDrawn(const QImage& picture, const QRectF& around, const QColor& highlight) {
    // Samples one row just inside the top edge: a top of 10 gives 11.25, rounded to row 11. Nine
    // pixels around the middle are tried and one match is enough.
    const int y = static_cast<int>(std::lround(around.top() + 1.25));
    for (int x = static_cast<int>(around.center().x()) - 4; x <= static_cast<int>(around.center().x()) + 4; ++x) {
        if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height()) continue;
        const QColor seen = picture.pixelColor(x, y);
        // The three channel differences are added up, which leaves room for blending at the line's
        // edge: 30 + 30 + 29 = 89 still matches, 90 does not.
        if (std::abs(seen.red() - highlight.red()) + std::abs(seen.green() - highlight.green()) +
                std::abs(seen.blue() - highlight.blue()) < 90)
            return true;
    }
    return false;
}

TEST_F(CompanionPanelTest, TabShowsWhereTheFocusIsOnEveryStopAndARebuildKeepsIt) {
    pair();
    CompanionPanel& p = make(700);
    p.show();
    p.activateWindow();
    // The window becomes active through events, and Qt gives keyboard focus in the active window,
    // so the test waits for that before it presses Tab.
    testing::runEventsUntil([&] { return p.isActiveWindow(); });
    FocusRing* ring = FocusRing::of(p);
    ASSERT_NE(ring, nullptr);
    const QColor highlight = p.palette().color(QPalette::Highlight);

    // Every stop Tab reaches inside the panel is ringed, and the ring is drawn where the control is.
    int stops = 0;
    for (int i = 0; i < 30; ++i) {
        QWidget* at = pressTab(p);
        // isAncestorOf() is false for the panel itself, so focus on the panel, on nothing or
        // elsewhere is not counted as a stop.
        if (!at || !p.isAncestorOf(at)) continue;
        ++stops;
        EXPECT_EQ(ring->target(), at) << at->metaObject()->className();
        EXPECT_TRUE(ring->isVisible());
        // The ring's rectangle is in the panel's coordinates, so the control's corner is mapped to
        // the panel before the two are compared.
        const QRectF around = ring->ring();
        EXPECT_TRUE(around.contains(QRectF(at->mapTo(&p, QPoint(0, 0)), at->size()))) << "the ring encloses it";
        EXPECT_TRUE(ringDrawn(p.grab().toImage(), around, highlight)) << at->metaObject()->className();
    }
    EXPECT_GE(stops, 4) << "the friend's label, the sharing menu, the week's title and its days";

    // A click gives a button the focus without a ring.
    p.labels()[1]->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(ring->target(), nullptr);
    EXPECT_FALSE(ring->isVisible());

    // A tick that rebuilds the panel leaves a keyboard user where they stood.
    p.labels()[1]->clearFocus();
    p.labels()[1]->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(ring->target(), p.labels()[1]);
    // The changed mood and the empty peers make the next read differ from the last, which is what
    // causes the rebuild. The label is then fetched anew, since the focus must be on the one that
    // stands there now.
    pasture.snapshot.members[1].mood = CircleMember::Mood::happy;
    pasture.peers = {};
    loop.advance(CompanionPanel::refreshInterval);
    ASSERT_EQ(p.labels().size(), 2u);
    EXPECT_EQ(QApplication::focusWidget(), p.labels()[1]) << "the focus moved on a rebuild";
    EXPECT_EQ(ring->target(), p.labels()[1]);
}

} // namespace
} // namespace fernlow::app
