#pragma once

#include "Platform/Net/NetworkThread.h"
#include "Platform/WebSocketTask.h"

#include <boost/asio/ssl/context.hpp>

#include <memory>
#include <mutex>
#include <vector>

namespace fernlow::platform {

// WebSocket tasks on Boost.Beast, over TLS for "wss" (peer and host name verified) and plain TCP for "ws" (local
// relays). The transfers run on the network thread; results are posted to the main run loop.
class BeastWebSocketClient : public WebSocketClient {
public:
    // The TLS context defaults to the network thread's (the system's certificate store); tests pass their own.
    explicit BeastWebSocketClient(NetworkThread& thread = NetworkThread::shared(),
                                  boost::asio::ssl::context* tls = nullptr);
    ~BeastWebSocketClient() override;

    std::shared_ptr<WebSocketTask> makeTask(WebSocketTask::Request request) override;
    void invalidate() override;

private:
    NetworkThread& thread_;
    boost::asio::ssl::context& tls_;
    std::vector<std::weak_ptr<WebSocketTask>> tasks_;
    bool invalidated_ = false;
};

} // namespace fernlow::platform
