/*
 * Decodes the reply to an invitation request into two independent optional parts, the joined flag
 * and the invitation itself. A reply with neither is still valid, but an invitation that is
 * present must be complete. Any bad field fails the whole reply.
 */
#include "App/Account/AccountInvitationReply.h"

#include "App/Account/AccountReplyJson.h"

#include <algorithm>

namespace fernlow::app {

namespace {

// The token is put into a link's fragment as it comes: only characters that need no escaping there are taken.
bool isLinkSafe(const std::string& token) {
    // An empty token is refused here, since all_of alone would accept it.
    return !token.empty() && token.size() <= InvitationReply::maxTokenLength &&
           std::all_of(token.begin(), token.end(), [](char c) {
               // Plain ranges are compared because std::isalnum depends on the locale and needs an
               // unsigned value.
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                      c == '_' || c == '.' || c == '~';
           });
}

} // namespace

platform::Result<InvitationReply> InvitationReply::decode(std::string_view body) {
    auto object = AccountReplyJson::object(body);
    if (!object) return object.error();
    auto joined = AccountReplyJson::optionalBoolean(object.value(), "joined");
    if (!joined) return joined.error();
    InvitationReply reply{joined.value(), std::nullopt};
    auto found = object.value().find("invitation");
    // A null invitation counts as none; any other value that is not an object is an error.
    if (found != object.value().end() && !found->is_null()) {
        if (!found->is_object()) return AccountReplyJson::unreadable("\"invitation\" is not an object");
        auto token = AccountReplyJson::text(*found, "token");
        if (!token) return token.error();
        if (!isLinkSafe(token.value())) return AccountReplyJson::unreadable("the invitation token is not link-safe");
        auto email = AccountReplyJson::boolean(*found, "email");
        if (!email) return email.error();
        auto sending = AccountReplyJson::boolean(*found, "sending");
        if (!sending) return sending.error();
        // Set only once all three fields have been read, so no half-filled item can appear.
        reply.invitation = Item{std::move(token.value()), email.value(), sending.value()};
    }
    return reply;
}

} // namespace fernlow::app
