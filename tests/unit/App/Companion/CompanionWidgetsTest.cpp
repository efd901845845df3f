/*
 * Tests the parts of the companion panel one at a time, each built directly from plain values
 * instead of through the panel. Pure functions, such as durations, menu items, layout widths and
 * captions, are checked on their results; widgets are clicked, and what they report through their
 * callbacks is recorded in local variables. Time is passed in or taken from a manual loop, so the
 * figures do not depend on the day the tests run. Dates come from a shared week that ends on Dec
 * 24 and is numbered from its oldest day.
 */
#include "unit/App/AppTestSupport.h"

#include "App/Companion/ActivityCard.h"
#include "App/Companion/AloneCard.h"
#include "App/Companion/CompanionInvitationCard.h"
#include "App/Companion/CompanionSharingMenu.h"
#include "App/Companion/CompanionText.h"
#include "App/Companion/CompanionWeek.h"
#include "App/Companion/ExampleCompanions.h"
#include "App/Portraits/SheepPortraitPainter.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"
#include "SceneBase/AppLanguage.h"
#include "SceneBase/Theme.h"
#include "Scene/Settings/WallpaperUsage.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fernlow::app {
namespace {

using Day = scene::CompanionDays::Day;

// Seven local midnights ending on 2026-12-24.
std::vector<Day> sevenDays() {
    // Index i is Dec 18 + i, so days[2] is Dec 20 and days[6] is the newest day, which the widgets
    // call "Today". The counts start at zero and tests fill in what they need.
    std::vector<Day> days(7);
    for (int i = 0; i < 7; ++i) {
        days[static_cast<std::size_t>(i)].id =
            static_cast<double>(QDateTime(QDate(2026, 12, 18 + i), QTime(0, 0)).toSecsSinceEpoch());
    }
    return days;
}

// An id that is not in the list gives the standard theme instead of failing.
const scene::Theme& theme(std::string_view id) {
    for (const scene::Theme& t : scene::Theme::all()) {
        if (t.id == id) return t;
    }
    return scene::Theme::standard();
}

TEST(CompanionText, DurationsAndCountdowns) {
    // Fractions and left-over seconds are cut off, not rounded: 59.9 stays "59s" and 3599 is
    // "59m". Negative and NaN inputs become zero. 1e300 is held at the largest 64-bit integer,
    // whose 9223372036854775807 seconds make 2562047788015215 hours and 30 minutes.
    const std::pair<double, const char*> durations[] = {
        {59.9, "59s"}, {60, "1m"}, {3599, "59m"}, {3600, "1h 0m"}, {5400, "1h 30m"}, {0, "0s"},
        {-5, "0s"}, {std::numeric_limits<double>::quiet_NaN(), "0s"}, {1e300, "2562047788015215h 30m"},
    };
    for (const auto& [seconds, text] : durations) EXPECT_EQ(duration(seconds), text) << seconds;
    {
        // The block ends the override, so the English texts expected further down are not affected
        // by it.
        scene::AppLanguage::Override chinese("zh-Hans");
        EXPECT_EQ(duration(5400), "1 小时 30 分");
        EXPECT_EQ(duration(59), "59 秒");
    }
    // A countdown rounds up, unlike duration(): 299.2 seconds left show as 300, "5:00". Hours
    // appear when needed, as 3725 = 3600 + 2 * 60 + 5.
    EXPECT_EQ(CompanionInvitationCard::countdown(299.2), "5:00");
    EXPECT_EQ(CompanionInvitationCard::countdown(1), "0:01");
    EXPECT_EQ(CompanionInvitationCard::countdown(3725), "1:02:05");
    EXPECT_EQ(relativeDate(1000 - 2520, 1000), "42 min. ago");
    EXPECT_EQ(relativeDate(1000 - 3 * 86400, 1000), "3 days ago");
}

TEST(CompanionExample, FriendsAndWeekAreFixed) {
    const auto friends = CompanionExample::friends(1e9);
    ASSERT_EQ(friends.size(), 3u);
    EXPECT_EQ(friends[0].id, "may");
    EXPECT_FALSE(friends[0].dim);
    EXPECT_EQ(friends[0].status, "Online · Tapped back");
    EXPECT_TRUE(friends[1].dim);
    EXPECT_EQ(friends[1].name, "Ayu");
    // Whenever it is asked, Ayu was seen 42 minutes ago.
    EXPECT_EQ(friends[1].status, "Last seen 42 min. ago");
    EXPECT_EQ(CompanionExample::friends(5e8)[1].status, friends[1].status);
    EXPECT_EQ(friends[2].status, "Away");
    EXPECT_EQ(friends[2].key, "summer");

    const auto real = sevenDays();
    const auto week = CompanionExample::week(real);
    ASSERT_EQ(week.size(), 7u);
    // The example borrows the ids of the real days, so its buttons and dates match the calendar
    // while its figures stay fixed.
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(week[i].id, real[i].id);
    EXPECT_EQ(week[6].active, 138 * 60);
    EXPECT_EQ(week[6].clicks, 38);
    EXPECT_EQ(week[6].actions, 6);
    // at() would throw if the entry were missing, so this tells a recorded zero from no record.
    EXPECT_EQ(week[1].shared.at("ash"), 0) << "a zero keeps its entry";
    EXPECT_EQ(week[3].shared.at("may"), 61 * 60);
    EXPECT_TRUE(week[0].seen.empty());
    // The result is as long as the input: two real days give two example days, with no padding to
    // seven.
    EXPECT_EQ(CompanionExample::week({real[0], real[1]}).size(), 2u);

    // The friends popover lists the same three as the example, with nothing to pair.
    const FriendList preview = CompanionExample::preview();
    EXPECT_TRUE(preview.example);
    EXPECT_FALSE(preview.invitation.has_value());
    EXPECT_EQ(preview.emptyMessage, FriendList::defaultEmptyMessage());
    ASSERT_EQ(preview.friends.size(), 3u);
    EXPECT_EQ(preview.friends[0].id, "may");
    EXPECT_EQ(preview.friends[0].status, FriendList::Status::online);
    EXPECT_EQ(preview.friends[1].name, "Ayu");
    EXPECT_EQ(preview.friends[1].status, FriendList::Status::offline);
    EXPECT_EQ(preview.friends[2].status, FriendList::Status::away);
}

// Flattens a menu to strings so that a whole menu can be compared at once. A divider becomes "--"
// and a submenu shows its number of entries, as in "Pair instead [3]", without listing them.
std::vector<std::string> titles(const std::vector<CompanionSharingMenu::Item>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) {
        using Kind = CompanionSharingMenu::Item::Kind;
        if (item.kind == Kind::divider) {
            out.push_back("--");
        } else if (item.kind == Kind::submenu) {
            out.push_back(item.title + " [" + std::to_string(item.items.size()) + "]");
        } else {
            out.push_back(item.title);
        }
    }
    return out;
}

