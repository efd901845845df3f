#pragma once

#include "Platform/WebSocketTask.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::platform {

// A WebSocket that a test plays the server of: it sees what the program wrote and says what the server answers.
// Writes complete on the main run loop (as the real ones do), unless the test holds them.
class ScriptedWebSocketTask : public WebSocketTask {
public:
    enum class FinishMode { complete, hang, fail };

    explicit ScriptedWebSocketTask(Request request) : request_(std::move(request)) {}

    void resume(OnMessage onMessage, OnFailure onFailure) override;
    void send(std::string text, std::function<void(std::optional<Error>)> done) override;
    void cancel(int closeCode, std::string reason = {}) override;
    void finish(std::vector<std::string> texts, int closeCode, std::function<void(bool written)> done) override;
    int httpStatus() const override { return httpStatus_; }
    std::optional<int> closeCode() const override { return closeCode_; }
    std::optional<std::string> closeReason() const override { return closeReason_; }

    // The test's side.
    const Request& request() const { return request_; }
    bool resumed() const { return resumed_; }
    bool live() const { return resumed_ && !ended_; }
    // Texts whose write completed, in order.
    const std::vector<std::string>& written() const { return written_; }
    // Hands the program a text message (or a binary one) now.
    void deliver(std::string text, bool binary = false);
    // Ends the connection as the server or the network would; the error defaults to a closed connection.
    void fail(std::optional<Error> error = std::nullopt, int httpStatus = 0, std::optional<int> closeCode = std::nullopt,
              std::optional<std::string> closeReason = std::nullopt);
    // While held, writes wait until completeWrites().
    void holdWrites(bool hold) { holdWrites_ = hold; }
    void completeWrites(std::optional<Error> error = std::nullopt);
    std::size_t heldWrites() const { return held_.size(); }
    void setFinishMode(FinishMode mode) { finishMode_ = mode; }

    // What the program closed with: by cancel() or after finish().
    std::optional<int> cancelledWith() const { return cancelledWith_; }
    bool finished() const { return finished_; }
    const std::vector<std::string>& finishTexts() const { return finishTexts_; }
    std::optional<int> finishCode() const { return finishCode_; }

private:
    struct Held {
        std::string text;
        std::function<void(std::optional<Error>)> done;
    };

    Request request_;
    OnMessage onMessage_;
    OnFailure onFailure_;
    bool resumed_ = false;
    bool ended_ = false;
    bool holdWrites_ = false;
    std::deque<Held> held_;
    std::vector<std::string> written_;
    int httpStatus_ = 0;
    std::optional<int> closeCode_;
    std::optional<std::string> closeReason_;
    std::optional<int> cancelledWith_;
    FinishMode finishMode_ = FinishMode::complete;
    bool finished_ = false;
    std::vector<std::string> finishTexts_;
    std::optional<int> finishCode_;
    std::function<void(bool)> finishDone_;
};

class ScriptedWebSocketClient : public WebSocketClient {
public:
    std::shared_ptr<WebSocketTask> makeTask(WebSocketTask::Request request) override;
    void invalidate() override;

    const std::vector<std::shared_ptr<ScriptedWebSocketTask>>& tasks() const { return tasks_; }
    // The newest task; none before the first.
    std::shared_ptr<ScriptedWebSocketTask> last() const { return tasks_.empty() ? nullptr : tasks_.back(); }
    bool invalidated() const { return invalidated_; }

private:
    std::vector<std::shared_ptr<ScriptedWebSocketTask>> tasks_;
    bool invalidated_ = false;
};

} // namespace fernlow::platform
