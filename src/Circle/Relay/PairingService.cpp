/*
 * Sends pairing requests and checks what comes back. post reports an answer of whatever status,
 * and readReply turns a body into a secret and ticket, leaving the status to its callers.
 * registerCode builds on both, running a chain of attempts in which each callback either starts
 * the next attempt or calls done.
 */
#include "Circle/Relay/PairingService.h"

#include "Circle/Relay/Pairing.h"

#include "Circle/Relay/RelayHost.h"
#include "Circle/Relay/RelayRandom.h"
#include "Platform/Fatal.h"
#include "SceneBase/Text.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace fernlow::circle {

PairingService PairingService::standard(RoomOf roomOf) {
    return PairingService{&platform::HttpClient::shared(), RelayHost::pair(), std::move(roomOf)};
}

void PairingService::post(const std::map<std::string, std::string>& fields,
                          std::function<void(platform::Result<Answer>)> done) const {
    // http is null by default, so a service built without a client stops the program here.
    if (http == nullptr) platform::fatal("a pairing request was made without an HTTP client");
    platform::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Content-Type", "application/json"}};
    // dump() throws on strings that are not valid UTF-8, so the fields must be UTF-8.
    request.body = nlohmann::json(fields).dump();
    request.timeout = timeout;
    request.responseLimit = replyLimit;
    http->send(std::move(request), [done = std::move(done)](platform::Result<platform::HttpResponse> response) {
        if (!response) {
            done(response.error());
            return;
        }
        done(Answer{response.value().status, std::move(response.value().body)});
    });
}

platform::Result<PairingService::Reply> PairingService::readReply(std::string_view body) {
    const auto unreadable = [] {
        return platform::Error(scene::L("配对服务的回复无法读取。", "The pairing service's reply could not be read."));
    };
    // With exceptions turned off, malformed text gives a discarded value, which the next line
    // tests.
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return unreadable();
    const auto secret = json.find("secret");
    const auto access = json.find("access");
    if (secret == json.end() || access == json.end() || !secret->is_string() || !access->is_string()) {
        return unreadable();
    }
    const auto id = Uuid::parse(secret->get<std::string>());
    if (!id) return unreadable();
    // The ticket is stored with the membership and sent with every connection, so the service's word is held to a
    // size the relay reads.
    std::string ticket = access->get<std::string>();
    if (ticket.empty() || ticket.size() > maxAccessLength) return unreadable();
    return Reply{*id, std::move(ticket)};
}

namespace {

// State of one registration across its attempts. The pending callback holds the shared pointer,
// which keeps this alive until the last answer; the service is a copy, so the caller's may be gone
// by then.
struct Registration {
    PairingService service;
    PairingService::Fields fields;
    std::function<void(platform::Result<PairingService::Registered>)> done;
    int repeats = 0;

    static void attempt(std::shared_ptr<Registration> self) {
        const std::string code = PairingService::drawCode();
        // fields runs anew for each attempt, so whatever it draws, such as the secret in
        // Pairing::exchange, changes along with the code.
        self->service.post(self->fields(code), [self, code](platform::Result<PairingService::Answer> answer) {
            if (!answer) return self->done(answer.error());
            const int status = answer.value().status;
            // With takenRepeats at 3, up to four codes are tried; a 409 to the fourth falls
            // through and is reported as a Failure.
            if (status == 409 && self->repeats < PairingService::takenRepeats) {
                ++self->repeats;
                attempt(self);
                return;
            }
            if (status != 200) return self->done(Pairing::Failure{status}.error());
            auto reply = PairingService::readReply(answer.value().body);
            if (!reply) return self->done(reply.error());
            self->done(PairingService::Registered{code, std::move(reply).value()});
        });
    }
};

} // namespace

void PairingService::registerCode(Fields fields, std::function<void(platform::Result<Registered>)> done) const {
    auto registration = std::make_shared<Registration>();
    registration->service = *this;
    registration->fields = std::move(fields);
    registration->done = std::move(done);
    Registration::attempt(std::move(registration));
}

// Starting at 100000 keeps the text at six digits without zero padding.
std::string PairingService::drawCode() { return std::to_string(RelayRandom::between(100000, 999999)); }

} // namespace fernlow::circle
