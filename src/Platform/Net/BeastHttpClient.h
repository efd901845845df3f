#pragma once

#include "Platform/HttpClient.h"
#include "Platform/Net/NetworkThread.h"

namespace fernlow::platform {

// HTTPS (and plain HTTP) requests with Boost.Beast on the network thread. Certificates are verified against the
// thread's TLS context and the URL's host name (or IP address); the request's timeout covers the whole exchange and
// its response limit the body. One connection per request, closed after the answer; redirects are not followed.
// Answers are posted to the main run loop of the moment send() is called.
class BeastHttpClient : public HttpClient {
public:
    // Longest header section of an answer, in bytes.
    static constexpr std::size_t headerLimit = 64 * 1024;

    explicit BeastHttpClient(NetworkThread& thread = NetworkThread::shared());

    void send(HttpRequest request, Completion done) override;

private:
    NetworkThread& thread_;
};

} // namespace fernlow::platform