TEST(CompanionSharingMenu, ItemsFollowThePasturesMode) {
    CompanionServices s;
    // Two titles come from the services instead of the menu; the capitals make them easy to tell
    // from the menu's own texts in the expected lists.
    s.brindoTitle = [] { return std::string("BRINDO"); };
    s.joinTitle = [] { return std::string("JOIN"); };
    using Mode = CompanionPasture::Mode;
    // The four flags are given in the order signedIn, pending, owner, icloud, which is how the
    // rows below have to be read. In "pair waiting" the user is signed in and the first entry
    // still appears, because the invitation is pending.
    struct Case {
        const char* name;
        Mode mode;
        bool signedIn, pending, owner, icloud;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"alone, signed out", Mode::off, false, false, false, false,
         {"BRINDO", "--", "Invite", "JOIN", "Create group"}},
        {"alone, iCloud build", Mode::off, false, false, false, true,
         {"BRINDO", "--", "Invite", "JOIN", "Create group", "Invite via iCloud", "Join with copied link"}},
        {"alone, signed in", Mode::off, true, false, false, false, {"Invite", "JOIN", "Create group"}},
        {"pair waiting", Mode::play, true, true, false, false, {"BRINDO", "--", "JOIN", "Unpair both people…"}},
        {"pair joined, signed in", Mode::play, true, false, false, false, {"Unpair both people…"}},
        {"pair joined, signed out", Mode::play, false, false, false, false, {"BRINDO", "--", "Unpair both people…"}},
        {"group member", Mode::relay, true, false, false, false, {"Pair instead [3]", "Leave…"}},
        {"group owner", Mode::relay, true, false, true, false, {"Invite a friend", "Pair instead [3]", "End group…"}},
    };
    for (const Case& c : cases) {
        CompanionPasture p;
        p.mode = c.mode;
        p.signedIn = c.signedIn;
        p.pendingInvitation = c.pending;
        p.owner = c.owner;
        p.canUseICloud = c.icloud;
        EXPECT_EQ(titles(CompanionSharingMenu::items(p, s)), c.expected) << c.name;
    }

    // The owner's invitation asks the relay for a group code, or iCloud for a share.
    std::string asked;
    s.startRelay = [&] { asked = "relay"; };
    s.start = [&] { asked = "icloud"; };
    CompanionPasture owner;
    owner.signedIn = true;
    owner.owner = true;
    owner.mode = Mode::relay;
    // Index 0 is the owner's invitation, the first entry of the "group owner" row above. Running
    // it overwrites the text in asked, so the mode alone decides which of the two callbacks is
    // seen.
    CompanionSharingMenu::items(owner, s)[0].run();
    EXPECT_EQ(asked, "relay");
    owner.mode = Mode::cloud;
    CompanionSharingMenu::items(owner, s)[0].run();
    EXPECT_EQ(asked, "icloud");
}

