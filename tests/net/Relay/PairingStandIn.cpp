/*
 * Answers the pairing requests of loopback tests from memory. A request first passes the checks on
 * method, path, content type and body; then a create or claim runs under the one mutex that take()
 * and registered() also lock, so these calls may come from different threads. A claimed code stays
 * in the map, marked as used.
 */
#include "PairingStandIn.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace fernlow::testing {

namespace {

LoopbackHttpsServer::Reply json(int status, const nlohmann::json& body = nlohmann::json::object()) {
    return {status, body.dump(), {{"Content-Type", "application/json"}}, false};
}

bool sixDigits(const std::string& code) {
    return code.size() == 6 && code[0] != '0' &&
           std::all_of(code.begin(), code.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

} // namespace

LoopbackHttpsServer::Reply PairingStandIn::answer(const platform::HttpRequest& request) {
    if (request.method != "POST" || request.url != "/pair") return json(404);
    if (request.header("Content-Type") != "application/json") return json(415);
    // With exceptions off, a body that does not parse comes back as a discarded value, which is no
    // object and so gets 400.
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object()) return json(400);
    // body.value() below throws when a key holds another type than the default's, so the values
    // must be known to be strings by then.
    for (const auto& [key, value] : body.items()) {
        if (!value.is_string()) return json(400);
    }
    const std::string action = body.value("action", "");
    const std::string code = body.value("code", "");
    std::lock_guard lock(mutex_);
    const std::string ticket = "ticket-" + std::to_string(++tickets_);
    if (action == "create") {
        const std::string secret = body.value("secret", "");
        const std::string room = body.value("room", "");
        if (!sixDigits(code) || secret.empty() || room.size() != 64) return json(400);
        // A used code still sits in codes_, so registering it again gives 409 as well.
        if (taken_.count(code) || codes_.count(code)) return json(409);
        codes_[code] = Entry{secret, room, false};
        return json(200, {{"secret", secret}, {"access", ticket}});
    }
    if (action == "claim") {
        const auto found = codes_.find(code);
        if (found == codes_.end() || found->second.used) return json(404);
        found->second.used = true;
        return json(200, {{"secret", found->second.secret}, {"access", ticket}});
    }
    return json(400);
}

void PairingStandIn::take(const std::string& code) {
    std::lock_guard lock(mutex_);
    taken_.insert(code);
}

std::size_t PairingStandIn::registered() const {
    std::lock_guard lock(mutex_);
    return codes_.size();
}

} // namespace fernlow::testing
