#pragma once

#include "Platform/HttpClient.h"

#include <deque>
#include <functional>
#include <vector>

namespace fernlow::platform {

// An HTTP client for tests: it keeps every request it is given and answers from a script, through the main run
// loop as the real client does. Requests that find the script empty wait until the test answers them.
class ScriptedHttpClient : public HttpClient {
public:
    using Handler = std::function<Result<HttpResponse>(const HttpRequest&)>;

    void send(HttpRequest request, Completion done) override;

    // Answers to the next requests, in order.
    void enqueue(Result<HttpResponse> answer);
    void enqueue(int status, std::string body = {});
    // Answers every request that the queue does not; replaces an earlier handler.
    void setHandler(Handler handler);

    // Every request sent so far, in order.
    const std::vector<HttpRequest>& requests() const { return requests_; }
    // Requests still waiting for an answer.
    std::size_t waiting() const { return waiting_.size(); }
    // Answers the oldest waiting request; false when none waits.
    bool answer(Result<HttpResponse> answer);

private:
    void complete(Completion done, Result<HttpResponse> answer);

    std::vector<HttpRequest> requests_;
    std::deque<Result<HttpResponse>> script_;
    std::deque<std::pair<HttpRequest, Completion>> waiting_;
    Handler handler_;
};

} // namespace fernlow::platform
