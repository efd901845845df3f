/*
 * Plays a connection whose far side the test drives: writes queue up and complete through the main
 * run loop, while deliver() and fail() call the program's handlers directly. cancel(), finish()
 * and fail() all mark the task ended, after which sends get a closed error and no message is
 * delivered. The client shares ownership of its tasks, so a test can inspect them after the
 * program lets go.
 */
#include "Platform/ScriptedWebSocket.h"

#include "Platform/NetError.h"
#include "Platform/RunLoop.h"

namespace fernlow::platform {

void ScriptedWebSocketTask::resume(OnMessage onMessage, OnFailure onFailure) {
    onMessage_ = std::move(onMessage);
    onFailure_ = std::move(onFailure);
    resumed_ = true;
}

void ScriptedWebSocketTask::send(std::string text, std::function<void(std::optional<Error>)> done) {
    if (ended_) {
        RunLoop::main().post([done = std::move(done)] { done(Error("closed", NetError::closed)); });
        return;
    }
    held_.push_back({std::move(text), std::move(done)});
    if (!holdWrites_) completeWrites();
}

void ScriptedWebSocketTask::completeWrites(std::optional<Error> error) {
    while (!held_.empty()) {
        auto write = std::move(held_.front());
        held_.pop_front();
        // Failed writes stay out of written(); the same error goes to every write in the queue.
        if (!error) written_.push_back(write.text);
        RunLoop::main().post([done = std::move(write.done), error] { done(error); });
    }
}

void ScriptedWebSocketTask::cancel(int closeCode, std::string) {
    // The first code is kept: cancel(1000) followed by invalidate() still reports 1000.
    if (!cancelledWith_) cancelledWith_ = closeCode;
    ended_ = true;
    held_.clear();
    onMessage_ = nullptr;
    onFailure_ = nullptr;
}

void ScriptedWebSocketTask::finish(std::vector<std::string> texts, int closeCode, std::function<void(bool)> done) {
    finished_ = true;
    ended_ = true;
    onMessage_ = nullptr;
    onFailure_ = nullptr;
    held_.clear();
    finishTexts_ = std::move(texts);
    finishCode_ = closeCode;
    switch (finishMode_) {
    case FinishMode::complete:
        written_.insert(written_.end(), finishTexts_.begin(), finishTexts_.end());
        done(true);
        break;
    case FinishMode::fail: done(false); break;
    // The callback is stored uncalled, and the texts do not reach written().
    case FinishMode::hang: finishDone_ = std::move(done); break;
    }
}

void ScriptedWebSocketTask::deliver(std::string text, bool binary) {
    if (onMessage_ && !ended_) {
        // A copy is called because the handler may call cancel(), which clears onMessage_ while it
        // runs.
        auto handler = onMessage_;
        handler(Message{binary, std::move(text)});
    }
}

void ScriptedWebSocketTask::fail(std::optional<Error> error, int httpStatus, std::optional<int> closeCode,
                                 std::optional<std::string> closeReason) {
    // Stored before the handler runs, so it can read them, and updated even when the task has
    // already ended.
    httpStatus_ = httpStatus;
    closeCode_ = closeCode;
    closeReason_ = closeReason;
    if (ended_) return;
    ended_ = true;
    auto handler = std::move(onFailure_);
    onMessage_ = nullptr;
    onFailure_ = nullptr;
    if (handler) handler(error.value_or(Error("The connection closed", NetError::closed)));
}

std::shared_ptr<WebSocketTask> ScriptedWebSocketClient::makeTask(WebSocketTask::Request request) {
    auto task = std::make_shared<ScriptedWebSocketTask>(std::move(request));
    tasks_.push_back(task);
    return task;
}

void ScriptedWebSocketClient::invalidate() {
    invalidated_ = true;
    for (const auto& task : tasks_) {
        // A finished task is left alone; the others get 1001, unless an earlier cancel() already
        // set a code.
        if (!task->finished()) task->cancel(1001);
    }
}

} // namespace fernlow::platform
