/*
 * Records each request, then picks its answer: a failed check first, then the queued script, then
 * the handler; otherwise the request waits for answer(). Whichever source wins, the completion is
 * posted to the main run loop.
 */
#include "Platform/ScriptedHttpClient.h"

#include "Platform/RunLoop.h"

#include <memory>

namespace fernlow::platform {

void ScriptedHttpClient::send(HttpRequest request, Completion done) {
    requests_.push_back(request);
    // A refused request uses up no queued answer, though it still shows in requests().
    if (auto refused = check(request); !refused) {
        complete(std::move(done), refused.error());
        return;
    }
    if (!script_.empty()) {
        auto answer = std::move(script_.front());
        script_.pop_front();
        complete(std::move(done), std::move(answer));
    } else if (handler_) {
        // The handler itself runs here, inside send(); only its result is posted.
        complete(std::move(done), handler_(request));
    } else {
        waiting_.emplace_back(std::move(request), std::move(done));
    }
}

void ScriptedHttpClient::enqueue(Result<HttpResponse> answer) { script_.push_back(std::move(answer)); }

void ScriptedHttpClient::enqueue(int status, std::string body) {
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    response.headers.push_back({"Content-Type", "application/json"});
    script_.push_back(std::move(response));
}

void ScriptedHttpClient::setHandler(Handler handler) { handler_ = std::move(handler); }

bool ScriptedHttpClient::answer(Result<HttpResponse> answer) {
    if (waiting_.empty()) return false;
    // The callback is moved out before pop_front() destroys the entry holding it.
    auto done = std::move(waiting_.front().second);
    waiting_.pop_front();
    complete(std::move(done), std::move(answer));
    return true;
}

void ScriptedHttpClient::complete(Completion done, Result<HttpResponse> answer) {
    // Result has no default state, so it travels to the loop in a shared holder.
    auto held = std::make_shared<Result<HttpResponse>>(std::move(answer));
    // Copies of the posted function share one answer, which the first call moves out.
    RunLoop::main().post([done = std::move(done), held] { done(std::move(*held)); });
}

} // namespace fernlow::platform
