#pragma once

#include "Platform/HttpClient.h"
#include "net/TestCertificate.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fernlow::testing {

// An HTTPS server on 127.0.0.1 with a port of its own, answering one connection at a time on its own thread.
class LoopbackHttpsServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::vector<platform::HttpHeader> headers;
        bool hang = false;    // read the request, then say nothing until the client gives up
        bool chunked = false; // send the body in chunks, without a length
    };
    using Handler = std::function<Reply(const platform::HttpRequest& request)>;

    LoopbackHttpsServer(const TestCertificate& certificate, Handler handler);
    ~LoopbackHttpsServer();

    std::uint16_t port() const { return port_; }
    // Requests received so far (method, target as url, headers and body).
    std::vector<platform::HttpRequest> received() const;

private:
    void serve();

    boost::asio::io_context context_;
    boost::asio::ssl::context tls_;
    boost::asio::ip::tcp::acceptor acceptor_;
    Handler handler_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<platform::HttpRequest> received_;
    std::thread thread_;
};

} // namespace fernlow::testing
