#pragma once

#include "Records/CircleMember.h"
#include "Records/CircleSnapshot.h"
#include "Records/Touch.h"
#include "Wire/ConnectionState.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fernlow::app {

// What the companion panel reads of the pasture hub at one moment, as plain values: the panels hold no pasture
// data of their own and read this anew on every refresh.
struct CompanionPasture {
    enum class Mode { off, cloud, relay, folder, play };

    // A pair's invitation code while the partner has not claimed it.
    struct PairingCode {
        std::optional<std::string> invite;
        std::optional<double> expires; // seconds since 1970
    };

    Mode mode = Mode::off;
    // The owner of the iCloud pasture or relay group.
    bool owner = false;
    bool working = false;
    std::optional<std::string> problem;
    // The stored two-person pairing.
    std::optional<PairingCode> pairing;
    // The own pair's code still waits for the partner.
    bool pendingInvitation = false;
    circle::CircleSnapshot snapshot;
    // The touches received, one per incoming ledger record; none while there is no ledger.
    std::optional<std::vector<circle::Touch>> incoming;
    bool connected = false;
    bool reconnecting = false;
    circle::ConnectionState connectionState = circle::ConnectionState::pairing;
    // Member id to companion key.
    std::map<std::string, std::string, std::less<>> companionKeys;
    // Companion keys whose live presence is confirmed.
    std::set<std::string, std::less<>> onlineCompanions;
    // Member ids present on the live link.
    std::set<std::string, std::less<>> peers;
    // Member id to the update date of that member's last heard record.
    std::map<std::string, double, std::less<>> lastReports;
    circle::CircleMember::Mood mood = circle::CircleMember::Mood::calm;
    bool canUseICloud = false;
    // An account is signed in.
    bool signedIn = false;
    // A pasture, pairing or account operation runs.
    bool busy = false;

    bool isInPasture() const { return mode != Mode::off; }
    bool usingRelay() const { return mode == Mode::relay; }
    bool usingCloud() const { return mode == Mode::cloud; }
    bool isPair() const { return mode == Mode::play; }
    bool companionIsOnline(std::string_view id) const;
    std::optional<std::string> companionKey(std::string_view id) const;
    std::optional<double> lastReport(std::string_view id) const;
    // The title of the connection state, as the hub's play and relay status lines read.
    std::string playStatus() const;
};

} // namespace fernlow::app
