/*
 * Builds and sends the JSON requests to the accounts service. post() checks the endpoint's name,
 * lets request() build the message and hands it to the HTTP client with a callback that reduces
 * the answer to a body or an error. Both outcomes reach the caller through done.
 */
#include "App/Account/AccountClient.h"

#include "Circle/Relay/Pairing.h"
#include "Platform/RunLoop.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace fernlow::app {

AccountClient::AccountClient(platform::HttpClient* http, std::function<std::string()> base)
    : http_(http), base_(std::move(base)) {}

bool AccountClient::isAllowed(std::string_view endpoint) {
    return std::find(endpoints.begin(), endpoints.end(), endpoint) != endpoints.end();
}

platform::HttpRequest AccountClient::request(std::string_view endpoint, const Body& body,
                                             const std::optional<std::string>& bearer) const {
    // Asked once, so the URL and the Origin header of one request cannot disagree.
    const std::string base = base_();
    platform::HttpRequest request;
    request.method = "POST";
    request.url = base + "/auth/" + std::string(endpoint) + "/";
    request.timeout = timeout;
    request.responseLimit = responseLimit;
    request.headers.push_back({"Origin", base});
    request.headers.push_back({"X-Fernlow-Desktop", "1"});
    if (bearer) request.headers.push_back({"Authorization", "Bearer " + *bearer});
    request.headers.push_back({"Content-Type", "application/json"});
    // Starting from an object makes an empty body go out as {} and not as null.
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, value] : body) json[key] = value;
    // Text the user typed may be any bytes; it is sent repaired rather than refused.
    request.body = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return request;
}

void AccountClient::post(std::string_view endpoint, const Body& body, const std::optional<std::string>& bearer,
                         Done done) {
    if (!isAllowed(endpoint)) {
        // The refusal is queued, not called here, so a caller can finish its own step before done
        // runs.
        platform::RunLoop::main().post(
            [done = std::move(done)] { done(platform::Error(circle::Pairing::Failure{403}.error())); });
        return;
    }
    platform::HttpClient& http = http_ ? *http_ : platform::HttpClient::shared();
    // The callback captures done alone and not this, so a late answer does not touch the
    // AccountClient.
    http.send(request(endpoint, body, bearer), [done = std::move(done)](platform::Result<platform::HttpResponse> answer) {
        if (!answer) return done(answer.error());
        if (answer.value().status != 200) return done(circle::Pairing::Failure{answer.value().status}.error());
        done(std::move(answer.value().body));
    });
}

} // namespace fernlow::app
