/*
 * Derives the example friend group's rows, popover list and week from two constant sources.
 * members() holds the identities, and both preview() and friends() convert it, so a change there
 * reaches the popover and the rows together. week() is separate: it pairs the dates it is given
 * with the table below and files shared time under the members' ids. Those ids therefore have to
 * stay equal in members() and week(), or a friend's flowers find no entry.
 */
#include "App/Companion/ExampleCompanions.h"

#include "App/Companion/CompanionText.h"
#include "SceneBase/Text.h"

#include <algorithm>
#include <array>

namespace fernlow::app {

using scene::FlowerKind;
using scene::L;
using scene::SheepLook;

namespace {

// The table's rows are filled by position. The last three columns share one type, so swapping two
// of them still compiles and only credits the minutes to the wrong friend.
struct ExampleDay {
    double active;
    std::int64_t clicks;
    std::int64_t actions;
    double may;
    double ash;
    double summer;
};

// Minutes, except the two counts.
constexpr std::array<ExampleDay, 7> exampleWeek{{
    {80, 19, 3, 18, 36, 27},
    {157, 40, 5, 32, 0, 42},
    {98, 32, 2, 26, 44, 25},
    {193, 61, 8, 61, 23, 0},
    {82, 25, 3, 22, 58, 38},
    {126, 35, 4, 39, 31, 51},
    {138, 38, 6, 46, 17, 9},
}};

// The offline example friend was last seen this long ago, whenever it is asked.
constexpr double lastSeenAgo = 2520;

} // namespace

std::string CompanionExample::title(Status status) {
    switch (status) {
    case Status::online: return L("在线", "Online");
    case Status::offline: return L("离线", "Offline");
    case Status::away: return L("走开了", "Away");
    }
    return {};
}

FriendList CompanionExample::preview() {
    FriendList list;
    list.example = true;
    for (const Friend& person : members()) {
        FriendList::Status status = FriendList::Status::online;
        switch (person.status) {
        case Status::online: status = FriendList::Status::online; break;
        case Status::offline: status = FriendList::Status::offline; break;
        case Status::away: status = FriendList::Status::away; break;
        }
        list.friends.push_back({person.id, person.name, person.look, status});
    }
    return list;
}

std::vector<CompanionExample::Friend> CompanionExample::members() {
    return {
        {"may", L("小满", "May"), SheepLook(SheepLook::Wool::peach, FlowerKind::orangeDaisy, true), Status::online},
        {"ash", L("阿屿", "Ayu"), SheepLook(SheepLook::Wool::sky, FlowerKind::pinkFive, false), Status::offline},
        {"summer", L("知夏", "Summer"), SheepLook(SheepLook::Wool::lilac, FlowerKind::mintLeaves, false),
         Status::away},
    };
}

std::vector<Companion> CompanionExample::friends(double now) {
    std::vector<Companion> rows;
    for (const Friend& person : members()) {
        Companion row;
        row.id = person.id;
        row.name = person.name;
        row.look = person.look;
        switch (person.status) {
        case Status::online: row.status = title(Status::online) + " · " + L("回碰了你", "Tapped back"); break;
        case Status::offline:
            // With 2520 seconds the date handed over lies 42 minutes before `now`. Both arguments
            // come from the same `now`, so the distance stays constant.
            row.status = L("{0}在线", "Last seen {0}", relativeDate(now - lastSeenAgo, now));
            break;
        case Status::away: row.status = title(Status::away); break;
        }
        // Everyone but the online friend is dimmed, so "ash" and "summer" are.
        row.dim = person.status != Status::online;
        row.key = person.id;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<scene::CompanionDays::Day> CompanionExample::week(const std::vector<scene::CompanionDays::Day>& days) {
    std::vector<scene::CompanionDays::Day> out;
    out.reserve(days.size());
    for (std::size_t i = 0; i < days.size(); ++i) {
        // The index stops at 6: an eighth date at position 7 reads row 6 again instead of running
        // past the table. A shorter list uses only the first rows.
        const ExampleDay& row = exampleWeek[std::min(i, exampleWeek.size() - 1)];
        scene::CompanionDays::Day day;
        day.id = days[i].id;
        // Minutes become seconds here: the first row's 80 turns into 4800. The two counts below
        // are copied unscaled.
        day.active = row.active * 60;
        day.clicks = row.clicks;
        day.actions = row.actions;
        day.shared = {{"may", row.may * 60}, {"ash", row.ash * 60}, {"summer", row.summer * 60}};
        out.push_back(std::move(day));
    }
    return out;
}

} // namespace fernlow::app
