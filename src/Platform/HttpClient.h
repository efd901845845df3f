#pragma once

#include "Platform/Result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fernlow::platform {

struct HttpHeader {
    std::string name;
    std::string value;

    friend bool operator==(const HttpHeader&, const HttpHeader&) = default;
};

// One request to a web service. Nothing is cached: every request goes to the network.
struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<HttpHeader> headers;
    std::string body;
    // Seconds for the whole exchange, from the name look-up to the last byte of the answer.
    double timeout = 60;
    // The longest answer body taken, in bytes; a longer one fails with HttpFailure::responseTooLarge.
    std::size_t responseLimit = 1 << 20;

    // The value of the first header of that name (names compare without regard to case).
    std::optional<std::string> header(std::string_view name) const;
};

struct HttpResponse {
    int status = 0;
    std::vector<HttpHeader> headers;
    std::string body;

    std::optional<std::string> header(std::string_view name) const;
};

// Why a request got no answer. The transport's own failures keep these codes, so that a caller can tell an
// unreachable host from a time-out.
enum class HttpFailure {
    badRequest = 1,   // a URL or header the client will not send
    cannotFindHost,   // the name did not resolve
    cannotConnect,    // no connection could be made
    timedOut,         // no full answer within the request's timeout
    secureConnectionFailed, // TLS handshake or certificate check failed
    responseTooLarge, // the answer was longer than the request's limit
    badResponse,      // the answer was not HTTP
    connectionLost,   // the connection broke before the answer was complete
};

const std::error_category& httpCategory();
std::error_code make_error_code(HttpFailure failure);
Error httpError(HttpFailure failure, std::string detail = {});

// An http or https URL taken apart for a connection.
struct HttpUrl {
    bool secure = true;
    std::string host;     // without brackets for an IPv6 literal
    std::uint16_t port = 443;
    std::string target;   // path and query, at least "/"

    // Only http and https; no user information; no control characters or spaces anywhere.
    static Result<HttpUrl> parse(std::string_view url);
    // The Host header's value: the host, and the port when it is not the scheme's own.
    std::string hostHeader() const;
};

// HTTPS requests to the program's web services. Answers of any status count as answers; only a missing answer is
// an error. Completions run on the main run loop, exactly once each, never inside send().
class HttpClient {
public:
    using Completion = std::function<void(Result<HttpResponse>)>;

    virtual ~HttpClient() = default;
    virtual void send(HttpRequest request, Completion done) = 0;

    // The process-wide client installed by the program; stops the program when none is.
    static HttpClient& shared();
    static void setShared(HttpClient* client);
    static bool hasShared();

    // Refuses what must never go on the wire: a URL that does not parse, header names that are not tokens, values
    // with line breaks (which would let text smuggle extra headers into the request).
    static Result<void> check(const HttpRequest& request);
};

} // namespace fernlow::platform

namespace std {
template <> struct is_error_code_enum<fernlow::platform::HttpFailure> : true_type {};
} // namespace std
