#pragma once

#include "App/Account/Commerce.h"
#include "Circle/Hub/AccessRoom.h"
#include "Circle/Hub/HubAccount.h"

namespace fernlow::circle {
class CircleHub;
}

namespace fernlow::app {

// The account session as the pasture hub sees it: whether one is active, the pair room of its latest access reply,
// and its access requests. Installed in the hub's environment at launch.
class CommerceHubAccount final : public circle::HubAccount {
public:
    explicit CommerceHubAccount(Commerce& commerce) : commerce_(commerce) {}

    bool enabled() const override;
    std::optional<circle::Uuid> roomSecret() const override;
    void request(const std::string& action, std::optional<std::string> code, std::optional<circle::Uuid> secret,
                 std::function<void(platform::Result<void>)> done) override;
    void refresh() override;

    // The room of an access reply in the hub's words.
    static circle::AccessRoom room(const AccessSnapshot::Room& room);
    // Connects the session's account and access changes to the hub.
    static void connect(Commerce& commerce, circle::CircleHub& hub);

private:
    Commerce& commerce_;
};

} // namespace fernlow::app
