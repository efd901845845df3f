#pragma once

#include "Platform/Error.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fernlow::platform {

// One WebSocket connection. Everything but finish() hands its results to the main run loop (RunLoop::main()),
// and every member is called on the main thread.
class WebSocketTask {
public:
    struct Request {
        std::string url; // "wss://host[:port]/path" or "ws://..."
        double timeout = 15; // seconds for the connection and the upgrade
        std::vector<std::pair<std::string, std::string>> headers;
        // Incoming messages above this many bytes end the connection with NetError::messageTooLarge.
        std::size_t maximumMessageSize = 2048;
    };

    struct Message {
        bool binary = false;
        std::string data;
    };

    using OnMessage = std::function<void(Message)>;
    // Called once, when the connection ends for any reason other than cancel(); nothing follows it.
    using OnFailure = std::function<void(Error)>;

    virtual ~WebSocketTask() = default;

    // Connects and then reads messages until the connection ends.
    virtual void resume(OnMessage onMessage, OnFailure onFailure) = 0;
    // Writes one text message; done gets the error of a failed write (none on success).
    virtual void send(std::string text, std::function<void(std::optional<Error>)> done) = 0;
    // Closes with the code and reason and stops every callback; pending sends are abandoned.
    virtual void cancel(int closeCode, std::string reason = {}) = 0;
    // Writes the texts in order, then closes with the code. Unlike the rest, done(written) is called on the
    // network thread (or at once), so that the main thread may wait for it; it is called exactly once. No other
    // callback of the task is called after finish().
    virtual void finish(std::vector<std::string> texts, int closeCode, std::function<void(bool written)> done) = 0;

    // The HTTP status of the upgrade's answer; 0 before one came (or when none will).
    virtual int httpStatus() const = 0;
    // What the server's close frame said, once it came.
    virtual std::optional<int> closeCode() const = 0;
    virtual std::optional<std::string> closeReason() const = 0;
};

// Makes the WebSocket tasks of one owner; invalidating it cancels every task it made.
class WebSocketClient {
public:
    virtual ~WebSocketClient() = default;
    virtual std::shared_ptr<WebSocketTask> makeTask(WebSocketTask::Request request) = 0;
    virtual void invalidate() = 0;
};

} // namespace fernlow::platform
