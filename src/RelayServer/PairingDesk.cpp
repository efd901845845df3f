/*
 * Answers pairing requests by parsing a JSON body, counting the caller's bucket in the RoomStore,
 * then registering or claiming a code there. Control moves through nested store callbacks, which
 * may run before the store call returns or later, so done is handed from one to the next and each
 * path ends in one call of it. The callbacks reach the desk through a weak pointer to self_, so a
 * desk that has gone yields an error reply instead of a dangling access. Tickets are issued last,
 * once the code is stored or claimed.
 */
#include "RelayServer/PairingDesk.h"

#include "Records/Uuid.h"
#include "Wire/PlayWire.h"
#include "RelayServer/ClientAddress.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace fernlow::relay {

namespace {

PairingDesk::Answer reply(int status, const nlohmann::json& body = nlohmann::json::object()) {
    return {status, body.dump()};
}

PairingDesk::Answer refusal(int status, std::string_view error) {
    return reply(status, {{"error", std::string(error)}});
}

// The first digit may not be 0, so codes run from 100000 to 999999 and "012345" is refused. The
// size is tested first, which makes code[0] valid to read.
bool sixDigits(std::string_view code) {
    return code.size() == 6 && code[0] != '0' && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

PairingDesk::PairingDesk(RoomStore& store, const TicketBook& tickets, const RelayLimits& limits)
    : store_(store), tickets_(tickets), limits_(limits), self_(std::make_shared<PairingDesk*>(this)) {}

PairingDesk::~PairingDesk() = default;

// The secret is parsed and written back as standard text before the rooms are derived, so whatever
// spelling parse() accepts leads to the same rooms. Text that does not parse opens nothing.
bool PairingDesk::opens(std::string_view secretText, std::string_view room) {
    const auto secret = circle::Uuid::parse(secretText);
    if (!secret) return false;
    const std::string text = secret->text();
    return circle::PlayWire("circle/" + text).room() == room || circle::PlayWire("duo/" + text).room() == room;
}

void PairingDesk::answer(const std::string& address, std::string_view body, std::function<void(Answer)> done) {
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return done(refusal(400, "not_json"));
    // json.value() throws when a present field has another type than its default, so non-string
    // values are turned away here, in unknown fields too. A missing field then reads as empty
    // text.
    for (const auto& item : json.items()) {
        if (!item.value().is_string()) return done(refusal(400, "not_text"));
    }
    const std::string action = json.value("action", "");
    const std::string bucket = ClientAddress::bucket(address);
    if (action == "create") {
        return create(bucket, json.value("code", ""), json.value("secret", ""), json.value("room", ""),
                      std::move(done));
    }
    if (action == "claim") return claim(bucket, json.value("code", ""), std::move(done));
    done(refusal(400, "unknown_action"));
}

void PairingDesk::create(const std::string& address, std::string code, std::string secret, std::string room,
                         std::function<void(Answer)> done) {
    // These checks come before the count, so a malformed request uses up none of the hourly
    // allowance. opens() also proves that the secret parses, which the callback below relies on
    // when it dereferences Uuid::parse().
    if (!sixDigits(code) || !TicketBook::isRoom(room) || !opens(secret, room)) return done(refusal(400, "bad_request"));
    store_.count("create/" + address, 3600, 1,
                 [weak = std::weak_ptr<PairingDesk*>(self_), code = std::move(code), secret = std::move(secret),
                  room = std::move(room), done = std::move(done)](std::optional<long long> made) mutable {
                     auto self = weak.lock();
                     if (!self || !made) return done(refusal(503, "unavailable"));
                     PairingDesk& desk = **self;
                     // The count includes this request: with a limit of 10, the tenth is served
                     // and the eleventh gets 429. A request that then finds its code taken has
                     // been counted too.
                     if (*made > desk.limits_.createsPerHour) return done(refusal(429, "too_many"));
                     // The secret goes back in its standard form, as the claimer will receive it.
                     const std::string text = circle::Uuid::parse(secret)->text();
                     desk.store_.registerCode(
                         code, RoomStore::PairCode{text, room}, desk.limits_.codeSeconds,
                         [weak, text, room, done = std::move(done)](RoomStore::Registered registered) {
                             auto self = weak.lock();
                             if (!self) return done(refusal(503, "unavailable"));
                             switch (registered) {
                             case RoomStore::Registered::taken: return done(refusal(409, "taken"));
                             case RoomStore::Registered::unavailable: return done(refusal(503, "unavailable"));
                             case RoomStore::Registered::registered: break;
                             }
                             done(reply(200, {{"secret", text}, {"access", (*self)->tickets_.issue(room)}}));
                         });
                 });
}

// Chains up to four store calls: count the claim, read the failures, take the code and, on a miss,
// record a failure. If the store is unavailable for one of the first three, the answer is 503 and
// no failure is added.
void PairingDesk::claim(const std::string& address, std::string code, std::function<void(Answer)> done) {
    store_.count("claim/" + address, 60, 1,
                 [weak = std::weak_ptr<PairingDesk*>(self_), address, code = std::move(code),
                  done = std::move(done)](std::optional<long long> claims) mutable {
                     auto self = weak.lock();
                     if (!self || !claims) return done(refusal(503, "unavailable"));
                     PairingDesk& desk = **self;
                     if (*claims > desk.limits_.claimsPerMinute) return done(refusal(429, "too_many"));
                     // Adding 0 reads the counter without raising it, so a successful claim leaves
                     // the failures as they were.
                     desk.store_.count("failed/" + address, 3600, 0,
                                       [weak, address, code = std::move(code),
                                        done = std::move(done)](std::optional<long long> failed) mutable {
                                           auto self = weak.lock();
                                           if (!self || !failed) return done(refusal(503, "unavailable"));
                                           PairingDesk& desk = **self;
                                           // Earlier failures are compared here, not this request,
                                           // hence >= where the claim count uses >. With a limit
                                           // of 5, four failures let the claim through and five
                                           // refuse it before the code is looked up.
                                           if (*failed >= desk.limits_.failedClaimsPerHour) {
                                               return done(refusal(429, "too_many"));
                                           }
                                           // The 404 waits for the failure to be counted, but is
                                           // sent even when the counter gives no result. done is
                                           // copied, not moved, because the success path needs it
                                           // as well.
                                           const auto miss = [weak, address, done]() {
                                               auto self = weak.lock();
                                               if (!self) return done(refusal(404, "unknown_code"));
                                               (*self)->store_.count("failed/" + address, 3600, 1,
                                                                     [done](std::optional<long long>) {
                                                                         done(refusal(404, "unknown_code"));
                                                                     });
                                           };
                                           // A malformed code counts as a failure like a wrong
                                           // one, but is not looked up.
                                           if (!sixDigits(code)) return miss();
                                           desk.store_.claimCode(code, [weak, miss, done](RoomStore::Claim claim) {
                                               auto self = weak.lock();
                                               if (!self) return done(refusal(503, "unavailable"));
                                               switch (claim.outcome) {
                                               case RoomStore::Claim::Outcome::unknown: return miss();
                                               case RoomStore::Claim::Outcome::unavailable:
                                                   return done(refusal(503, "unavailable"));
                                               case RoomStore::Claim::Outcome::claimed: break;
                                               }
                                               done(reply(200, {{"secret", claim.code.secret},
                                                                {"access", (*self)->tickets_.issue(claim.code.room)}}));
                                           });
                                       });
                 });
}

} // namespace fernlow::relay
