#pragma once

#include "Platform/Result.h"

#include <optional>
#include <string>
#include <string_view>

namespace fernlow::app {

// The accounts service's reply to an invitation request.
struct InvitationReply {
    struct Item {
        // The invitation token, which the partner's link carries.
        std::string token;
        // Addressed to one e-mail recipient, who alone can accept it.
        bool email = false;
        bool sending = false;

        friend bool operator==(const Item&, const Item&) = default;
    };

    // An accepted invitation joined this account to its partner.
    std::optional<bool> joined;
    std::optional<Item> invitation;

    // The longest token taken from the service.
    static constexpr std::size_t maxTokenLength = 256;

    static platform::Result<InvitationReply> decode(std::string_view body);
};

} // namespace fernlow::app
