/*
 * Connects the companion panels to the running program. live() fills each field of
 * CompanionServices with a small function that asks a shared object or the shared-pasture menu at
 * the moment it is called, so the panels get current values without holding any themselves. The
 * pasture function gathers the hub, the circle feed, the play bus and the account state into one
 * CompanionPasture by value. The two default titles are for callers that have no title function of
 * their own.
 */
#include "App/Companion/CompanionServices.h"

#include "App/Circle/CircleHub.h"
#include "App/Circle/CircleMenu.h"
#include "App/Account/Commerce.h"
#include "App/PanelModel/PasturePanel.h"
#include "Records/CircleFeed.h"
#include "Circle/Touch/TouchLedger.h"
#include "Platform/Log.h"
#include "Platform/RunLoop.h"
#include "SceneBase/Motion.h"
#include "SceneBase/Text.h"
#include "Scene/Play/PlayBus.h"
#include "Scene/Settings/WallpaperUsage.h"

namespace fernlow::app {

using scene::L;

std::string CompanionServices::defaultBrindoTitle(bool signedIn) {
    // The parentheses keep the choice apart from the joining: + binds tighter than ?:, so without
    // them the condition would be the joined text.
    return "Brindo · " + (signedIn ? L("邀请朋友", "Invite a friend") : L("登录后邀请", "Sign in to invite")) + "…";
}

std::string CompanionServices::defaultJoinTitle(bool signedIn) {
    // Signed in, both ways to join share one ellipsis at the end: "Invitation link / Pairing
    // code…".
    if (signedIn) return L("邀请链接", "Invitation link") + " / " + L("配对码", "Pairing code") + "…";
    return L("输入六位码加入…", "Enter a Six-Digit Code…");
}

CompanionServices CompanionServices::live(PasturePanel& panel) {
    CompanionServices s;
    // The functions below capture this plain pointer, so the menu has to outlive every copy of the
    // returned services.
    CircleMenu* menu = &panel.circle();
    s.pasture = [menu] {
        const CircleHub& hub = CircleHub::shared();
        CompanionPasture p;
        // There is no default branch: a kind added to the hub needs its own case here, or the
        // panels see the initial value, off.
        switch (hub.mode().kind) {
        case circle::CircleHub::ModeKind::off: p.mode = CompanionPasture::Mode::off; break;
        case circle::CircleHub::ModeKind::cloud: p.mode = CompanionPasture::Mode::cloud; break;
        case circle::CircleHub::ModeKind::relay: p.mode = CompanionPasture::Mode::relay; break;
        case circle::CircleHub::ModeKind::folder: p.mode = CompanionPasture::Mode::folder; break;
        case circle::CircleHub::ModeKind::play: p.mode = CompanionPasture::Mode::play; break;
        }
        p.owner = hub.isOwner();
        p.working = hub.working();
        p.problem = hub.problem();
        if (const auto& pairing = hub.pairing()) p.pairing = CompanionPasture::PairingCode{pairing->invite, pairing->expires};
        p.pendingInvitation = hub.pendingInvitation().has_value();
        p.snapshot = circle::CircleFeed::snapshot();
        // Without a ledger, incoming stays nullopt, which differs from a ledger that has received
        // nothing and gives an empty list.
        if (const circle::TouchLedger* ledger = hub.ledger()) {
            std::vector<circle::Touch> incoming;
            incoming.reserve(ledger->incoming().size());
            for (const auto& [id, in] : ledger->incoming()) incoming.push_back(in.touch);
            p.incoming = std::move(incoming);
        }
        p.connected = hub.connected();
        p.reconnecting = hub.reconnecting();
        p.connectionState = hub.connectionState();
        for (const auto& [member, key] : hub.companionKeys()) p.companionKeys.emplace(member, key);
        for (const std::string& key : hub.onlineCompanions()) p.onlineCompanions.insert(key);
        for (const std::string& id : scene::PlayBus::peers()) p.peers.insert(id);
        // The last heard record of every member the snapshot lists, for the "last seen" lines.
        for (const circle::CircleMember& member : p.snapshot.members) {
            // This walks p.snapshot, so the snapshot has to be taken first. A member without a
            // report gets no entry, and lastReport() then returns nullopt.
            if (auto report = hub.lastReport(member.id)) p.lastReports.emplace(member.id, *report);
        }
        p.mood = hub.mood();
        p.canUseICloud = hub.canUseICloud();
        p.signedIn = Commerce::shared().enabled();
        // Either a menu flow or an account operation is enough to count as busy.
        p.busy = menu->busy() || Commerce::shared().busy();
        return p;
    };
    s.week = [](double date) { return scene::WallpaperUsage::shared().days.week(date); };
    s.lastSeen = [](std::string_view key) { return scene::WallpaperUsage::shared().days.lastSeen(key); };
    s.now = [] {
        // Follows the main run loop's clock when there is one, so the panels share its time; the
        // system clock serves when no main loop exists.
        return platform::RunLoop::hasMain() ? platform::RunLoop::main().clock().now() : platform::systemClock().now();
    };
    // Borrowed from the shared store; the services do not own it.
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
    s.brindoTitle = [] { return CircleMenu::brindoTitle(); };
    s.joinTitle = [] { return CircleMenu::joinTitle(); };
    return s;
}

} // namespace fernlow::app
