/*
 * Builds the reminder and friend menus, triggers their actions as a click would, and checks the
 * resulting reminder settings and sent visits. The menus come from one shared VisitMenus and the
 * settings are static fields of VisitReminder, so both outlive a test and have to be reset around
 * it. refill() writes the current state into a menu; a change made afterwards shows only after
 * another refill().
 */
#include "Wallpaper/Notes/VisitMenus.h"

#include "unit/Wallpaper/Notes/NotesTestSupport.h"

#include "Scene/Visits/VisitReminder.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace fernlow::wallpaper {
namespace {

using circle::VisitReason;
using scene::VisitReminder;

class VisitMenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::application();
        VisitReminder::interval = 0;
        VisitReminder::reason = VisitReason::water;
        VisitReminder::changedAt = 0;
        menus.uptime = &clock;
        menus.pasture = &hooks;
    }
    void TearDown() override {
        // The clock and the hooks are members of the fixture and die with it, while the shared
        // menus live on, so the pointers must be taken back here.
        menus.uptime = nullptr;
        menus.pasture = nullptr;
        VisitReminder::interval = 0;
    }
    static std::vector<std::string> titles(const QMenu& menu) {
        std::vector<std::string> out;
        for (QAction* a : menu.actions()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        return out;
    }
    static std::vector<std::string> checked(const QMenu& menu) {
        std::vector<std::string> out;
        for (QAction* a : menu.actions()) {
            if (a->isChecked()) out.push_back(a->text().toStdString());
        }
        return out;
    }
    void addMember(const std::string& id, const std::string& name) {
        circle::CircleMember m;
        m.id = id;
        m.name = name;
        pasture.snapshot.members.push_back(m);
    }

    platform::ManualClock clock{0, 700};
    testing::FakePasture pasture;
    // The hooks capture the address of pasture, so pasture has to be declared first. They read its
    // fields when called, which lets a test change them later.
    NotePasture hooks = pasture.hooks();
    VisitMenus& menus = VisitMenus::shared();
};

TEST_F(VisitMenusTest, TheReminderMenuShowsTheChoicesWithTodaysChecks) {
    std::unique_ptr<QMenu> menu(menus.menu("Timed reminders", "time"));
    menus.refill(*menu);
    const std::vector<std::string> expected = {"Local · plays when visible", "Drink water", "Stand and stretch",
                                               "Say hello", "-", "Off", "Demo every 15 seconds", "Every 15 minutes",
                                               "Every 30 minutes", "Every 45 minutes", "Every hour"};
    EXPECT_EQ(titles(*menu), expected);
    EXPECT_EQ(checked(*menu), (std::vector<std::string>{"Drink water", "Off"}));
    EXPECT_FALSE(menu->actions()[0]->isEnabled());

    // Entry 8 is "Every 30 minutes", counting the heading as 0 and the separator as 4. The
    // interval is in seconds, and the time of the change is the clock's 700.
    menu->actions()[8]->trigger();
    EXPECT_EQ(VisitReminder::interval, 1800);
    EXPECT_EQ(VisitReminder::changedAt, 700);
    menu->actions()[2]->trigger();
    EXPECT_EQ(VisitReminder::reason, VisitReason::stretch);

    // The same interval again still restarts the count; the menu is rebuilt with the new checks.
    clock.setUptime(900);
    menus.changeTimer(1800);
    EXPECT_EQ(VisitReminder::changedAt, 900);
    menus.refill(*menu);
    EXPECT_EQ(checked(*menu), (std::vector<std::string>{"Stand and stretch", "Every 30 minutes"}));
    // The reason is still stretch at this point, so water shows that the fallback really sets it.
    menus.changeReason(9);
    EXPECT_EQ(VisitReminder::reason, VisitReason::water) << "an unknown tag falls back to water";
}

TEST_F(VisitMenusTest, TheFriendMenuListsFriendsWhoCanTakeAVisit) {
    std::unique_ptr<QMenu> menu(menus.menu("Remind a friend", "friend"));
    menus.refill(*menu);
    EXPECT_EQ(titles(*menu), (std::vector<std::string>{"Both friends need Sheep Notes and a live connection"}));

    pasture.snapshot.me = "me";
    addMember("ann", "Ann");
    addMember("bo", "Bo & Co");
    addMember("me", "Me");
    pasture.live = {"ann"};
    menus.refill(*menu);
    // "me" is a member too but is left out. The ampersand is doubled because Qt reads a single one
    // in an action's text as the mark of a shortcut key.
    EXPECT_EQ(titles(*menu), (std::vector<std::string>{"Both friends need Sheep Notes and a live connection", "Ann",
                                                       "Bo && Co · Unavailable"}));
    EXPECT_FALSE(menu->actions()[2]->isEnabled());
    // Belongs to the menu as filled now; fetch it again after a refill().
    QMenu* reasons = menu->actions()[1]->menu();
    ASSERT_NE(reasons, nullptr);
    EXPECT_EQ(titles(*reasons), (std::vector<std::string>{"Say hello", "Drink water", "Stand and stretch"}));
    reasons->actions()[1]->trigger();
    ASSERT_EQ(pasture.visits.size(), 1u);
    EXPECT_EQ(pasture.visits[0].first, VisitReason::water);
    EXPECT_EQ(pasture.visits[0].second, "ann");

    // A friend whose link went down meanwhile gets nothing.
    pasture.live.clear();
    // The menu has not been refilled and still offers Ann, so the check for a live link has to
    // happen at the click as well.
    reasons->actions()[0]->trigger();
    EXPECT_EQ(pasture.visits.size(), 1u);
}

} // namespace
} // namespace fernlow::wallpaper
