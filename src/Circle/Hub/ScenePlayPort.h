#pragma once

#include "Circle/Hub/PlayPort.h"

namespace fernlow::circle {

// The program's play port: the scene layer's play bus, the scenes' hooks and the process's usage record.
class ScenePlayPort : public PlayPort {
public:
    std::set<std::string> peers() const override;
    void setPeers(std::set<std::string> ids) override;
    void setTransmit(Transmit transmit) override;
    void transmit(const PlayEvent& event) override;
    void send(const PlayEvent& event) override;
    void receive(const PlayEvent& event, double stamp, bool own) override;
    void local(const std::string& from, const std::string& to) override;
    void installHooks(Hooks hooks) override;
    void recordFriendAction() override;
    void forgetCompanions(const std::set<std::string>& keys) override;

private:
    Transmit transmit_;
};

} // namespace fernlow::circle
