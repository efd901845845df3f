#pragma once

#include "Records/Uuid.h"
#include "Platform/Result.h"

#include <functional>
#include <optional>
#include <string>

namespace fernlow::circle {

// What the hub needs of the account session, which lives in the application layer above: whether an account
// session is active, the pair room of its latest access reply, and its access request. The application installs
// one at launch; without one the hub acts as signed out.
class HubAccount {
public:
    virtual ~HubAccount() = default;

    virtual bool enabled() const = 0;
    // The secret of the pair room in the latest access reply; none when the reply named no room.
    virtual std::optional<Uuid> roomSecret() const = 0;
    // The accounts service's access request with an action word ("claim", "leave"), completing on the main thread.
    // Refusals fail with Pairing::Failure of their status; on success the reply's room has already reached the hub.
    virtual void request(const std::string& action, std::optional<std::string> code, std::optional<Uuid> secret,
                         std::function<void(platform::Result<void>)> done) = 0;
    // Asks for a fresh access reply.
    virtual void refresh() = 0;
};

} // namespace fernlow::circle