TEST(CompanionInvitationCard, CountsDownThenOffersANewCode) {
    testing::application();
    platform::ManualRunLoop loop(1000);
    platform::RunLoop::setMain(&loop);
    int renewed = 0;
    {
        // The code expires at 1002 and the loop starts at 1000, so two seconds are left. The card
        // reads the time through the callback and its timer runs on the same loop, so advance()
        // moves both together.
        CompanionInvitationCard card("123456", 1002, [&] { return loop.clock().now(); }, [] {}, [&] { ++renewed; });
        EXPECT_FALSE(card.expired());
        EXPECT_EQ(card.remaining().text(), "0:02");
        loop.advance(1);
        EXPECT_EQ(card.remaining().text(), "0:01");
        EXPECT_FALSE(card.expired());
        // The clock now stands exactly at the expiry time, and that already counts as expired.
        loop.advance(1);
        EXPECT_TRUE(card.expired());
        // The card is never shown, so isVisible() would be false for the button anyway; isHidden()
        // tells whether the card itself hides it.
        EXPECT_FALSE(card.renewButton().isHidden());
        card.renewButton().click();
        EXPECT_EQ(renewed, 1);
    }
    // The card's timer ends with it.
    loop.advance(5);
    platform::RunLoop::setMain(nullptr);
}

