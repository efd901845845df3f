// The accounts service's replies: the sign-in code request, the signed-in account, the account's access and an
// invitation. The first byte picks the reply, the rest is its body.
#include "App/Account/AccountAccess.h"
#include "App/Account/AccountChallenge.h"
#include "App/Account/AccountInvitationReply.h"
#include "App/Account/AccountLogin.h"
#include "fuzz/FuzzCheck.h"

#include <cmath>

using namespace fernlow;
using namespace fernlow::app;

namespace {

void access(std::string_view body) {
    const auto snapshot = AccessSnapshot::decode(body);
    if (!snapshot) return;
    FUZZ_CHECK(std::isfinite(snapshot.value().now));
    if (const auto& room = snapshot.value().pair) {
        FUZZ_CHECK(!room->access.empty() && room->access.size() <= AccessSnapshot::maxAccessLength);
        if (room->expires) FUZZ_CHECK(std::isfinite(*room->expires));
    }
}

void login(std::string_view body) {
    const auto read = Login::decode(body);
    if (!read) return;
    // The saved form of a login reads back as the same login.
    const auto again = Login::decode(read.value().encode());
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again.value() == read.value());
}

void invitation(std::string_view body) {
    const auto reply = InvitationReply::decode(body);
    if (!reply) return;
    if (const auto& item = reply.value().invitation) {
        FUZZ_CHECK(!item->token.empty() && item->token.size() <= InvitationReply::maxTokenLength);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const auto body = fuzz::text(data + 1, size - 1);
    switch (data[0] % 4) {
    case 0: access(body); break;
    case 1: (void)Challenge::decode(body); break;
    case 2: login(body); break;
    default: invitation(body); break;
    }
    return 0;
}
