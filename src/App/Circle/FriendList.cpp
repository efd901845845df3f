/*
 * Builds the friends popover's content from the hub's current state and works out the size it
 * needs. An invitation still waiting to be claimed wins over everything else, and being in no
 * pasture gives a card without a code; in both cases the friend list stays empty. Otherwise each
 * member except the user becomes a friend whose status weighs the live link against the stored
 * record. The size then follows from the same value, so a list must be filled before it is
 * measured.
 */
#include "App/Circle/FriendList.h"

#include "App/Circle/CircleActions.h"
#include "SceneBase/Text.h"

#include <algorithm>

namespace fernlow::app {

using scene::L;
using Presence = circle::CircleMember::Presence;

std::string FriendList::defaultEmptyMessage() { return L("还没有朋友加入", "No friends here yet"); }

std::string title(FriendList::Status status) {
    switch (status) {
    case FriendList::Status::online: return L("在线", "Online");
    case FriendList::Status::away: return L("走开了", "Away");
    case FriendList::Status::offline: return L("离线", "Offline");
    case FriendList::Status::connecting: return L("正在连接", "Connecting");
    case FriendList::Status::unknown: return L("暂时无法确认", "Unconfirmed");
    }
    return {};
}

FriendList FriendList::live(const CircleActions& hub, bool busy, double now) {
    FriendList list;
    if (auto pending = hub.pendingInvitation()) {
        Invitation invitation;
        invitation.code = pending->invite;
        if (pending->expires) invitation.expires = *pending->expires;
        invitation.busy = busy;
        list.invitation = invitation;
        return list;
    }
    if (!hub.isInPasture()) {
        Invitation invitation;
        invitation.busy = busy;
        list.invitation = invitation;
        return list;
    }

    const CircleActions::Mode mode = hub.mode();
    const bool pair = mode == CircleActions::Mode::play;
    const bool relayed = pair || mode == CircleActions::Mode::relay;
    bool unconfirmed;
    // Doubt about the connection is settled once for the whole list. A paused or reconnecting link
    // counts in every mode, a pasture without a relay is doubted only when the hub reports a
    // problem, and a relayed one when it is not connected or its state is offline.
    if (hub.pausedLink() || hub.reconnecting()) unconfirmed = true;
    else if (!relayed) unconfirmed = hub.problem().has_value();
    else if (!hub.connected()) unconfirmed = true;
    else unconfirmed = hub.connectionState() == circle::ConnectionState::offline;

    const std::shared_ptr<circle::LiveLink> link = hub.live();
    const std::set<std::string> peers = link ? link->peers() : std::set<std::string>();
    const circle::CircleSnapshot snapshot = hub.snapshot();

    for (const circle::CircleMember& member : snapshot.members) {
        if (snapshot.me && member.id == *snapshot.me) continue;
        Friend entry;
        entry.id = member.id;
        entry.name = member.name;
        // A member who has published no outfit gets an ivory sheep with the flower the snapshot
        // assigns to that id.
        entry.look = member.outfit ? *member.outfit
                                   : scene::SheepLook(scene::SheepLook::Wool::ivory, snapshot.flower(member.id), false);
        const bool heard = peers.count(member.id) > 0;
        // The first match wins, so the order matters: a peer that is heard but listed as missed
        // reads as unconfirmed even if its features are known. Being heard also implies a link,
        // since the peer set is empty without one, which is why the later branches may dereference
        // it.
        if (unconfirmed) {
            entry.status = Status::unknown;
        } else if (hub.companionIsOnline(member.id)) {
            entry.status = member.presence == Presence::away ? Status::away : Status::online;
        } else if (relayed && heard && link->missed().count(member.id)) {
            entry.status = Status::unknown;
        } else if (relayed && heard && link->features().count(member.id)) {
            entry.status = link->features().at(member.id).compatible() ? Status::connecting : Status::unknown;
        } else if (relayed && heard) {
            entry.status = Status::connecting;
        } else if (relayed && pair && member.presence == Presence::active) {
            entry.status = Status::connecting;
        } else if (relayed) {
            entry.status = Status::offline;
        } else {
            // Without a relay there is no live evidence, so the age of the member's record at the
            // given time decides.
            switch (member.presenceAt(now)) {
            case Presence::active: entry.status = Status::online; break;
            case Presence::away: entry.status = Status::away; break;
            case Presence::asleep: entry.status = Status::offline; break;
            }
        }
        list.friends.push_back(std::move(entry));
    }
    list.emptyMessage = unconfirmed ? L("暂时无法确认", "Unconfirmed") : L("等待伙伴加入", "Waiting for partner");
    return list;
}

FriendList::Size FriendList::size() const {
    if (friends.empty() && invitation) return {254, 204};
    const int n = static_cast<int>(friends.size());
    const int width = n <= 1 ? 214 : n == 2 ? 254 : 328;
    const int columns = n == 0 ? 1 : std::min(n, 3);
    // Rounds up to whole rows of at most three and shows between one and three rows. Four friends
    // give (4 + 2) / 3 = 2 rows, so 328 by 256, or 282 high with the example header; ten friends
    // still get three rows.
    const int rows = std::clamp((n + columns - 1) / columns, 1, 3);
    return {width, 128 * rows + (example ? 26 : 0)};
}

} // namespace fernlow::app
