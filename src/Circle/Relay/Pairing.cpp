/*
 * Creates or claims a two-person pairing through PairingService, and converts it to and from its
 * stored JSON. exchange takes one of two paths: with a code it posts a claim, without one it has
 * registerCode draw codes until one is accepted. Both end in a Pairing built from the service's
 * reply. Refusals travel as platform::Error with the HTTP status packed into the error code, and
 * Failure::from unpacks it.
 */
#include "Circle/Relay/Pairing.h"

#include "Records/RecordJson.h"
#include "Circle/Relay/RelayHost.h"
#include "Circle/Relay/RelayRandom.h"
#include "Platform/RunLoop.h"
#include "SceneBase/Text.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace fernlow::circle {

namespace {

// Statuses ride above this mark, since a zero error_code means "no error" and 0 is a status here.
constexpr int statusMark = 1000;

class PairingFailureCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "pairing"; }
    // Taking the mark off again gives an error code's message the same text as the Failure it came
    // from.
    std::string message(int value) const override { return Pairing::Failure{value - statusMark}.errorDescription(); }
};

} // namespace

// Error categories compare by address, so Failure::from depends on this being the one instance.
const std::error_category& pairingFailureCategory() {
    static const PairingFailureCategory category;
    return category;
}

std::string Pairing::Failure::errorDescription() const {
    switch (status) {
    case 401: return scene::L("登录已过期，请重新验证邮箱。", "Please verify your email again.");
    case 403:
        return scene::L("这个邮箱没有权限，请检查登录所用的邮箱地址。",
                        "This email address has no access. Check the address you signed in with.");
    case 404: return scene::L("配对码错误、已用过或已过期。", "Invalid, used or expired code.");
    case 409: return scene::L("配对已变化，请刷新后重试。", "Pairing changed. Refresh and try again.");
    case 429:
        return scene::L("操作过于频繁。每天最多建立四次配对。", "Please try later. Up to four pairings per rolling day.");
    default: return scene::L("暂时无法配对，请稍后再试。", "Pairing is temporarily unavailable.");
    }
}

platform::Error Pairing::Failure::error() const {
    // Status 409 is stored as 1409, and status 0 as 1000, which still counts as an error.
    return platform::Error(errorDescription(), std::error_code(status + statusMark, pairingFailureCategory()));
}

std::optional<Pairing::Failure> Pairing::Failure::from(const platform::Error& error) {
    // An error of another category, such as one from the transport, is not a refusal and gives
    // nothing.
    if (error.code.category() != pairingFailureCategory()) return std::nullopt;
    return Failure{error.code.value() - statusMark};
}

bool Pairing::joined() const {
    // A stored complete decides even when it is false. Without it, a pair that still holds an
    // invitation is waiting for its partner.
    if (complete) return *complete;
    return !invite.has_value();
}

std::string Pairing::liveSecret() const { return "duo/" + secret.text(); }

LinkEndpoint Pairing::config(const platform::Defaults& defaults) const {
    const bool byAccount = managed.value_or(false);
    return LinkEndpoint{byAccount ? RelayHost::accountSocket(defaults) : RelayHost::live(defaults), access};
}

void Pairing::exchange(const PairingService& service, std::optional<std::string> code,
                       std::function<void(platform::Result<Pairing>)> done) {
    if (code) {
        service.post({{"action", "claim"}, {"code", *code}},
                     [done = std::move(done)](platform::Result<PairingService::Answer> answer) {
                         if (!answer) return done(answer.error());
                         // A claim is sent once: 409 is reported here like other refusals, while
                         // registerCode answers it with a new code.
                         if (answer.value().status != 200) return done(Failure{answer.value().status}.error());
                         auto reply = PairingService::readReply(answer.value().body);
                         if (!reply) return done(reply.error());
                         // The claiming side is not the host and holds no invitation, so joined()
                         // is true for it at once.
                         done(Pairing{reply.value().secret, reply.value().access, false, {}, {}, {}, {}});
                     });
        return;
    }
    // Every attempt makes a new secret along with its code.
    auto fields = [roomOf = service.roomOf](const std::string& drawn) {
        const std::string secret = RelayRandom::uuid().text();
        return std::map<std::string, std::string>{
            {"action", "create"}, {"code", drawn}, {"secret", secret}, {"room", roomOf("duo/" + secret)}};
    };
    service.registerCode(std::move(fields), [done = std::move(done)](
                                                platform::Result<PairingService::Registered> result) {
        if (!result) return done(result.error());
        const auto& [invite, reply] = result.value();
        const double now = platform::RunLoop::main().clock().now();
        // The lifetime counts from the reply's arrival: at 1000 the code expires at 1300. The
        // stored secret is the one in the reply, not the one drawn above.
        done(Pairing{reply.secret, reply.access, true, invite, now + inviteLifetime, {}, {}});
    });
}

nlohmann::json Pairing::toJson() const {
    nlohmann::json json{{"secret", secret.text()}, {"access", access}, {"host", host}};
    if (invite) json["invite"] = *invite;
    // Memory counts from 1970 and the stored form from 2001, so fromJson must read with the same
    // DateForm.
    if (expires) json["expires"] = RecordJson::dateValue(*expires, DateForm::secondsSinceReferenceDate);
    if (managed) json["managed"] = *managed;
    if (complete) json["complete"] = *complete;
    return json;
}

platform::Result<Pairing> Pairing::fromJson(const nlohmann::json& json) {
    const auto secretText = RecordJson::text(json, "secret");
    auto access = RecordJson::text(json, "access");
    const auto host = RecordJson::boolean(json, "host");
    if (!secretText || !access || !host) return platform::Error("a pairing lacks its secret, ticket or host flag");
    const auto secret = Uuid::parse(*secretText);
    if (!secret) return platform::Error("a pairing's secret is not a UUID");
    Pairing pairing{*secret, std::move(*access), *host, {}, {}, {}, {}};
    // An optional field may be absent, but one that is present and could not be read fails the
    // whole pairing instead of being dropped.
    const auto optionalWrong = [&](const char* key, bool read) { return !RecordJson::absent(json, key) && !read; };
    pairing.invite = RecordJson::text(json, "invite");
    pairing.expires = RecordJson::date(json, "expires", DateForm::secondsSinceReferenceDate);
    pairing.managed = RecordJson::boolean(json, "managed");
    pairing.complete = RecordJson::boolean(json, "complete");
    if (optionalWrong("invite", pairing.invite.has_value()) || optionalWrong("expires", pairing.expires.has_value()) ||
        optionalWrong("managed", pairing.managed.has_value()) ||
        optionalWrong("complete", pairing.complete.has_value())) {
        return platform::Error("a pairing holds a field of the wrong type");
    }
    return pairing;
}

} // namespace fernlow::circle
