/*
 * Fills a table of functions through which the companion views read state and trigger actions.
 * live() connects it to the running program: reads go to the shared hub, the usage record and
 * Commerce, while most commands are forwarded to the panel's CircleMenu. Each function asks its
 * source when called, so nothing is cached here.
 */
#include "App/CompanionServices.h"

#include "App/CircleHub.h"
#include "App/CircleMenu.h"
#include "App/Commerce.h"
#include "App/PasturePanel.h"
#include "Circle/Records/CircleFeed.h"
#include "Platform/Log.h"
#include "Platform/RunLoop.h"
#include "Scene/Base/Motion.h"
#include "Scene/Base/Text.h"
#include "Scene/PlayBus.h"
#include "Scene/WallpaperUsage.h"

namespace fernlow::app {

using scene::L;

std::string CompanionServices::defaultBrindoTitle(bool signedIn) {
    return "Brindo · " + (signedIn ? L("邀请朋友", "Invite a friend") : L("登录后邀请", "Sign in to invite")) + "…";
}

std::string CompanionServices::defaultJoinTitle(bool signedIn) {
    if (signedIn) return L("邀请链接", "Invitation link") + " / " + L("配对码", "Pairing code") + "…";
    return L("输入六位码加入…", "Enter a Six-Digit Code…");
}

// The functions hold a plain pointer to the panel's menu, so the panel's menu must outlive the
// returned value and its copies.
CompanionServices CompanionServices::live(PasturePanel& panel) {
    CompanionServices s;
    CircleMenu* menu = &panel.circle();
    s.pasture = [menu] {
        const CircleHub& hub = CircleHub::shared();
        CompanionPasture p;
        // The hub's mode is translated case by case, without a default, so a mode added to the hub
        // needs its own case here.
        switch (hub.mode().kind) {
        case circle::CircleHub::ModeKind::off: p.mode = CompanionPasture::Mode::off; break;
        case circle::CircleHub::ModeKind::cloud: p.mode = CompanionPasture::Mode::cloud; break;
        case circle::CircleHub::ModeKind::relay: p.mode = CompanionPasture::Mode::relay; break;
        case circle::CircleHub::ModeKind::folder: p.mode = CompanionPasture::Mode::folder; break;
        case circle::CircleHub::ModeKind::play: p.mode = CompanionPasture::Mode::play; break;
        }
        p.problem = hub.problem();
        p.snapshot = circle::CircleFeed::snapshot();
        p.reconnecting = hub.reconnecting();
        // The hub's keys and the bus's ids go into two separate sets, which stay apart because
        // they come from different sources.
        for (const std::string& key : hub.onlineCompanions()) p.onlineCompanions.insert(key);
        for (const std::string& id : scene::PlayBus::peers()) p.peers.insert(id);
        p.signedIn = Commerce::shared().enabled();
        // Either source is enough: work in the menu or in Commerce marks the pasture busy.
        p.busy = menu->busy() || Commerce::shared().busy();
        return p;
    };
    s.week = [](double date) { return scene::WallpaperUsage::shared().days.week(date); };
    s.lastSeen = [](std::string_view key) { return scene::WallpaperUsage::shared().days.lastSeen(key); };
    s.now = [] {
        // The main run loop's clock is preferred, so time here follows the loop; the system clock
        // serves when there is no main loop.
        return platform::RunLoop::hasMain() ? platform::RunLoop::main().clock().now() : platform::systemClock().now();
    };
    // Only a pointer to the shared defaults is stored; the table does not own them.
    s.counters = &platform::Defaults::standard();
    s.runningTime = [] { return scene::WallpaperUsage::shared().duration(); };
    s.reduceMotion = [] { return scene::Motion::reduced(); };
    s.poke = [](const std::string& member) { CircleHub::shared().poke(member); };
    s.setMood = [](circle::CircleMember::Mood mood) { CircleHub::shared().setMood(mood); };
    s.openBrindo = [menu] { menu->openBrindo(); };
    s.joinPlay = [menu] { menu->joinPlay(); };
    s.startPlay = [menu] { menu->startPlay(); };
    s.stopPlay = [menu] { menu->stopPlay(); };
    s.copyPlay = [menu] { menu->copyPlay(); };
    s.startRelay = [menu] { menu->startRelay(); };
    s.start = [menu] { menu->start(); };
    s.joinFromClipboard = [menu] { menu->joinFromClipboard(); };
    s.leave = [menu] { menu->leave(); };
    s.rename = [menu] { menu->rename(); };
    // The live titles come from CircleMenu, not from the two default title functions above.
    s.brindoTitle = [] { return CircleMenu::brindoTitle(); };
    s.joinTitle = [] { return CircleMenu::joinTitle(); };
    return s;
}

} // namespace fernlow::app
