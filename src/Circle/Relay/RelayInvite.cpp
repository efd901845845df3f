/*
 * Issues and claims group invitations by exchanging a short code for the group's secret through
 * the pairing service. Both calls report through done, passing on a failure or the access ticket
 * from the service's reply.
 */
#include "Circle/Relay/RelayInvite.h"

#include "Circle/Relay/Pairing.h"

namespace fernlow::circle {

void RelayInvite::request(const PairingService& service, const RelayKeep& keep,
                          std::function<void(platform::Result<Issued>)> done) {
    const std::string secret = keep.secret.text();
    const std::string room = service.roomOf(keep.liveSecret());
    // The secret and room are captured by value, so the request builder does not depend on keep
    // still existing when it is called. Only the code differs between draws.
    service.registerCode(
        [secret, room](const std::string& code) {
            return std::map<std::string, std::string>{
                {"action", "create"}, {"code", code}, {"secret", secret}, {"room", room}};
        },
        [done = std::move(done)](platform::Result<PairingService::Registered> result) {
            if (!result) return done(result.error());
            done(Issued{result.value().code, result.value().reply.access});
        });
}

void RelayInvite::claim(const PairingService& service, const std::string& code,
                        std::function<void(platform::Result<Claimed>)> done) {
    service.post({{"action", "claim"}, {"code", code}},
                 [done = std::move(done)](platform::Result<PairingService::Answer> answer) {
                     if (!answer) return done(answer.error());
                     // Any status but 200 becomes a failure carrying that status, before the body
                     // is read as a reply.
                     if (answer.value().status != 200) return done(Pairing::Failure{answer.value().status}.error());
                     auto reply = PairingService::readReply(answer.value().body);
                     if (!reply) return done(reply.error());
                     done(Claimed{reply.value().secret, reply.value().access});
                 });
}

} // namespace fernlow::circle
