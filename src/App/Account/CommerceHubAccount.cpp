#include "App/Account/CommerceHubAccount.h"

#include "Circle/Hub/CircleHub.h"

namespace fernlow::app {

bool CommerceHubAccount::enabled() const { return commerce_.enabled(); }

std::optional<circle::Uuid> CommerceHubAccount::roomSecret() const {
    const auto& access = commerce_.latestAccess();
    if (!access || !access->pair) return std::nullopt;
    return access->pair->secret;
}

void CommerceHubAccount::request(const std::string& action, std::optional<std::string> code,
                                 std::optional<circle::Uuid> secret, std::function<void(platform::Result<void>)> done) {
    // The session hands the reply's room to the hub itself (acceptAccess) before it answers here.
    commerce_.request(action, code, secret, [done = std::move(done)](platform::Result<AccessSnapshot> reply) {
        if (!done) return;
        if (!reply) {
            done(reply.error());
        } else {
            done(platform::Result<void>());
        }
    });
}

void CommerceHubAccount::refresh() { commerce_.refresh(); }

circle::AccessRoom CommerceHubAccount::room(const AccessSnapshot::Room& room) {
    return circle::AccessRoom{room.secret, room.access, room.host, room.joined, room.invite, room.expires};
}

void CommerceHubAccount::connect(Commerce& commerce, circle::CircleHub& hub) {
    commerce.switchAccount = [&hub](const std::optional<std::string>& accountId) { hub.switchAccount(accountId); };
    commerce.acceptAccess = [&hub](const std::optional<AccessSnapshot::Room>& room) {
        hub.acceptAccess(room ? std::optional<circle::AccessRoom>(CommerceHubAccount::room(*room)) : std::nullopt);
    };
}

} // namespace fernlow::app
