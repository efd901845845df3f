#pragma once

#include "Circle/Hub/PlayPort.h"
#include "Scene/Live/PastureReports.h"

namespace fernlow::circle {

// The program's play port, and the hub's side of what the pasture scenes report: the scene layer's play bus, the
// hooks the hub installs to hear what the user does to the sheep, and the process's usage record. The composition
// root makes one, gives it to the hub as its play port and to the scene factory as the scenes' reports, so that the
// hooks the hub installs are the ones the scenes call.
class ScenePlayPort final : public PlayPort, public scene::PastureReports {
public:
    // --- the hub's play port ---
    std::set<std::string> peers() const override;
    void setPeers(std::set<std::string> ids) override;
    void setTransmit(Transmit transmit) override;
    // Also what the scenes call for an event that leaves the machine.
    void transmit(const PlayEvent& event) override;
    void send(const PlayEvent& event) override;
    void receive(const PlayEvent& event, double stamp, bool own) override;
    void local(const std::string& from, const std::string& to) override;
    void installHooks(Hooks hooks) override;
    void recordFriendAction() override;
    void forgetCompanions(const std::set<std::string>& keys) override;

    // --- what the scenes report, passed to the installed hooks; nothing before the hub installed them ---
    void myMood(CircleMember::Mood mood) override;
    bool memberTap(const std::string& member) override;
    std::optional<TouchReceipt> touch(const std::string& friendId) override;
    void openDew(const std::string& friendId) override;
    void tapBack(const std::string& friendId, const std::string& touch) override;

private:
    Transmit transmit_;
    Hooks hooks_;
};

} // namespace fernlow::circle
