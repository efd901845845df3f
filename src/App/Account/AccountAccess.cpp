/*
 * Turns the body of an access reply into a snapshot. AccountReplyJson parses the text and checks
 * each field's type, and room() reads the nested object the same way. The first field that fails
 * ends the decoding and its error is returned as it stands, so the caller gets a whole snapshot or
 * none.
 */
#include "App/Account/AccountAccess.h"

#include "App/Account/AccountReplyJson.h"

namespace fernlow::app {

namespace {

platform::Result<AccessSnapshot::Room> room(const nlohmann::json& json) {
    if (!json.is_object()) return AccountReplyJson::unreadable("\"pair\" is not an object");
    auto secretText = AccountReplyJson::text(json, "secret");
    if (!secretText) return secretText.error();
    // Being text is not enough: the secret must also parse as a UUID before a Room is built.
    const auto secret = circle::Uuid::parse(secretText.value());
    if (!secret) return AccountReplyJson::unreadable("the room's secret is not a UUID");
    auto access = AccountReplyJson::text(json, "access");
    if (!access) return access.error();
    // The ticket travels on to the relay; an empty or outsized one is no ticket.
    if (access.value().empty() || access.value().size() > AccessSnapshot::maxAccessLength)
        return AccountReplyJson::unreadable("the room's access ticket is empty or too long");
    auto host = AccountReplyJson::boolean(json, "host");
    if (!host) return host.error();
    auto joined = AccountReplyJson::boolean(json, "joined");
    if (!joined) return joined.error();
    // From here on absence is allowed: a missing or null "invite" or "expires" leaves the field
    // empty, whereas a wrong type still fails.
    auto invite = AccountReplyJson::optionalText(json, "invite");
    if (!invite) return invite.error();
    auto expires = AccountReplyJson::optionalNumber(json, "expires");
    if (!expires) return expires.error();
    return AccessSnapshot::Room{*secret, std::move(access.value()), host.value(), joined.value(),
                                std::move(invite.value()), expires.value()};
}

} // namespace

platform::Result<AccessSnapshot> AccessSnapshot::decode(std::string_view body) {
    auto object = AccountReplyJson::object(body);
    if (!object) return object.error();
    auto now = AccountReplyJson::number(object.value(), "now");
    if (!now) return now.error();
    AccessSnapshot snapshot{now.value(), std::nullopt};
    // A missing or null "pair" is a valid answer with no room.
    auto found = object.value().find("pair");
    if (found != object.value().end() && !found->is_null()) {
        auto pair = room(*found);
        if (!pair) return pair.error();
        snapshot.pair = std::move(pair.value());
    }
    return snapshot;
}

} // namespace fernlow::app