TEST(CompanionMetrics, FiguresByPeriodAndTheCompactChip) {
    testing::application();
    platform::MemoryDefaults counters;
    // These two stored counters feed the all-time period, together with the active time from the
    // last callback; day and week are added up from the days.
    counters.set(scene::WallpaperUsage::clicksKey, std::int64_t{4321});
    counters.set(scene::WallpaperUsage::friendsKey, std::int64_t{17});
    auto days = sevenDays();
    days[6].active = 59;
    days[6].clicks = 3;
    days[2].active = 600;
    days[2].clicks = 7;
    days[2].actions = 2;

    CompanionMetrics chip(days[6], days, false, true, &counters, [] { return 90000.0; });
    // 59 seconds are under a minute, so the chip shows its general title; at 60 it has a figure to
    // show, "Today 1m".
    EXPECT_EQ(chip.compactText(), "Activity");
    days[6].active = 60;
    EXPECT_EQ(CompanionMetrics(days[6], days, false, true, &counters, {}).compactText(), "Today 1m");

    CompanionMetrics line(days[6], days, false, false, &counters, [] { return 90000.0; });
    EXPECT_EQ(line.fullTexts()[0], "Time active 1m");
    EXPECT_EQ(line.figures(0), (CompanionMetrics::Figures{60, 3, 0}));
    // The week is the sum of its days: 60 + 600 seconds, 3 + 7 clicks, 0 + 2 interactions. The
    // next line takes its numbers from the callback and the counters instead.
    EXPECT_EQ(line.figures(1), (CompanionMetrics::Figures{660, 10, 2}));
    EXPECT_EQ(line.figures(2), (CompanionMetrics::Figures{90000, 4321, 17}));
    EXPECT_EQ(line.periodTitle(0), "Today");

    // An older day names its date; the example has no all-time period and shows its day there.
    CompanionMetrics older(days[2], days, true, false, &counters, {});
    EXPECT_EQ(older.periodTitle(0), "Dec 20");
    EXPECT_EQ(older.periods(), 2);
    EXPECT_EQ(older.figures(2), (CompanionMetrics::Figures{600, 7, 2}));

    // Opening always starts on the card's day, whatever was chosen before.
    line.open();
    ASSERT_NE(line.popover(), nullptr);
    EXPECT_EQ(line.values()[1]->text(), "3");
    line.setPeriod(1);
    EXPECT_EQ(line.values()[0]->text(), "11m");
    line.popover()->close();
    // Period 1 was chosen before closing. Opening again must go back to period 0, so the first
    // value falls from the week's 11m (660 seconds) to the day's 1m.
    line.open();
    EXPECT_EQ(line.period(), 0);
    EXPECT_EQ(line.values()[0]->text(), "1m");
    EXPECT_EQ(CompanionMetrics(Day{}, days, false, false, &counters, {}).fullTexts(),
              (std::vector<std::string>{"Time active 0s", "Clicks 0", "Interactions 0"}));
}

TEST(QuielMeadow, LayoutTipsAndTint) {
    testing::application();
    SheepPortraitPainter::setRenderer(nullptr);
    // Under 520 the button has a fixed width of 196. From there on it takes 35% of the width, 182
    // at 520 and 257.95 at 737, and stops at 258, since 800 would give 280.
    const std::pair<double, double> widths[] = {{519, 196}, {520, 182}, {620, 217}, {737, 257.95}, {800, 258}};
    for (const auto& [width, button] : widths) EXPECT_NEAR(QuielMeadow::dressWidth(width), button, 1e-9) << width;
    EXPECT_EQ(QuielMeadow::spacing(519), 12);
    EXPECT_EQ(QuielMeadow::spacing(520), 14);
    EXPECT_EQ(QuielMeadow::spacing(620), 30);

    int dressed = 0;
    QuielMeadow card(scene::SheepLook(), theme("golden"), 519, [&] { ++dressed; }, nullptr, nullptr);
    EXPECT_TRUE(card.stacked());
    EXPECT_EQ(card.dressButton().width(), 196);
    card.dressButton().click();
    EXPECT_EQ(dressed, 1);
    EXPECT_TRUE(card.tipText().text().startsWith("Slide to an action"));
    // The tips wrap around: back from page 0 leads to page 2, the last of three, and two steps
    // forward from there pass 0 and end on 1.
    card.previousTip().click();
    EXPECT_EQ(card.page(), 2);
    EXPECT_TRUE(card.tipTitle().text().endsWith("Write a note"));
    card.nextTip().click();
    card.nextTip().click();
    EXPECT_EQ(card.page(), 1);

    // The same card with another theme has another first tip, so the texts follow the scene.
    QuielMeadow noel(scene::SheepLook(), theme("noel"), 700, [] {}, nullptr, nullptr);
    EXPECT_FALSE(noel.stacked());
    EXPECT_EQ(noel.tipText().text(), "Choose Wake up or Sleep in the sheepfold.");
    EXPECT_EQ(QuielMeadow::tint(theme("first-snow"), false), QColor::fromRgbF(0.22f, 0.39f, 0.55f));
    EXPECT_EQ(QuielMeadow::tint(theme("golden"), false), QColor::fromRgbF(0.22f, 0.39f, 0.27f));
}

