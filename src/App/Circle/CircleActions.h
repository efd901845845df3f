#pragma once

#include "Circle/Link/LiveLink.h"
#include "Records/CircleMember.h"
#include "Records/CircleSnapshot.h"
#include "Circle/Relay/Pairing.h"
#include "Wire/ConnectionState.h"
#include "Platform/Result.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace fernlow::app {

class CircleMenu;

// Everything the shared-pasture menu, the friends popover and the connection page read of the pasture hub and the
// account, and every operation they start there. The application fills the members at launch from the hub and the
// account session; anything left unset reads as "no pasture, signed out" and operations answer at once with a
// failure, so that the interface works, and can be tested, without a hub behind it. Main thread only; every
// completion runs on the main thread, exactly once.
struct CircleActions {
    enum class Mode { off, cloud, relay, folder, play };
    enum class Joined { pasture, duo };
    struct Visitor {
        circle::CircleMember member;
        double at = 0;
    };
    struct NudgeToMe {
        circle::CircleMember from;
        double at = 0;
    };
    // An iCloud pasture's share as the menu needs it: whether anyone with the link may join, and the link.
    struct Share {
        bool open = false;
        std::optional<std::string> url;
    };
    using Progress = std::function<void(int step)>;

    // The one set of actions of the process: the account session only, until the application wires it. The session
    // installs its reads as it is made (Commerce::shared()); the application's start-up fills in the hub, the pairing
    // service and the invitation window, once.
    static CircleActions& shared();

    // The hub's state.
    std::function<Mode()> mode;
    std::function<bool()> isOwner;
    std::function<bool()> working;
    std::function<std::optional<std::string>()> problem;
    std::function<std::optional<circle::Pairing>()> pairing;
    std::function<std::optional<circle::Pairing>()> pendingInvitation;
    std::function<circle::CircleSnapshot()> snapshot;
    std::function<bool()> hasLedger;
    std::function<bool()> reconnecting;
    std::function<bool()> pausedLink;
    std::function<bool()> connected;
    std::function<circle::ConnectionState()> connectionState;
    std::function<bool(const std::string& member)> companionIsOnline;
    std::function<std::shared_ptr<circle::LiveLink>()> live;
    std::function<std::vector<Visitor>()> visitors;
    std::function<std::optional<NudgeToMe>()> lastNudgeToMe;
    std::function<circle::CircleMember::Mood()> mood;
    std::function<bool()> readReceipts;
    std::function<std::string()> name;
    std::function<std::string()> playStatus;
    std::function<std::string()> relayStatus;
    std::function<std::optional<std::string>()> relayTitle;
    std::function<bool()> canUseICloud;
    std::function<bool()> expectsInviteOnly;
    std::function<bool()> invalidRecord;
    // Absent until the network path is known; then whether it is unsatisfied.
    std::function<std::optional<bool>()> pathOffline;

    // Changes.
    std::function<void(circle::CircleMember::Mood)> setMood;
    std::function<void(bool)> setReadReceipts;
    std::function<void(const std::string&)> setName;
    std::function<void(const std::string& member)> poke;
    std::function<void()> repairLink;
    std::function<void(const circle::Pairing&)> activatePair;

    // The hub's operations.
    std::function<void(std::function<void(std::optional<std::string> code)>)> inviteToRelay;
    std::function<void(const std::string& code, std::function<void(std::optional<Joined>)>)> join;
    std::function<void(const std::string& link, Progress, std::function<void(bool)>)> joinLink;
    std::function<void(Progress, std::function<void(std::optional<Share>)>)> startPasture;
    std::function<void(std::function<void()>)> leave;
    // A new pair with a fresh code at the pairing service (this side hosts it).
    std::function<void(std::function<void(platform::Result<circle::Pairing>)>)> exchange;
    // Hands the share to the desktop's sharing panel next to the anchor; false when there is none.
    std::function<bool(const Share&)> sharePicker;

    // The account.
    std::function<bool()> signedIn;
    std::function<bool()> accountBusy;
    std::function<std::optional<std::string>()> account;
    // The account's access request ("create" with a code and a secret); fails with Pairing::Failure on a refusal.
    std::function<void(const std::string& action, const std::string& code, const std::string& secret,
                       std::function<void(platform::Result<void>)>)>
        accountRequest;
    // A partner-invitation request ("accept" with the invitation's token).
    std::function<void(const std::string& action, const std::string& value, std::function<void(platform::Result<void>)>)>
        invitation;
    // The partner-invitation window, or the account's sign-in window when signed out; the menu owns it.
    std::function<QWidget*(CircleMenu& menu, bool joining)> makeInvitationWindow;

    // Read through the members above.
    bool isInPasture() const;
    bool usingRelay() const;
    bool usingCloud() const;

    // Actions that hold no pasture and no account.
    static CircleActions none();
};

} // namespace fernlow::app