TEST(CompanionWeek, CaptionsPeakAndDayChoice) {
    testing::application();
    SheepPortraitPainter::setRenderer(nullptr);
    Companion friendRow;
    friendRow.id = "m1";
    friendRow.name = "Mo";
    friendRow.key = "k1";
    friendRow.status = "Online · 14:05 tapped";
    friendRow.recent = "14:05 tapped";
    auto days = sevenDays();
    // The peak never falls below 60 seconds, so an empty week, or one with just 30 seconds in it,
    // still gives the scale a usable top. From 60 on the longest day decides, as with 5400 below.
    EXPECT_EQ(CompanionWeek::peak(days, friendRow), 60);
    EXPECT_EQ(CompanionWeek::caption(days[6], days, friendRow), "Today  No time together recorded");
    days[3].shared["k1"] = 30;
    days[3].shared["m1"] = 5000; // another key's time is not this friend's
    EXPECT_EQ(CompanionWeek::peak(days, friendRow), 60);
    EXPECT_EQ(CompanionWeek::caption(days[3], days, friendRow), "Dec 21  Together for 30s");
    days[5].shared["k1"] = 5400;
    EXPECT_EQ(CompanionWeek::peak(days, friendRow), 5400);

    CompanionWeek::Inputs inputs{friendRow, days, days[3], false, false, false};
    CompanionWeek week(inputs);
    std::vector<std::optional<double>> chosen;
    // The week reports a choice through its callbacks, which is why both are set before the first
    // click. The newest day is reported as nullopt and an older one by its id.
    week.selectDate = [&](std::optional<double> date) { chosen.push_back(date); };
    bool details = false;
    week.setShowDetails = [&](bool show) { details = show; };
    ASSERT_EQ(week.dayButtons().size(), 7u);
    EXPECT_EQ(week.dayButtons()[6]->text(), "Today");
    EXPECT_EQ(week.dayButtons()[0]->text(), "18");
    week.dayButtons()[6]->click();
    week.dayButtons()[2]->click();
    EXPECT_EQ(chosen, (std::vector<std::optional<double>>{std::nullopt, days[2].id}));
    week.titleButton().click();
    EXPECT_TRUE(details);

    // The open details show the recent touch once, and a nudge that follows canNudge.
    inputs.showDetails = true;
    CompanionWeek open(inputs);
    open.show();
    // The details appear through the event loop after the week is shown, so the test runs events
    // until they are there.
    ASSERT_TRUE(testing::runEventsUntil([&] { return open.details() != nullptr; }));
    // The friend's status already contains "14:05 tapped", so a separate line for the recent touch
    // would say it twice.
    EXPECT_EQ(open.details()->findChild<QLabel*>("detailsRecent"), nullptr);
    ASSERT_NE(open.nudgeButton(), nullptr);
    EXPECT_FALSE(open.nudgeButton()->isEnabled());
    // The example differs from a friend who cannot be nudged just now: there the button is present
    // but disabled, here it does not exist.
    inputs.example = true;
    CompanionWeek example(inputs);
    example.show();
    ASSERT_TRUE(testing::runEventsUntil([&] { return example.details() != nullptr; }));
    EXPECT_EQ(example.nudgeButton(), nullptr);
}

} // namespace
} // namespace fernlow::app
